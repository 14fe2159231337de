/*
 * Builds the text forms that features store, show or send: digests in hexadecimal, masked secrets,
 * escaped text and phone numbers. The digest functions rest on digest.h, and NormalizeMsisdn works
 * on the output of DigitsOnly.
 */
#include "suite/core/helpers.h"

#include <vector>

#include "base/text_util.h"
#include "platform/paths.h"
#include "suite/core/digest.h"

namespace tandaro::suite {
namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

std::string Sha256Hex(std::string_view bytes) { return HexEncode(Sha256Bytes(bytes)); }

std::string FileSha256Hex(const std::string& path) {
  TSha256 sha;
  // A read that fails after some pieces were hashed still gives "", never the digest of a part.
  if (!tandaro::paths::ReadFileInChunks(
          path, [&](const char* data, size_t size) { sha.Add(std::string_view(data, size)); }))
    return {};
  return HexEncode(sha.Final());
}

std::string MaskSecret(std::string_view secret) {
  const std::string trimmed = tandaro::text::Trim(secret);
  if (trimmed.empty()) return {};
  // Characters, not bytes: the tail shown must not cut a UTF-8 sequence in two.
  std::vector<size_t> starts;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so `starts` holds the offset where each
  // character begins. For "abcdefghij" the fourth from last is offset 6, giving "...ghij".
  for (size_t i = 0; i < trimmed.size(); ++i)
    if ((static_cast<unsigned char>(trimmed[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() > 8) return "..." + trimmed.substr(starts[starts.size() - 4]);
  return "********";
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Unsigned, since a negative char would index outside the digit table below; "é" (C3 A9)
    // becomes "%C3%A9".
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
    // One pass over the input, so the "&" of an entity just written is not escaped again.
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

std::string DigitsOnly(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string NormalizeMsisdn(std::string_view phone) {
  const std::string digits = DigitsOnly(phone);
  if (digits.empty()) return {};
  // "0712 345 678" loses its spaces and leading 0 and becomes "+254712345678"; "254712345678" and
  // "712345678" reach the same result through the next two cases.
  if (digits.size() == 10 && digits[0] == '0') return "+254" + digits.substr(1);
  if (digits.size() == 12 && digits.rfind("254", 0) == 0) return "+" + digits;
  if (digits.size() == 9 && (digits[0] == '7' || digits[0] == '1')) return "+254" + digits;
  return "+" + digits;
}

}  // namespace tandaro::suite
