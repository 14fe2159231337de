/*
 * Derives and compares PIN hashes and makes session tokens with OpenSSL. PinHash and
 * NewSessionToken both turn raw bytes into text through Hex, each passing its own digit set.
 */
#include "suite/access/credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "base/text_util.h"

namespace tandaro::suite::access {
namespace {

// The high four bits of a byte come first, so 0x3c becomes "3c".
std::string Hex(const unsigned char* bytes, size_t size, const char* digits) {
  std::string hex;
  hex.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 0x0f];
  }
  return hex;
}

}  // namespace

std::string PinHash(std::string_view appSlug, std::string_view userId, std::string_view pin) {
  const std::string secret = tandaro::text::Trim(pin);
  if (secret.empty()) return {};
  // The salt is rebuilt from the same parts each time, so a PIN is checked by hashing it again and
  // comparing. A changed slug or user id gives a different hash for the same PIN.
  const std::string salt =
      std::string(kPinHashLabel) + std::string(appSlug) + "|" + tandaro::text::Trim(userId);
  unsigned char key[32];
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kPinHashIterations, EVP_sha256(),
                        sizeof key, key) != 1)
    throw std::runtime_error("The PIN could not be checked.");
  return Hex(key, sizeof key, "0123456789abcdef");
}

bool PinHashesEqual(std::string_view a, std::string_view b) {
  // The sizes must match first, because CRYPTO_memcmp reads a.size() bytes from both. Two empty
  // strings count as equal.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string NewSessionToken() {
  unsigned char bytes[12];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw std::runtime_error("No random bytes are available for a session.");
  return "ORVSESS-" + Hex(bytes, sizeof bytes, "0123456789ABCDEF");
}

}  // namespace tandaro::suite::access
