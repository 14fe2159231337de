// What proves who a staff member is: the stored PIN hash and the session token handed out at
// sign-in. PINs are short, so the hash is deliberately slow (PBKDF2-HMAC-SHA256) and compared in
// constant time; tokens come from the system's cryptographic generator.
#pragma once

#include <string>
#include <string_view>

namespace tandaro::suite::access {

// The label that salts every PIN hash. Stored hashes verify only with this exact text: never
// change it.
inline constexpr const char* kPinHashLabel = "ORV_PINS_V1|";
inline constexpr int kPinHashIterations = 120000;

// 64 lower-case hexadecimal digits: PBKDF2-HMAC-SHA256 of the trimmed PIN, salted with the label,
// the application slug, "|" and the trimmed user id, 32 bytes. "" for an empty (trimmed) PIN.
std::string PinHash(std::string_view appSlug, std::string_view userId, std::string_view pin);

// Whether two stored hashes are equal, in time that does not depend on where they differ.
bool PinHashesEqual(std::string_view a, std::string_view b);

// "ORVSESS-" and 24 upper-case hexadecimal digits from 12 random bytes.
std::string NewSessionToken();

}  // namespace tandaro::suite::access
