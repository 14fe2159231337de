// Version names as the maker service writes them ("1.3.0", "v2"): how two of them compare, and
// which are plain enough to become part of a file name.
#pragma once

#include <string_view>

namespace tandaro::suite::updates {

// -1, 0 or 1 as `a` is older than, the same as or newer than `b`. Both are trimmed and lose one
// leading "v" or "V"; their first three "."-separated components compare as whole numbers (a
// missing component or one that is not a number counts as 0); later components are ignored.
int CompareVersions(std::string_view a, std::string_view b);

// Whether the version may become part of a file name: 1 to 32 characters, each a letter, a
// digit, "." or "-" (so never a path).
bool IsPlainVersion(std::string_view version);

}  // namespace tandaro::suite::updates
