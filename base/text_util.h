// Small text helpers shared by every layer: trimming as the ledger understands it (every
// character with code 32 or below) and ASCII-only case mapping.
#pragma once

#include <string>
#include <string_view>

namespace tandaro::text {

std::string Trim(std::string_view s);
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool ContainsText(std::string_view haystack, std::string_view needle);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);

}  // namespace tandaro::text
