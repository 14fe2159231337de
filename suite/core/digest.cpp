/*
 * Wraps OpenSSL's digest, MAC and random calls so that results come back as raw bytes, with
 * hexadecimal conversion as a separate step. TSha256 starts its context in the constructor, takes
 * pieces through Add and is ended by one Final, while TSha256Repeated keeps a fetched algorithm
 * and starts its context afresh for each Digest. The OpenSSL objects sit in unique_ptrs with their
 * own free functions, so an exception part-way still releases them.
 */
#include "suite/core/digest.h"

#include <openssl/core_names.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace tandaro::suite {
namespace {

constexpr char kHexLower[] = "0123456789abcdef";

// Gives 0 to 15, or -1 for a character that is no digit, which HexDecode tests for; 'c' gives 2 +
// 10 = 12.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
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
  // Initialising again drops what the previous digest left in the context, so one object serves
  // many texts. No length is passed for `digest`: the caller must provide room for 32 bytes.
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
  // A failed fetch leaves this null as well, so the one check of `context` below covers both
  // steps.
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(
      mac ? EVP_MAC_CTX_new(mac.get()) : nullptr, &EVP_MAC_CTX_free);
  // A writable array, because the parameter constructor takes a non-const char pointer; the length
  // 0 passed with it makes OpenSSL measure the string itself.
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
  // Must come before the cast to size_t, which would turn a negative count into a huge size.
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
  // Cleared before `text` is read, so `text` must not be a view of `bytes`.
  bytes.clear();
  if (text.empty() || text.size() % 2 != 0) return false;
  // Digits are decoded into a local string and moved out at the end, so a bad pair half-way leaves
  // `bytes` empty.
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    // "3f" gives 3 << 4 | 15 = 63.
    out += static_cast<char>(high << 4 | low);
  }
  bytes = std::move(out);
  return true;
}


}  // namespace tandaro::suite
