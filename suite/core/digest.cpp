#include "suite/core/digest.h"

#include <openssl/core_names.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace tandaro::suite {
namespace {

constexpr char kHexLower[] = "0123456789abcdef";

// Which bytes belong to the standard Base64 alphabet ("=" does not: it only pads).
constexpr std::array<bool, 256> kBase64Alphabet = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = true;
  table['+'] = table['/'] = true;
  return table;
}();

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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

TSha256::TSha256() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
  if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available.");
}

void TSha256::Add(std::string_view bytes) {
  EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
}

std::string TSha256::Final() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_.get(), digest, &size);
  return std::string(reinterpret_cast<const char*>(digest), size);
}

TSha256Repeated::TSha256Repeated()
    : algorithm_(EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free),
      context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
  if (!algorithm_ || !context_) throw std::runtime_error("SHA-256 is not available.");
}

void TSha256Repeated::Digest(std::string_view bytes, unsigned char* digest) {
  unsigned int size = 0;
  if (EVP_DigestInit_ex2(context_.get(), algorithm_.get(), nullptr) != 1 ||
      EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context_.get(), digest, &size) != 1)
    throw std::runtime_error("SHA-256 failed.");
}

std::string Sha256Bytes(std::string_view bytes) {
  // The one-shot form, for single digests; work that takes a digest per few bytes uses
  // TSha256Repeated, which looks the algorithm up once.
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(Bytes(bytes), bytes.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string HmacSha256(std::string_view key, std::initializer_list<std::string_view> message) {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr),
                                                       &EVP_MAC_free);
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(
      mac ? EVP_MAC_CTX_new(mac.get()) : nullptr, &EVP_MAC_CTX_free);
  char digestName[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
      OSSL_PARAM_construct_end()};
  if (!context || EVP_MAC_init(context.get(), Bytes(key), key.size(), params) != 1)
    throw std::runtime_error("HMAC-SHA-256 is not available.");
  for (const std::string_view part : message) EVP_MAC_update(context.get(), Bytes(part), part.size());
  unsigned char out[EVP_MAX_MD_SIZE];
  size_t size = 0;
  EVP_MAC_final(context.get(), out, &size, sizeof out);
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::string RandomBytes(int count) {
  if (count <= 0) return {};
  std::string bytes(static_cast<size_t>(count), '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
    throw std::runtime_error("The random generator failed.");
  return bytes;
}

std::string HexEncode(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kHexLower[byte >> 4];
    hex += kHexLower[byte & 0x0f];
  }
  return hex;
}

bool HexDecode(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.empty() || text.size() % 2 != 0) return false;
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high << 4 | low);
  }
  bytes = std::move(out);
  return true;
}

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

}  // namespace tandaro::suite
