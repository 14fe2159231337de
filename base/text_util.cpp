/*
 * Trims, case-maps, compares and formats text without the locale, so UTF-8 letters beyond ASCII
 * keep their case.
 */
#include "base/text_util.h"

#include <charconv>

namespace tandaro::text {

std::string Trim(std::string_view s) {
  // The unsigned casts keep bytes above 127, negative where char is signed, from being trimmed;
  // all-blank text ends with b == e and gives "".
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool ContainsText(std::string_view haystack, std::string_view needle) {
  // An empty needle is found at position 0, so the answer is true.
  return haystack.find(needle) != std::string_view::npos;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

std::string FixedDecimal(double value, int decimals) {
  // Its 309 integer digits, a sign and the point leave 89 places for decimals.
  char buf[400];  // room for the largest double written out in full
  const auto result =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, result.ptr);
}

}  // namespace tandaro::text
