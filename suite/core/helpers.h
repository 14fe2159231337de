// Small text and digest routines the framework's features share: digests for identifiers and
// file checks, masks for secrets in answers, and the encodings outgoing requests need.
#pragma once

#include <string>
#include <string_view>

namespace tandaro::suite {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// SHA-256 of a file's bytes, read in pieces; "" when the file does not exist or cannot be read.
std::string FileSha256Hex(const std::string& path);

// What an answer may show of a secret: "" for an empty (trimmed) secret, "..." and the last 4
// characters for one longer than 8, else "********".
std::string MaskSecret(std::string_view secret);

// Percent-encodes every byte except A-Z, a-z, 0-9 and "-._~", with upper-case hexadecimal.
std::string UrlEncode(std::string_view text);

// Escapes & < > " and ' for XML text and attribute values.
std::string XmlEscape(std::string_view text);

// The characters 0-9 of the text, in order.
std::string DigitsOnly(std::string_view text);

// A phone number in international form from its digits alone: a Kenyan number written locally
// (0 and 9 digits, or 9 digits starting 7 or 1) or with 254 becomes "+254…"; any other digits
// get a "+" in front; no digits give "".
std::string NormalizeMsisdn(std::string_view phone);

}  // namespace tandaro::suite
