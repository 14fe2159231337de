#include "suite/updates/update_signature.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "base/base64.h"
#include "platform/environment.h"
#include "suite/core/digest.h"

// The build's key, PEM text with its line breaks given as blanks (see CMakeLists.txt).
#ifndef TANDARO_UPDATE_PUBLIC_KEY
#define TANDARO_UPDATE_PUBLIC_KEY ""
#endif

namespace tandaro::suite::updates {
namespace {

using PublicKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

constexpr std::string_view kPemBegin = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view kPemEnd = "-----END PUBLIC KEY-----";

// The Ed25519 key in the PEM text, whose line breaks may also be blanks; null when the text
// holds no public key of that type.
PublicKey ReadEd25519Key(std::string_view pem) {
  PublicKey none(nullptr, &EVP_PKEY_free);
  const size_t begin = pem.find(kPemBegin);
  if (begin == std::string_view::npos) return none;
  const size_t bodyStart = begin + kPemBegin.size();
  const size_t end = pem.find(kPemEnd, bodyStart);
  if (end == std::string_view::npos) return none;
  std::string base64;
  for (const char c : pem.substr(bodyStart, end - bodyStart))
    if (static_cast<unsigned char>(c) > ' ') base64 += c;
  std::string der;
  if (!Base64Decode(base64, der) || der.empty()) return none;
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  PublicKey key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size())), &EVP_PKEY_free);
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return none;
  return key;
}

}  // namespace

std::string UpdatePublicKey() {
  if (auto key = tandaro::environment::Value("TANDARO_UPDATE_PUBLIC_KEY")) return *key;
  return TANDARO_UPDATE_PUBLIC_KEY;
}

bool SignatureMatches(const std::string& publicKeyPem, std::string_view bytes,
                      std::string_view signatureBase64) {
  const PublicKey key = ReadEd25519Key(publicKeyPem);
  std::string signature;
  if (!key || !Base64Decode(signatureBase64, signature) || signature.empty()) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                   &EVP_MD_CTX_free);
  // Ed25519 signs the message itself, so no digest is named.
  if (!context ||
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  return EVP_DigestVerify(context.get(),
                          reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size()) == 1;
}

}  // namespace tandaro::suite::updates
