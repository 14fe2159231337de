// The group mark, the rubber stamp's lettering and the receipt barcode.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "documents/ureceipt.h"

namespace {

using F = TReceiptFormatter;

// Tests pass an empty colour explicitly when they want the built-in default; leaving the argument
// out gives a real colour instead.
TChamaSettings Settings(const std::string& name, const std::string& colour = "#0055aa") {
  TChamaSettings s;
  s.group_name = name;
  s.brand_color = colour;
  return s;
}

// Both parts stay as the text found in the SVG, so the tests check the two printed decimals and
// the escaped form of a character, not a parsed value.
struct ArcLetter {
  std::string angle, glyph;
};

// The letters on one arc (identified by its baseline y), in document order.
std::vector<ArcLetter> Arc(const std::string& svg, const std::string& y) {
  std::vector<ArcLetter> out;
  // The first capture is the rotation angle and the second the glyph. The font-size attribute is
  // optional in the pattern, so letters with and without it are collected.
  std::regex re("<text x=\"75\" y=\"" + y +
                "\" text-anchor=\"middle\"(?: font-size=\"7.2\")? transform=\"rotate\\(([-0-9.]+) "
                "75 75\\)\">([^<]*)</text>");
  // The iterator keeps a pointer to the regex, which is why `re` is a named local and not a
  // temporary.
  for (std::sregex_iterator it(svg.begin(), svg.end(), re), end; it != end; ++it)
    out.push_back({(*it)[1], (*it)[2]});
  return out;
}

std::vector<std::string> Angles(const std::vector<ArcLetter>& letters) {
  std::vector<std::string> out;
  for (const auto& l : letters) out.push_back(l.angle);
  return out;
}

// The search resumes one byte after each hit, so overlapping matches would count separately: "aa"
// occurs twice in "aaa".
size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
  return n;
}

TEST(Stamp, TopArcAngles) {
  using V = std::vector<std::string>;
  // Short names are centred on 0 with 7.2 degrees between places. Five letters therefore run from
  // -2 x 7.2 = -14.40 to 14.40, and a single letter sits at 0.
  EXPECT_EQ(Angles(Arc(F::StampSvg(Settings("a"), "2025-03-05", "x"), "26.2")), V{"0.00"});
  EXPECT_EQ(Angles(Arc(F::StampSvg(Settings("Umoja"), "2025-03-05", "x"), "26.2")),
            (V{"-14.40", "-7.20", "0.00", "7.20", "14.40"}));
  // spaces keep their place on the arc but draw nothing
  EXPECT_EQ(Angles(Arc(F::StampSvg(Settings("A B"), "", ""), "26.2")), (V{"-7.20", "7.20"}));

  const std::string name34 = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH";
  // At 7.2 degrees, 33 gaps would need 237.6 degrees. The arc is held to 196, from -98 to 98, so
  // the gap shrinks to about 5.94 and the second letter lands at -98 + 5.94 = -92.06.
  auto letters = Arc(F::StampSvg(Settings(name34), "2025-03-05", ""), "26.2");
  ASSERT_EQ(letters.size(), 34u);
  EXPECT_EQ(letters.front().angle, "-98.00");
  EXPECT_EQ(letters[1].angle, "-92.06");  // 196/33 degrees apart
  EXPECT_EQ(letters.back().angle, "98.00");
}

TEST(Stamp, LongNameIsCutTo34AndTrimmed) {
  // 32 letters, three spaces, five letters: the first 34 characters end in two spaces
  const std::string name = std::string(32, 'K') + "   " + "TAILS";
  auto letters = Arc(F::StampSvg(Settings(name), "2025-03-05", ""), "26.2");
  // The trailing spaces must go before the angles are worked out. If the 34 places were kept, the
  // last K, at index 31, would land near 86.12 instead of 98.00.
  ASSERT_EQ(letters.size(), 32u);
  EXPECT_EQ(letters.front().angle, "-98.00");
  EXPECT_EQ(letters.back().angle, "98.00");  // spread as 32 letters, not 34 places
  for (const auto& l : letters) EXPECT_EQ(l.glyph, "K");
}

TEST(Stamp, NameIsUpperCasedAndEscaped) {
  auto letters = Arc(F::StampSvg(Settings("a&b"), "", ""), "26.2");
  // Escaping happens letter by letter: "&amp;" is five characters of markup but takes one place on
  // the arc.
  ASSERT_EQ(letters.size(), 3u);
  EXPECT_EQ(letters[0].glyph, "A");
  EXPECT_EQ(letters[1].glyph, "&amp;");
  EXPECT_EQ(letters[2].glyph, "B");
}

TEST(Stamp, BottomArcCarriesTreasurerAndDate) {
  // The lettering is "TREASURER * 2025-03-05", with the time cut off: 9 + 3 + 10 = 22 places. Its
  // 21 gaps span 117.6 degrees, which is 5.6 each. Angles fall from positive to negative here, the
  // reverse of the top arc.
  auto letters = Arc(F::StampSvg(Settings("G"), "2025-03-05 14:07:33", ""), "130.2");
  ASSERT_EQ(letters.size(), 20u);  // 22 characters, two of them spaces
  EXPECT_EQ(letters.front().angle, "58.80");
  EXPECT_EQ(letters.front().glyph, "T");
  EXPECT_EQ(letters[9].glyph, "&#8226;");  // the "*"
  EXPECT_EQ(letters.back().angle, "-58.80");
  EXPECT_EQ(letters.back().glyph, "5");

  // a short date is printed whole; an empty one leaves "TREASURER *"
  EXPECT_EQ(Arc(F::StampSvg(Settings("G"), "2025", ""), "130.2").size(), 14u);
  auto bare = Arc(F::StampSvg(Settings("G"), "", ""), "130.2");
  ASSERT_EQ(bare.size(), 10u);
  EXPECT_EQ(bare.back().glyph, "&#8226;");
}

TEST(Stamp, WordAndColour) {
  // An empty colour falls back to #7c3aed and an empty word to RECEIVED.
  const std::string plain = F::StampSvg(Settings("G", ""), "", "");
  EXPECT_NE(plain.find(">RECEIVED</text>"), std::string::npos);
  EXPECT_EQ(CountOf(plain, "#7c3aed"), 8u);  // three rings, lettering, two rules, two texts
  EXPECT_EQ(CountOf(plain, "&#9733;"), 2u);
  EXPECT_NE(plain.find("rotate(-8 75 75)"), std::string::npos);

  const std::string approved = F::StampSvg(Settings("G", " #123456 "), "", " approved ");
  EXPECT_NE(approved.find(">APPROVED</text>"), std::string::npos);
  // The quotes in the needle make sure the colour was trimmed: a value that kept its spaces, as
  // passed in, would not match.
  EXPECT_EQ(CountOf(approved, "\"#123456\""), 8u);
}

TEST(GroupMark, CrestOrLogo) {
  TChamaSettings s = Settings("G", "");
  // A logo made of spaces counts as no logo, so the drawn crest is expected.
  s.logo_data_uri = "   ";
  const std::string crest = F::GroupMarkHtml(s, 60);
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // "starts with" check.
  EXPECT_EQ(crest.rfind("<svg width=\"60\" height=\"60\" viewBox=\"0 0 72 72\"", 0), 0u);
  EXPECT_NE(crest.find("<stop offset=\"0%\" stop-color=\"#7c3aed\"/>"), std::string::npos);
  EXPECT_EQ(crest.find("<img"), std::string::npos);

  // The quote inside the data URI must come out as &quot;, or it would end the src attribute
  // early.
  s.logo_data_uri = "data:image/png;base64,AB\"C";
  EXPECT_EQ(F::GroupMarkHtml(s, 58),
            "<img src=\"data:image/png;base64,AB&quot;C\" alt=\"Group Logo\" "
            "style=\"width:58px;height:58px;object-fit:contain;border-radius:10px;"
            "display:block\">");
}

TEST(Barcode, BarsFollowTheBytes) {
  // Each byte gives two bars, with 2 units after each bar and a margin of 4 at both ends. 'R' is
  // 82: 82 mod 3 = 1 gives width 2, and bit 2 clear gives width 1. '1' is 49 and gives the same
  // pair. The bars start at 4, 8, 11 and 15, and the width is 15 + 1 + 2 + 4 = 22.
  EXPECT_EQ(F::BarcodeSvg("R1"),
            "<svg width=\"22\" height=\"30\" viewBox=\"0 0 22 30\" style=\"display:block\" "
            "xmlns=\"http://www.w3.org/2000/svg\">"
            "<rect x=\"4\" y=\"2\" width=\"2\" height=\"26\" fill=\"#0f172a\"/>"
            "<rect x=\"8\" y=\"2\" width=\"1\" height=\"26\" fill=\"#0f172a\"/>"
            "<rect x=\"11\" y=\"2\" width=\"2\" height=\"26\" fill=\"#0f172a\"/>"
            "<rect x=\"15\" y=\"2\" width=\"1\" height=\"26\" fill=\"#0f172a\"/></svg>");
  // With no bytes the two margins remain, 4 + 4 = 8.
  EXPECT_EQ(F::BarcodeSvg(""),
            "<svg width=\"8\" height=\"30\" viewBox=\"0 0 8 30\" style=\"display:block\" "
            "xmlns=\"http://www.w3.org/2000/svg\"></svg>");
  // byte 0xFF: 255 mod 3 = 0 gives width 1, bit 2 set gives width 2
  EXPECT_NE(F::BarcodeSvg("\xff").find("<rect x=\"7\" y=\"2\" width=\"2\""), std::string::npos);
}

}  // namespace
