// The fixed-width helpers of the 80 mm receipt and HTML escaping, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "documents/ureceipt.h"

namespace {

using F = TReceiptFormatter;

// Builds expected receipt text: each line, the last included, ends in CRLF, as the helpers under
// test write it.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Only &, <, > and the double quote change; apostrophes, control characters and multi-byte letters
// pass through. Escaping is not repeatable, so text has to be escaped exactly once on its way into
// a document.
TEST(HtmlEscape, EscapesMarkupCharactersOnly) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"Tom & \"Jerry\" <b>bold</b> it's",
       "Tom &amp; &quot;Jerry&quot; &lt;b&gt;bold&lt;/b&gt; it's"},
      {"&lt;", "&amp;lt;"},  // an entity already present is escaped again
      {"Wanjir\xc5\xa9\nline two\t'x'", "Wanjir\xc5\xa9\nline two\t'x'"},
  };
  for (const auto& c : cases) EXPECT_EQ(F::HtmlEscape(c.in), c.out) << c.in;
}

// The result has exactly the asked number of characters, and a zero or negative width gives an
// empty string. "Wanjir\xc5\xa9" is 7 characters in 8 bytes, so width 8 adds one space and width 7
// adds none.
TEST(FitWidth, CutsOrPadsToWidth) {
  struct Case {
    std::string in;
    int width;
    std::string out;
  };
  const Case cases[] = {
      {"abc", 5, "abc  "},
      {"abcdef", 3, "abc"},
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {"abc", -4, ""},
      {"", 2, "  "},
      // widths count characters, so a multi-byte letter is one column and is never split
      {"Wanjir\xc5\xa9", 8, "Wanjir\xc5\xa9 "},
      {"Wanjir\xc5\xa9 Kamau", 7, "Wanjir\xc5\xa9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(F::FitWidth(c.in, c.width), c.out) << c.in << "/" << c.width;
}

// Lines hold 42 columns, and lines after the first lose the indent from that, so an indent of 2
// leaves room for 40. Runs of spaces collapse to one, and blank input gives no line at all.
TEST(WrapText, GreedyWrapWithIndentAfterFirstLine) {
  const std::string x40(40, 'x'), x10(10, 'x'), y60(60, 'y');
  struct Case {
    std::string in;
    int indent;
    std::string out;
  };
  // In the "quick brown fox" case the first line stops at "lazy" with 39 characters, because "
  // dog" would make it 43. In the last case an indent of 40 would leave 2 columns, so the room is
  // raised to 10 and the 12-letter word goes out as 10 and 2.
  const Case cases[] = {
      {"", 2, ""},
      {"   ", 0, ""},
      {"  Hello   world  ", 2, Lines({"Hello world"})},
      {"The quick brown fox jumps over the lazy dog and keeps running far away", 2,
       Lines({"The quick brown fox jumps over the lazy", "  dog and keeps running far away"})},
      // a word longer than the room flushes the line, then goes out in pieces
      {"ab " + x40 + x10, 2, Lines({"ab", "  " + x40, "  " + x10})},
      {y60, 0, Lines({y60.substr(0, 42), y60.substr(42)})},
      {y60, 2, Lines({y60.substr(0, 42), "  " + y60.substr(42)})},
      // a word that fits the first line's room but not the indented line it moves to is cut
      // for the indented line, so no line passes 42 (or indent + 10 for a wide indent)
      {"ab " + x40 + "x", 2, Lines({"ab", "  " + x40, "  x"})},
      {"ab " + x40 + "xx", 2, Lines({"ab", "  " + x40, "  xx"})},
      {std::string(35, 'a') + " " + x10 + "zz", 40,
       Lines({std::string(35, 'a'), std::string(40, ' ') + x10, std::string(40, ' ') + "zz"})},
  };
  for (const auto& c : cases) EXPECT_EQ(F::WrapText(c.in, c.indent), c.out) << c.in;
}

TEST(WrapText, AmountInWordsStaysWithinTheReceiptWidth) {
  const std::string text =
      "In Words: Kenya Shillings Seven Hundred Seventy-Seven Million Seven Hundred Seventy-Seven "
      "Thousand Seven Hundred Seventy-Seven and 77/100 Only";
  const std::string wrapped = F::WrapText(text, 2);
  size_t start = 0, lines = 0;
  // Walks the text from one CRLF to the next; start ends up just past the last CRLF found.
  for (size_t end = wrapped.find("\r\n"); end != std::string::npos;
       start = end + 2, end = wrapped.find("\r\n", start), ++lines) {
    std::string line = wrapped.substr(start, end - start);
    // The text is plain ASCII, so bytes and columns are the same here.
    EXPECT_LE(line.size(), 42u) << line;
    if (lines > 0) {
      EXPECT_EQ(line.substr(0, 2), "  ") << line;
    }
  }
  // Holds only when the text ends in CRLF, so no unterminated tail escapes the width check.
  EXPECT_EQ(start, wrapped.size());
  EXPECT_GE(lines, 3u);
}

// The left padding is half of the free columns, rounded down, and nothing is added on the right:
// "ACME" gets (42 - 4) / 2 = 19 spaces, and "GROUP LTD" gets 33 / 2 = 16. Long text is wrapped
// first and each line is centred by itself.
TEST(CenterLines, CentresEachWrappedLine) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"ACME", Lines({std::string(19, ' ') + "ACME"})},
      {"KENYA WOMEN TABLE BANKING AND INVESTMENT GROUP LTD",
       Lines({" KENYA WOMEN TABLE BANKING AND INVESTMENT", std::string(16, ' ') + "GROUP LTD"})},
      {std::string(42, 'Z'), Lines({std::string(42, 'Z')})},
  };
  for (const auto& c : cases) EXPECT_EQ(F::CenterLines(c.in), c.out) << c.in;
}

// The label is cut or padded to 15 columns and followed by ": ", which leaves 25 for the value;
// further lines are indented by 17. A blank value prints "-". "Jane Wanjiru Kamau Njoroge" would
// take 26 columns, so the surname moves down.
TEST(LabelValueLines, LabelColumnAndWrappedValue) {
  const std::string pad17(17, ' ');
  const std::string v60 = std::string(25, 'a') + std::string(25, 'b') + std::string(10, 'c');
  struct Case {
    std::string label, value, out;
  };
  const Case cases[] = {
      {"PASSBOOK RCPT", "CHM-2026-0001", Lines({"PASSBOOK RCPT  : CHM-2026-0001"})},
      {"ABCDEFGHIJKLMNOPQRST", "", Lines({"ABCDEFGHIJKLMNO: -"})},
      {"Date & Time", "   ", Lines({"Date & Time    : -"})},
      {"Member", v60,
       Lines({"Member         : " + std::string(25, 'a'), pad17 + std::string(25, 'b'),
              pad17 + std::string(10, 'c')})},
      {"Chama Member", "Jane Wanjiru Kamau Njoroge [CHM001]",
       Lines({"Chama Member   : Jane Wanjiru Kamau", pad17 + "Njoroge [CHM001]"})},
      {"Payment Mode", "M-Pesa " + std::string(30, 'Q'),
       Lines({"Payment Mode   : M-Pesa", pad17 + std::string(25, 'Q'), pad17 + "QQQQQ"})},
  };
  for (const auto& c : cases) EXPECT_EQ(F::LabelValueLines(c.label, c.value), c.out) << c.value;
}

TEST(AmountRow, LabelColumnAndRightAlignedAmount) {
  struct Case {
    std::string label;
    double amount;
    std::string out;
  };
  const Case cases[] = {
      {"Monthly Table Shares", 1500, Lines({" Monthly Table Shares             1,500.00"})},
      {"  Fines  ", 0.005, Lines({" Fines                                0.01"})},
      {"Fines", 0.004, ""},
      {"Fines", -20, ""},
      {"A label that is far longer than the column", 12.5,
       Lines({" A label that is far longer t        12.50"})},
      // a sixteen-character amount pushes the line past 42 rather than being cut
      {"Shares", 1234567890, Lines({" Shares                      1,234,567,890.00"})},
  };
  for (const auto& c : cases) EXPECT_EQ(F::AmountRow(c.label, c.amount), c.out) << c.label;
}

}  // namespace
