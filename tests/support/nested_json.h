// JSON texts nested deeper than any document the program reads or writes, for the tests that
// check such texts are refused or read as damaged, never followed down.
#pragma once

#include <cstddef>
#include <string>

namespace tandaro::test {

// `depth` arrays, each inside the one before: "[[[...]]]".
inline std::string NestedArrays(size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

}  // namespace tandaro::test
