#include "suite/backup/backup_crypto.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>

#include "base/text_util.h"
#include "suite/core/digest.h"

namespace tandaro::suite::backup {
namespace {

constexpr int kKeyRounds = 4096;
constexpr size_t kBlockSize = 32;
// Below this many bytes one thread does the whole keystream: starting another costs more.
constexpr size_t kSplitAbove = 1 << 20;

// XORs blocks [first, last) of the data with their keystream.
void XorBlocks(std::string_view key, std::string_view iv, char* data, size_t size, uint64_t first,
               uint64_t last) {
  TSha256Repeated sha;
  std::string block(key);
  block.append(iv);
  const size_t prefix = block.size();
  block.resize(prefix + 8);
  unsigned char stream[kBlockSize];
  for (uint64_t number = first; number < last; ++number) {
    for (int i = 0; i < 8; ++i)
      block[prefix + i] = static_cast<char>(number >> (8 * (7 - i)) & 0xff);
    sha.Digest(block, stream);
    const size_t position = number * kBlockSize;
    const size_t end = std::min(size, position + kBlockSize);
    for (size_t i = position; i < end; ++i) data[i] ^= static_cast<char>(stream[i - position]);
  }
}

}  // namespace

TBackupKeys DeriveBackupKeys(std::string_view passphrase, std::string_view salt) {
  // Every round hashes what came before, the passphrase and the salt, fed piece by piece: a
  // long passphrase is not copied twice a round.
  const auto digest = [&](std::string_view head) {
    TSha256 sha;
    sha.Add(head);
    sha.Add(passphrase);
    sha.Add(salt);
    return sha.Final();
  };
  std::string key = digest(kEncryptionLabel);
  for (int round = 0; round < kKeyRounds; ++round) key = digest(key);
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
  // Every block's keystream depends only on its number, so a large archive is split in two
  // halves that two threads work on at once.
  const uint64_t blocks = (out.size() + kBlockSize - 1) / kBlockSize;
  const bool split = out.size() > kSplitAbove && std::thread::hardware_concurrency() > 1;
  const uint64_t middle = split ? blocks / 2 : blocks;
  std::exception_ptr failure;
  std::thread second;
  if (split)
    second = std::thread([&] {
      try {
        XorBlocks(key, iv, out.data(), out.size(), middle, blocks);
      } catch (...) {
        failure = std::current_exception();
      }
    });
  try {
    XorBlocks(key, iv, out.data(), out.size(), 0, middle);
  } catch (...) {
    if (second.joinable()) second.join();
    throw;
  }
  if (second.joinable()) second.join();
  if (failure) std::rethrow_exception(failure);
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
