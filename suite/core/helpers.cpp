#include "suite/core/helpers.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "base/text_util.h"
#include "platform/paths.h"

namespace tandaro::suite {
namespace {

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

// One SHA-256 computation fed piece by piece.
class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
      throw std::runtime_error("SHA-256 is not available.");
  }
  void Add(const void* data, size_t size) { EVP_DigestUpdate(context_.get(), data, size); }
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_.get(), digest, &size);
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
      hex += kHexLower[digest[i] >> 4];
      hex += kHexLower[digest[i] & 0x0f];
    }
    return hex;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  Sha256 sha;
  sha.Add(bytes.data(), bytes.size());
  return sha.Hex();
}

std::string FileSha256Hex(const std::string& path) {
  Sha256 sha;
  if (!tandaro::paths::ReadFileInChunks(
          path, [&](const char* data, size_t size) { sha.Add(data, size); }))
    return {};
  return sha.Hex();
}

std::string MaskSecret(std::string_view secret) {
  const std::string trimmed = tandaro::text::Trim(secret);
  if (trimmed.empty()) return {};
  // Characters, not bytes: the tail shown must not cut a UTF-8 sequence in two.
  std::vector<size_t> starts;
  for (size_t i = 0; i < trimmed.size(); ++i)
    if ((static_cast<unsigned char>(trimmed[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() > 8) return "..." + trimmed.substr(starts[starts.size() - 4]);
  return "********";
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
        byte == '~') {
      out += c;
    } else {
      out += '%';
      out += kHexUpper[byte >> 4];
      out += kHexUpper[byte & 0x0f];
    }
  }
  return out;
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(written));
  return out;
}

std::string DigitsOnly(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string NormalizeMsisdn(std::string_view phone) {
  const std::string digits = DigitsOnly(phone);
  if (digits.empty()) return {};
  if (digits.size() == 10 && digits[0] == '0') return "+254" + digits.substr(1);
  if (digits.size() == 12 && digits.rfind("254", 0) == 0) return "+" + digits;
  if (digits.size() == 9 && (digits[0] == '7' || digits[0] == '1')) return "+254" + digits;
  return "+" + digits;
}

}  // namespace tandaro::suite
