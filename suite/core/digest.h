// The byte-level building blocks the framework's features share: SHA-256 fed piece by piece,
// HMAC-SHA-256, lower-case hexadecimal and random bytes from the system's cryptographic
// generator (Base64 is in base/base64.h). All are OpenSSL underneath, keep no state between
// calls and may be used from any thread.
#pragma once

#include <openssl/evp.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace tandaro::suite {

// One SHA-256 computation fed piece by piece. Throws std::runtime_error when OpenSSL cannot
// provide SHA-256.
class TSha256 {
 public:
  TSha256();
  void Add(std::string_view bytes);
  // The 32-byte digest; the object is spent afterwards.
  std::string Final();

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// The 32-byte SHA-256 digest of the bytes.
std::string Sha256Bytes(std::string_view bytes);

// SHA-256 of many short texts one after another, the algorithm looked up once: for work that
// takes a digest per few bytes (the backup keystream). One object per thread. Throws
// std::runtime_error when OpenSSL cannot provide SHA-256.
class TSha256Repeated {
 public:
  TSha256Repeated();
  // Writes the 32-byte digest of the bytes to `digest`.
  void Digest(std::string_view bytes, unsigned char* digest);

 private:
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> algorithm_;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// HMAC-SHA-256 under the key of the message made of the parts in order: 32 bytes. The parts
// are fed one after another, never joined in memory.
std::string HmacSha256(std::string_view key, std::initializer_list<std::string_view> message);

// `count` bytes from the system's cryptographic generator (empty for 0 or less). Throws
// std::runtime_error when the generator fails.
std::string RandomBytes(int count);

// Two lower-case hexadecimal digits per byte, most significant nibble first.
std::string HexEncode(std::string_view bytes);
// Pairs of hexadecimal digits (either case) to bytes. False, with `bytes` emptied, for an empty
// or odd-length text or any character that is not a hexadecimal digit.
bool HexDecode(std::string_view text, std::string& bytes);


}  // namespace tandaro::suite
