/*
 * Turns version names into three numbers and compares them from the left, and separately decides
 * which names are plain enough for a file name. Comparing accepts any text, so a caller that
 * builds a path must ask IsPlainVersion as well.
 */
#include "suite/updates/versions.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "base/text_util.h"

namespace tandaro::suite::updates {
namespace {

constexpr size_t kComparedComponents = 3;
constexpr size_t kMaxVersionLength = 32;

// The first three components of the version as numbers, 0 where missing or not a number.
std::array<int64_t, kComparedComponents> Components(std::string_view version) {
  std::string text = tandaro::text::Trim(version);
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.erase(0, 1);
  std::array<int64_t, kComparedComponents> numbers{};
  size_t start = 0;
  // After the last component start lies past the end and stops the loop: for "2" it becomes 2
  // while the size is 1, and the other numbers keep their 0.
  for (size_t i = 0; i < kComparedComponents && start <= text.size(); ++i) {
    size_t end = text.find('.', start);
    if (end == std::string::npos) end = text.size();
    const char* first = text.data() + start;
    const char* last = text.data() + end;
    int64_t value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    // The component must parse to its end: "3-rc1" stops after the 3 and counts as 0, as does a
    // number too large for int64_t.
    numbers[i] = first != last && error == std::errc() && stop == last ? value : 0;
    start = end + 1;
  }
  return numbers;
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
  const auto left = Components(a);
  const auto right = Components(b);
  for (size_t i = 0; i < kComparedComponents; ++i) {
    if (left[i] > right[i]) return 1;
    if (left[i] < right[i]) return -1;
  }
  return 0;
}

bool IsPlainVersion(std::string_view version) {
  if (version.empty() || version.size() > kMaxVersionLength) return false;
  for (const char c : version) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                       (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace tandaro::suite::updates
