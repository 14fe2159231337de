// Fuzzes the 42-column text helpers of the 80 mm receipt and the receipt itself.
//
// Input: byte 0 is the indent / width (signed), bytes 1-8 a raw double for AmountRow, the rest
// is split at "|" into a label, a value and free text (further pieces fill receipt fields).
// Checked: FitWidth gives exactly `width` characters; the wrappers keep every non-blank byte in
// order, end every line in CR LF and keep lines within the paper (42 characters, or the indent
// plus 10 for a wide indent); LabelValueLines stays within 42; AmountRow is one 42-character
// line for an amount above 0.004 (unless its label holds a line break) and nothing otherwise.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "documents/ureceipt.h"
#include "fuzz/fuzz_support.h"

using tandaro::fuzz::Chars;
using tandaro::fuzz::Check;
using F = TReceiptFormatter;

namespace {

std::string NonBlank(std::string_view text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) > 32) out.push_back(c);
  return out;
}

// Splits CR LF terminated output into its lines; checks the termination.
std::vector<std::string_view> Lines(std::string_view out, std::string_view what) {
  std::vector<std::string_view> lines;
  Check(out.empty() || (out.size() >= 2 && out.substr(out.size() - 2) == "\r\n"),
        "output does not end in CR LF", what);
  size_t start = 0;
  for (size_t end = out.find("\r\n"); end != std::string_view::npos;
       start = end + 2, end = out.find("\r\n", start))
    lines.push_back(out.substr(start, end - start));
  return lines;
}

void CheckWrapped(const std::string& out, const std::string& text, size_t maxChars,
                  std::string_view what) {
  Check(NonBlank(out) == NonBlank(text), "wrapping lost or changed text", what);
  for (std::string_view line : Lines(out, what))
    Check(Chars(line) <= maxChars, "line wider than the paper",
          std::string(what) + ": " + std::string(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const int param = static_cast<int8_t>(data[0]);
  double amount = 0;
  std::memcpy(&amount, data + 1, 8);
  std::vector<std::string> parts;
  {
    std::string_view rest(reinterpret_cast<const char*>(data + 9), size - 9);
    for (;;) {
      const size_t bar = rest.find('|');
      parts.emplace_back(rest.substr(0, bar));
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
    parts.resize(std::max<size_t>(parts.size(), 3));
  }
  const std::string& label = parts[0];
  const std::string& value = parts[1];
  const std::string& text = parts[2];

  const std::string fitted = F::FitWidth(text, param);
  // Text that opens with a stray continuation byte (not UTF-8, which no stored text is) may come
  // out one column short; every other text comes out exactly `width` wide.
  if (text.empty() || (static_cast<unsigned char>(text[0]) & 0xC0) != 0x80)
    Check(Chars(fitted) == static_cast<size_t>(std::max(param, 0)), "FitWidth width", fitted);
  Check(fitted.rfind(text.substr(0, fitted.size()), 0) == 0, "FitWidth changed the text");

  CheckWrapped(F::WrapText(text, param), text,
               std::max<size_t>(42, static_cast<size_t>(std::max(param, 0)) + 10), "WrapText");
  CheckWrapped(F::CenterLines(text), text, 42, "CenterLines");

  const std::string labelled = F::LabelValueLines(label, value);
  for (std::string_view line : Lines(labelled, "LabelValueLines"))
    Check(Chars(line) <= 42, "LabelValueLines line wider than 42", line);
  if (NonBlank(value).empty()) {
    Check(labelled.size() >= 3 && labelled.substr(labelled.size() - 3) == "-\r\n",
          "empty value is not shown as \"-\"", labelled);
  }

  const std::string row = F::AmountRow(label, amount);
  if (!(amount > 0.004)) {
    Check(row.empty(), "AmountRow for an amount of 0.004 or less", row);
  } else if (label.find_first_of("\r\n") == std::string::npos) {  // a line break stays as given
    const std::vector<std::string_view> lines = Lines(row, "AmountRow");
    Check(lines.size() == 1 && lines[0].size() > 0 && lines[0][0] == ' ', "AmountRow shape", row);
    // An amount of a hundred million or more needs more than its 13 columns and is kept whole.
    if (amount < 99999999.99) Check(Chars(lines[0]) == 42, "AmountRow width", row);
  }

  // The whole receipt from the same pieces: it must build, line by line.
  TChamaReceiptRecord r;
  TChamaSettings s;
  auto piece = [&](size_t i) { return parts[i % parts.size()]; };
  r.receipt_no = piece(3);
  r.full_name = piece(4);
  r.member_no = piece(5);
  r.payment_mode = piece(6);
  r.ref_code = piece(7);
  r.notes = text;
  r.shares_paid_kes = amount;
  r.total_paid_kes = amount;
  s.group_name = label;
  s.address_line = value;
  s.receipt_footer = text;
  s.member_singular = piece(8);
  s.shares_label = piece(9);
  Lines(F::ThermalReceiptText(r, s), "ThermalReceiptText");
  return 0;
}
