// The constructions backup archives are made of, over the primitives of suite/core/digest.h.
// They must never change: an archive written by one installation opens in every other only
// while the labels, the key derivation, the keystream and the MAC stay exactly as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tandaro::suite::backup {

// The fixed labels, each a constant of the format (never change them).
inline constexpr std::string_view kEncryptionLabel = "ORV_ENC_V1|";   // LE
inline constexpr std::string_view kMacLabel = "ORV_MAC_V1|";          // LM
inline constexpr std::string_view kVaultProofLabel = "ORV_VAULT_PROOF_V1|";  // LV
inline constexpr std::string_view kArchiveTag = "ORVBKP1|";
// An archive's MAC written out: 64 hexadecimal digits.
inline constexpr size_t kMacHexLength = 64;

// The two 32-byte keys of one archive.
struct TBackupKeys {
  std::string encryption;  // E
  std::string mac;         // M
};

// E = SHA-256 chained 4097 times over LE, the passphrase's bytes and the 16-byte salt (not
// PBKDF2); M = SHA-256(LM ‖ E ‖ salt). An empty passphrase contributes no bytes.
TBackupKeys DeriveBackupKeys(std::string_view passphrase, std::string_view salt);

// XORs the data with the keystream SHA-256(E ‖ V ‖ block number as 8 big-endian bytes), block
// by block of 32 bytes. The same call encrypts and decrypts.
std::string KeystreamXor(std::string_view key, std::string_view iv, std::string_view data);
// The same, on the data where it lies (whole archives are not copied for it).
void KeystreamXorInPlace(std::string_view key, std::string_view iv, std::string& data);

// HMAC-SHA-256 under M of the tag ‖ salt ‖ IV ‖ ciphertext, as 64 lower-case hex digits.
std::string ArchiveMac(std::string_view macKey, std::string_view salt, std::string_view iv,
                       std::string_view ciphertext);

// Compares two MAC texts (trimmed, either case) in time that does not depend on where they
// differ. False unless both are exactly 64 characters.
bool HexEqual(std::string_view a, std::string_view b);

}  // namespace tandaro::suite::backup
