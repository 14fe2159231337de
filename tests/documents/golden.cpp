/*
 * Reads a stored golden file, compares it with the text handed in and reports through the returned
 * string, where an empty one means success. When TANDARO_UPDATE_GOLDEN is exactly "1", the call
 * writes the golden file and returns before any comparison.
 */
#include "tests/documents/golden.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

namespace tandaro::test {

std::string CompareWithGolden(const std::string& name, const std::string& actual) {
  const std::string goldenPath =
      tandaro::test::SourceDir() + "/tests/documents/golden/" + name;
  const char* update = std::getenv("TANDARO_UPDATE_GOLDEN");
  if (update && std::string_view(update) == "1") {
    if (!tandaro::paths::WriteFileAtomically(goldenPath, actual))
      return "cannot write " + goldenPath;
    return "";
  }
  if (!tandaro::paths::FileExists(goldenPath))
    return "golden file " + goldenPath +
           " is missing (run with TANDARO_UPDATE_GOLDEN=1 to create it)";
  const std::string expected = ReadWholeFile(goldenPath);
  if (expected == actual) return "";

  const std::string actualPath = tandaro::test::ArtifactDir() + "/documents/actual/" + name;
  tandaro::paths::WriteFileAtomically(actualPath, actual);
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // Cuts up to 140 bytes starting 60 before the difference: at byte 100 the excerpt covers bytes
  // 40 to 179. When one text is a prefix of the other, `at` stops at the shorter length, and the
  // excerpt of that text ends there.
  auto around = [&](const std::string& s) {
    size_t from = at > 60 ? at - 60 : 0;
    return s.substr(from, std::min<size_t>(140, s.size() - std::min(from, s.size())));
  };
  return name + " differs from its golden file at byte " + std::to_string(at) + "\n expected: ..." +
         around(expected) + "\n actual:   ..." + around(actual) + "\n (actual written to " +
         actualPath + ")";
}

}  // namespace tandaro::test
