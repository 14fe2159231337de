/*
 * Supplies the text primitives that document templates are built with. Fill walks a template once
 * and copies values in as they are, so escaping is up to the caller. The character functions share
 * one rule, that a UTF-8 character begins at any byte that is not a continuation byte, and the
 * date functions format the broken-down time they are given.
 */
#include "documents/doc_text.h"

#include <cstdio>
#include <stdexcept>

#include "ledger/money_text.h"
#include "ledger/settings_fields.h"
#include "base/text_util.h"

namespace tandaro::documents {

void Fill(std::string& out, std::string_view tmpl, std::initializer_list<std::string_view> args) {
  auto next = args.begin();
  size_t start = 0;
  // Only tmpl is searched, so a percent sign inside a value stays literal. "%s%% / mo" with "2.00"
  // gives "2.00% / mo".
  for (size_t pos = tmpl.find('%'); pos != std::string_view::npos; pos = tmpl.find('%', start)) {
    out.append(tmpl.substr(start, pos - start));
    // A '%' at the very end yields '\0' here and is rejected below as a lone one.
    char kind = pos + 1 < tmpl.size() ? tmpl[pos + 1] : '\0';
    if (kind == '%') {
      out.push_back('%');
    } else if (kind == 's') {
      // By now out already holds the text up to this placeholder, and it is not rolled back.
      if (next == args.end()) throw std::logic_error("template has more placeholders than values");
      out.append(*next++);
    } else {
      throw std::logic_error("template holds a lone '%'");
    }
    start = pos + 2;
  }
  out.append(tmpl.substr(start));
  if (next != args.end()) throw std::logic_error("template has fewer placeholders than values");
}

std::string Fill(std::string_view tmpl, std::initializer_list<std::string_view> args) {
  std::string out;
  // 64 bytes per value is only a starting size; out grows when values are longer.
  out.reserve(tmpl.size() + 64 * args.size());
  Fill(out, tmpl, args);
  return out;
}

std::string Fixed(double value, int decimals) {
  return tandaro::money::FormatFixed(value, decimals);
}

std::string Money(double value) { return tandaro::money::FormatMoneyPattern(value); }

std::string BrandColor(const TChamaSettings& settings) {
  std::string colour = tandaro::text::Trim(settings.brand_color);
  return colour.empty() ? tandaro::ledger::kDefaultBrandColor : colour;
}

namespace {
// Continuation bytes have the bit form 10xxxxxx. The cast keeps the test independent of whether
// char is signed.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset where the character numbered `count` (0-based) starts, or the text's size.
size_t ByteOffsetOfChar(std::string_view text, size_t count) {
  size_t pos = 0;
  while (pos < text.size() && count > 0) {
    // One byte is always taken before continuation bytes are skipped, so even malformed text moves
    // forward. In "éa" the first character takes two bytes, so a count of 1 gives offset 2.
    ++pos;
    while (pos < text.size() && IsContinuation(text[pos])) ++pos;
    --count;
  }
  return pos;
}
}  // namespace

size_t CharCount(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if (!IsContinuation(c)) ++n;
  return n;
}

std::string_view FirstChars(std::string_view text, size_t count) {
  return text.substr(0, ByteOffsetOfChar(text, count));
}

std::string_view DropChars(std::string_view text, size_t count) {
  return text.substr(ByteOffsetOfChar(text, count));
}

namespace {
std::string Stamp(const char* pattern, const std::tm& t) {
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, pattern, &t);
  return std::string(buf, n);
}
}  // namespace

std::string DateText(const std::tm& t) { return Stamp("%Y-%m-%d", t); }
std::string CompactDateText(const std::tm& t) { return Stamp("%Y%m%d", t); }
std::string YearText(const std::tm& t) { return Stamp("%Y", t); }

std::string DateTimeText(const std::tm& t) {
  // English month abbreviations, independent of the process locale.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // An out-of-range month falls back to January, which keeps the index inside the table.
  int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d %s %04d %02d:%02d", t.tm_mday, kMonths[month],
                t.tm_year + 1900, t.tm_hour, t.tm_min);
  return buf;
}

}  // namespace tandaro::documents
