// The 42-column receipt for 80 mm printers and its line helpers. Nothing here is HTML-escaped.
#include <algorithm>
#include <utility>

#include "documents/doc_text.h"
#include "documents/ureceipt.h"
#include "ledger/money_text.h"
#include "base/text_util.h"

using tandaro::documents::CharCount;
using tandaro::documents::DropChars;
using tandaro::documents::FirstChars;
using tandaro::documents::Money;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

constexpr size_t kWidth = 42;
constexpr const char* kEol = "\r\n";

void EmitLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append(kEol);
}

// Splits off the next word of rest (up to its first space) and drops the blanks after it. rest
// only moves forward, never copied, so wrapping a long text stays linear in its length.
std::string NextWord(std::string_view& rest) {
  size_t space = rest.find(' ');
  if (space == std::string_view::npos) return std::string(std::exchange(rest, {}));
  std::string word(rest.substr(0, space));
  rest.remove_prefix(space + 1);
  while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= 32) rest.remove_prefix(1);
  return word;
}

// Whether text has more than `count` characters, looking at no more than that many.
bool LongerThan(std::string_view text, size_t count) {
  return !DropChars(text, count).empty();
}

// Text right-aligned in `width` characters ("%13s"); longer text is kept whole.
std::string RightAlign(const std::string& text, size_t width) {
  size_t n = CharCount(text);
  return n >= width ? text : std::string(width - n, ' ') + text;
}

// One fixed line: a space, the label in 28 columns and the value right-aligned in 13.
void ColumnLine(std::string& out, const std::string& label, const std::string& value) {
  EmitLine(out, " " + TReceiptFormatter::FitWidth(label, 28) + RightAlign(value, 13));
}

void Rule(std::string& out, char c) { EmitLine(out, std::string(kWidth, c)); }

}  // namespace

std::string TReceiptFormatter::FitWidth(const std::string& text, int width) {
  if (width <= 0) return "";
  const size_t w = static_cast<size_t>(width);
  const size_t n = CharCount(text);
  if (n >= w) return std::string(FirstChars(text, w));
  return text + std::string(w - n, ' ');
}

std::string TReceiptFormatter::WrapText(const std::string& text, int indent) {
  std::string out;
  const std::string trimmed = Trim(text);
  std::string_view rest = trimmed;
  const std::string indentText(static_cast<size_t>(std::max(indent, 0)), ' ');
  std::string prefix, line;
  // Room for a word on a fresh line; never below 10 so that a wide indent cannot stall.
  auto room = [&] {
    return std::max<size_t>(10, kWidth > prefix.size() ? kWidth - prefix.size() : 0);
  };
  while (!rest.empty()) {
    std::string word = NextWord(rest);
    if (!line.empty()) {
      if (CharCount(line) + 1 + CharCount(word) <= kWidth) {
        line += " " + word;
        continue;
      }
      // The word starts an indented line: it is measured against that line's room, so the
      // first line's wider room cannot push it past the paper.
      EmitLine(out, line);
      line.clear();
      prefix = indentText;
    }
    // A word wider than the line is cut into pieces, walking a view so no cut copies the rest.
    std::string_view piece = word;
    while (LongerThan(piece, room())) {
      const size_t take = room();
      EmitLine(out, prefix + std::string(FirstChars(piece, take)));
      piece = DropChars(piece, take);
      prefix = indentText;
    }
    line = prefix + std::string(piece);
  }
  if (!line.empty()) EmitLine(out, line);
  return out;
}

std::string TReceiptFormatter::CenterLines(const std::string& text) {
  std::string out;
  const std::string wrapped = WrapText(text, 0);
  size_t start = 0;
  for (size_t end = wrapped.find(kEol); end != std::string::npos;
       start = end + 2, end = wrapped.find(kEol, start)) {
    std::string line = Trim(std::string_view(wrapped).substr(start, end - start));
    if (line.empty()) continue;
    size_t n = CharCount(line);
    EmitLine(out, std::string(n < kWidth ? (kWidth - n) / 2 : 0, ' ') + line);
  }
  return out;
}

std::string TReceiptFormatter::LabelValueLines(const std::string& label, const std::string& value) {
  constexpr size_t kColumn = 25;
  const std::string head = FitWidth(Trim(label), 15) + ": ";
  const std::string indent(17, ' ');
  std::string out;
  const std::string trimmed = Trim(value);
  std::string_view rest = trimmed;
  if (rest.empty()) {
    EmitLine(out, head + "-");
    return out;
  }
  bool first = true;
  auto emit = [&](std::string_view columnLine) {
    EmitLine(out, (first ? head : indent) + std::string(columnLine));
    first = false;
  };
  std::string line;
  while (!rest.empty()) {
    const std::string word = NextWord(rest);
    std::string_view piece = word;  // cut through a view, as in WrapText
    while (LongerThan(piece, kColumn)) {
      if (!line.empty()) {
        emit(line);
        line.clear();
      }
      emit(FirstChars(piece, kColumn));
      piece = DropChars(piece, kColumn);
    }
    if (line.empty()) {
      line = piece;
    } else if (CharCount(line) + 1 + CharCount(piece) <= kColumn) {
      line += ' ';
      line += piece;
    } else {
      emit(line);
      line = piece;
    }
  }
  if (!line.empty()) emit(line);
  return out;
}

namespace {

// " label (28 columns)" + the amount right-aligned in 13, whatever the amount's sign.
std::string AnyAmountRow(const std::string& label, double amount) {
  std::string out;
  ColumnLine(out, std::string(FirstChars(Trim(label), 28)), Money(amount));
  return out;
}

}  // namespace

std::string TReceiptFormatter::AmountRow(const std::string& label, double amount) {
  return amount > 0.004 ? AnyAmountRow(label, amount) : "";
}

std::string TReceiptFormatter::ThermalReceiptText(const TChamaReceiptRecord& r,
                                                  const TChamaSettings& s) {
  std::string out;
  out.reserve(2048);
  Rule(out, '=');
  out += CenterLines(UpperAscii(s.group_name));
  out += CenterLines(s.address_line);
  out += CenterLines(s.paybill_account_info);
  Rule(out, '=');
  // A reversal, and a receipt it reversed, say so under the number.
  const bool reversal = !r.reversal_of.empty();
  out += LabelValueLines(reversal ? "REVERSAL RCPT" : "PASSBOOK RCPT", r.receipt_no);
  if (reversal) out += LabelValueLines("Reverses", r.reversal_of);
  if (!r.reversed_by.empty()) out += LabelValueLines("REVERSED BY", r.reversed_by);
  out += LabelValueLines("Date & Time", r.created_at);
  out += LabelValueLines(s.member_singular, r.full_name + " [" + r.member_no + "]");
  out += LabelValueLines("Payment Mode", r.ref_code.empty()
                                             ? r.payment_mode
                                             : r.payment_mode + " [" + r.ref_code + "]");
  if (!r.made_by.empty()) out += LabelValueLines("Served by", r.made_by);
  Rule(out, '-');
  ColumnLine(out, "CONTRIBUTION SPLIT", "AMOUNT KES");
  Rule(out, '-');
  // A reversal's parts are the original's, negated: its rows are the ones below zero.
  auto row = [&](const std::string& label, double amount) {
    if (!reversal)
      out += AmountRow(label, amount);
    else if (amount < -0.004)
      out += AnyAmountRow(label, amount);
  };
  row(s.shares_label, r.shares_paid_kes);
  row(s.welfare_label, r.welfare_paid_kes);
  row("Loan Repayment", r.loan_repaid_kes);
  row(s.fine_label, r.fines_paid_kes);
  Rule(out, '-');
  ColumnLine(out, reversal ? "TOTAL REVERSED (KES)" : "TOTAL RECEIVED (KES)",
             Money(r.total_paid_kes));
  Rule(out, '=');
  ColumnLine(out, "NEW TOTAL SHARES", Money(r.shares_after_kes));
  ColumnLine(out, "LOAN BALANCE DUE", Money(r.loan_bal_after_kes));
  Rule(out, '-');
  out += WrapText("In Words: " + AmountToWords(r.total_paid_kes), 2);
  if (!Trim(r.notes).empty()) out += WrapText("Note: " + r.notes, 2);
  Rule(out, '-');
  out += WrapText(s.receipt_footer, 0);
  out += WrapText(s.sign3_title + ": ____________________", 0);
  return out;
}
