/*
 * Seals short texts with AES-256-GCM and opens them again. Protect and Unprotect both get their
 * key from UserKey, which reads or makes the file that KeyPath names. Both also rely on one byte
 * layout: the IV, the ciphertext, then the tag, Base64-encoded behind kPrefix. Changing the
 * layout, a size or the prefix would make texts that are already stored unreadable.
 */
#include "platform/secret_protection.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/environment.h"
#include "platform/paths.h"

namespace tandaro::secrets {
namespace {

constexpr const char* kPrefix = "protected:v1:";
constexpr size_t kKeySize = 32;
constexpr size_t kIvSize = 12;
constexpr size_t kTagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string KeyPath() {
  std::string folder;
  // A variable that is set but empty counts as unset, so the next choice is tried.
  if (auto config = tandaro::environment::Value("XDG_CONFIG_HOME"); config && !config->empty()) {
    folder = *config;
  } else if (auto home = tandaro::environment::Value("HOME"); home && !home->empty()) {
    folder = tandaro::paths::WithTrailingSlash(*home) + ".config";
  } else {
    throw std::runtime_error("No configuration folder is known for this user.");
  }
  return tandaro::paths::WithTrailingSlash(folder) + "tandaro/secret.key";
}

// The user's key, made and stored on first use. Two first uses at once must not each make a
// key, or a secret sealed under the one overwritten would never open again.
std::string UserKey() {
  static std::mutex firstUse;
  // Held from the read through the write, so a second thread finds the key that the first one
  // stored.
  std::lock_guard<std::mutex> guard(firstUse);
  const std::string path = KeyPath();
  if (auto key = tandaro::paths::ReadWholeFile(path); key && key->size() == kKeySize) return *key;
  std::string key(kKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1 ||
      !tandaro::paths::WriteFileAtomically(path, key))
    throw std::runtime_error("The key that protects saved passwords could not be stored.");
  return key;
}

unsigned char* Out(std::string& s, size_t at = 0) {
  return reinterpret_cast<unsigned char*>(s.data()) + at;
}
const unsigned char* In(const std::string& s, size_t at = 0) {
  return reinterpret_cast<const unsigned char*>(s.data()) + at;
}

std::optional<std::string> DecodeBase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(Out(out), In(text), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes, so the trailing = signs are taken off
  // its result: "QQ==" decodes to 3 bytes, less 2, which leaves 1.
  size_t padding = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

}  // namespace

std::string Protect(const std::string& plain) {
  if (plain.empty()) return {};
  const std::string key = UserKey();
  // GCM ciphertext is as long as the plaintext, so a 10-byte secret takes 12 + 10 + 16 = 38 bytes.
  std::string sealed(kIvSize + plain.size() + kTagSize, '\0');
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  // The order matters. The random IV must be in place before EVP_EncryptInit_ex reads it, and it
  // must be new for each call because GCM loses its protection when an IV repeats under one key.
  // The tag exists only after EVP_EncryptFinal_ex.
  if (RAND_bytes(Out(sealed), kIvSize) != 1 || !context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, In(key), In(sealed)) != 1 ||
      EVP_EncryptUpdate(context.get(), Out(sealed, kIvSize), &length, In(plain),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), Out(sealed, kIvSize + plain.size()), &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          Out(sealed, kIvSize + plain.size())) != 1)
    throw std::runtime_error("A password could not be protected.");
  // Each started group of 3 bytes becomes 4 characters, so 38 bytes give 4 * 13 = 52. The null
  // that EVP_EncodeBlock adds lands on the string's own terminator.
  std::string text(4 * ((sealed.size() + 2) / 3), '\0');
  EVP_EncodeBlock(Out(text), In(sealed), static_cast<int>(sealed.size()));
  return kPrefix + text;
}

bool IsProtected(const std::string& text) { return text.rfind(kPrefix, 0) == 0; }

bool Unprotect(const std::string& text, std::string& plain) {
  plain.clear();
  if (!IsProtected(text)) {
    plain = text;
    return true;
  }
  const auto sealed = DecodeBase64(text.substr(std::string(kPrefix).size()));
  // Fewer than 28 bytes cannot hold an IV and a tag, and the subtraction that gives size would
  // wrap around.
  if (!sealed || sealed->size() < kIvSize + kTagSize) return false;
  std::string key;
  try {
    key = UserKey();
  } catch (const std::runtime_error&) {
    // A missing key is answered like a wrong one, so callers have a single failure to handle.
    return false;
  }
  const size_t size = sealed->size() - kIvSize - kTagSize;
  std::string out(size, '\0');
  std::string tag = sealed->substr(kIvSize + size);
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  // The tag must be set before EVP_DecryptFinal_ex, which checks it. Until that succeeds the bytes
  // in out are unverified, so they reach plain only afterwards.
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, In(key), In(*sealed)) != 1 ||
      EVP_DecryptUpdate(context.get(), Out(out), &length, In(*sealed, kIvSize),
                        static_cast<int>(size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, Out(tag)) != 1 ||
      EVP_DecryptFinal_ex(context.get(), Out(out, size), &length) != 1)
    return false;
  plain = std::move(out);
  return true;
}

}  // namespace tandaro::secrets
