#include "suite/backup/backup_crypto.h"

#include <cstdint>

#include "base/text_util.h"
#include "suite/core/digest.h"

namespace tandaro::suite::backup {
namespace {

constexpr int kKeyRounds = 4096;
constexpr size_t kBlockSize = 32;
constexpr size_t kMacHexLength = 64;

}  // namespace

TBackupKeys DeriveBackupKeys(std::string_view passphrase, std::string_view salt) {
  std::string tail(passphrase);
  tail.append(salt);
  std::string key = Sha256Bytes(std::string(kEncryptionLabel) + tail);
  for (int round = 0; round < kKeyRounds; ++round) key = Sha256Bytes(key + tail);
  std::string macInput(kMacLabel);
  macInput += key;
  macInput.append(salt);
  return {key, Sha256Bytes(macInput)};
}

std::string KeystreamXor(std::string_view key, std::string_view iv, std::string_view data) {
  std::string out(data);
  KeystreamXorInPlace(key, iv, out);
  return out;
}

void KeystreamXorInPlace(std::string_view key, std::string_view iv, std::string& out) {
  std::string block(key);
  block.append(iv);
  const size_t prefix = block.size();
  block.resize(prefix + 8);
  uint64_t number = 0;
  for (size_t position = 0; position < out.size(); position += kBlockSize, ++number) {
    for (int i = 0; i < 8; ++i)
      block[prefix + i] = static_cast<char>(number >> (8 * (7 - i)) & 0xff);
    const std::string stream = Sha256Bytes(block);
    const size_t end = std::min(out.size(), position + kBlockSize);
    for (size_t i = position; i < end; ++i) out[i] ^= stream[i - position];
  }
}

std::string ArchiveMac(std::string_view macKey, std::string_view salt, std::string_view iv,
                       std::string_view ciphertext) {
  return HexEncode(HmacSha256(macKey, {kArchiveTag, salt, iv, ciphertext}));
}

bool HexEqual(std::string_view a, std::string_view b) {
  const std::string left = tandaro::text::LowerAscii(tandaro::text::Trim(a));
  const std::string right = tandaro::text::LowerAscii(tandaro::text::Trim(b));
  if (left.size() != kMacHexLength || right.size() != kMacHexLength) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < kMacHexLength; ++i)
    difference |= static_cast<unsigned char>(left[i] ^ right[i]);
  return difference == 0;
}

}  // namespace tandaro::suite::backup
