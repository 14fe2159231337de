// Base64 of the standard alphabet with "=" padding and no line breaks, for bytes that travel in
// JSON (uploaded files, backups, signatures). OpenSSL underneath; no state between calls.
#pragma once

#include <string>
#include <string_view>

namespace tandaro {

std::string Base64Encode(std::string_view bytes);
// Appends the Base64 form of the bytes to `out`, with no copy in between (large payloads).
void Base64Append(std::string_view bytes, std::string& out);
// False, with `bytes` emptied, unless the text is Base64 of the standard alphabet with "="
// padding and a length that is a multiple of 4 (an empty text decodes to nothing).
bool Base64Decode(std::string_view text, std::string& bytes);
// The same, the bytes taking the text's place in its own buffer (no second buffer for large
// payloads). False, with the text emptied, for what Base64Decode refuses.
bool Base64DecodeInPlace(std::string& text);

}  // namespace tandaro
