/*
 * Turns members of a parsed JSON body and the text of a query value into plain C++ values, putting
 * a default in place of whatever does not fit. The body readers find the member, test its JSON
 * type and convert it; a body that is not an object finds nothing, so it gives the defaults too.
 */
#include "http/request_members.h"

#include <charconv>
#include <cmath>

#include "base/text_util.h"

namespace tandaro::http {

std::string TextMember(const TJson& body, const char* name, const std::string& fallback) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return fallback;
  return it->get_ref<const std::string&>();
}

bool BoolMember(const TJson& body, const char* name, bool fallback) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_boolean()) return fallback;
  return it->get<bool>();
}

double NumberMember(const TJson& body, const char* name, double fallback) {
  auto it = body.find(name);
  if (it == body.end() || !it->is_number()) return fallback;
  return it->get<double>();
}

int64_t IntMember(const TJson& body, const char* name, int64_t fallback) {
  auto it = body.find(name);
  if (it == body.end()) return fallback;
  // The library counts unsigned values as integers too, so those are left to the next branch,
  // which checks the range before the cast.
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<int64_t>();
  if (it->is_number_unsigned()) {
    const uint64_t value = it->get<uint64_t>();
    return value > static_cast<uint64_t>(INT64_MAX) ? fallback : static_cast<int64_t>(value);
  }
  if (it->is_number_float()) {
    // The fraction goes before the range test, so -2.7 becomes -2. A NaN fails both comparisons
    // and gives the default.
    const double value = std::trunc(it->get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) return fallback;
    return static_cast<int64_t>(value);
  }
  return fallback;
}

int64_t QueryInt(const std::string& text) {
  const std::string trimmed = tandaro::text::Trim(text);
  int64_t value = 0;
  auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // The parse must end where the text ends: "12" gives 12, but "12a" stops at the "a" and gives 0.
  if (result.ec != std::errc() || result.ptr != trimmed.data() + trimmed.size()) return 0;
  return value;
}

}  // namespace tandaro::http
