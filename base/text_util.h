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

// The number with exactly `decimals` digits after a "." whatever the locale, rounded to
// nearest ("12.50" for 12.5 and 2). Only finite values.
std::string FixedDecimal(double value, int decimals);

}  // namespace tandaro::text
