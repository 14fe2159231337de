// Golden files: documents compared byte for byte with files kept under tests/documents/golden.
// With TANDARO_UPDATE_GOLDEN=1 the files are rewritten instead (only ever on purpose).
#pragma once

#include <string>

namespace tandaro::test {

// Compares actual with the golden file `name`; on a difference it writes the actual text next
// to the build's artifacts for inspection and returns a description of the first difference.
// Returns "" when they match (or when the golden file was updated).
std::string CompareWithGolden(const std::string& name, const std::string& actual);

}  // namespace tandaro::test
