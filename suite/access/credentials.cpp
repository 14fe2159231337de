#include "suite/access/credentials.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "base/text_util.h"
#include "suite/core/digest.h"

namespace tandaro::suite::access {

std::string PinHash(std::string_view appSlug, std::string_view userId, std::string_view pin) {
  const std::string secret = tandaro::text::Trim(pin);
  if (secret.empty()) return {};
  const std::string salt =
      std::string(kPinHashLabel) + std::string(appSlug) + "|" + tandaro::text::Trim(userId);
  unsigned char key[32];
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kPinHashIterations, EVP_sha256(),
                        sizeof key, key) != 1)
    throw std::runtime_error("The PIN could not be checked.");
  return HexEncode(std::string_view(reinterpret_cast<const char*>(key), sizeof key));
}

bool PinHashesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string NewSessionToken() {
  return "ORVSESS-" + tandaro::text::UpperAscii(HexEncode(RandomBytes(12)));
}

}  // namespace tandaro::suite::access
