#include "base/base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tandaro {
namespace {

// Which bytes belong to the standard Base64 alphabet ("=" does not: it only pads).
constexpr std::array<bool, 256> kBase64Alphabet = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = true;
  table['+'] = table['/'] = true;
  return table;
}();

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// How many "=" pad the text (0 to 2), or -1 unless it is Base64 of the standard alphabet with a
// length that is a multiple of 4 and its padding only at the end. EVP_DecodeBlock skips
// surrounding blanks and decodes "=" as zero bits, so all of this is checked before it runs.
int Base64Padding(std::string_view text) {
  if (text.size() % 4 != 0) return -1;
  size_t end = text.size();
  int padding = 0;
  while (padding < 2 && end > 0 && text[end - 1] == '=') {
    --end;
    ++padding;
  }
  for (size_t i = 0; i < end; ++i)
    if (!kBase64Alphabet[static_cast<unsigned char>(text[i])]) return -1;
  return padding;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  Base64Append(bytes, text);
  return text;
}

void Base64Append(std::string_view bytes, std::string& out) {
  const size_t start = out.size();
  out.resize(start + 4 * ((bytes.size() + 2) / 3));
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()) + start,
                                      Bytes(bytes), static_cast<int>(bytes.size()));
  out.resize(start + static_cast<size_t>(written));
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  const int padding = Base64Padding(text);
  if (padding < 0) return false;
  if (text.empty()) return true;
  std::string out(text.size() / 4 * 3, '\0');
  const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(text),
                                      static_cast<int>(text.size()));
  if (decoded < padding) return false;
  out.resize(static_cast<size_t>(decoded - padding));
  bytes = std::move(out);
  return true;
}

bool Base64DecodeInPlace(std::string& text) {
  const int padding = Base64Padding(text);
  // Decoded a slice at a time into the front of the same buffer: the bytes written never catch
  // up with the text still to be read, since four characters give three bytes.
  constexpr size_t kSlice = 64 * 1024;  // a multiple of 4
  unsigned char decoded[kSlice / 4 * 3];
  size_t written = 0;
  for (size_t read = 0; padding >= 0 && read < text.size(); read += kSlice) {
    const size_t length = std::min(kSlice, text.size() - read);
    const int count = EVP_DecodeBlock(decoded, Bytes(text) + read, static_cast<int>(length));
    if (count < 0) break;
    std::memcpy(text.data() + written, decoded, static_cast<size_t>(count));
    written += static_cast<size_t>(count);
  }
  if (padding < 0 || written < text.size() / 4 * 3) {
    text.clear();
    return false;
  }
  text.resize(written - static_cast<size_t>(padding));
  return true;
}

}  // namespace tandaro
