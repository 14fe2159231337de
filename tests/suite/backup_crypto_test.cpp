// The archive's building blocks: the text forms, the key derivation, the keystream and the MAC,
// and one fixed vector kept as a golden file, so that any change to the format (labels, rounds,
// keystream, MAC, field layout) fails here before it strands archives users already hold.
#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"
#include "suite/backup/archive.h"
#include "suite/backup/backup_crypto.h"
#include "suite/core/digest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

using tandaro::Base64Encode;
using tandaro::Base64Decode;
using tandaro::Base64DecodeInPlace;
using namespace tandaro::suite;
using namespace tandaro::suite::backup;

namespace {

// Checks each primitive of the archive format alone, then all of them joined in one fixed vector.
// Inputs are runs of counting bytes that wrap after 255, so they are repeatable and a shifted or
// swapped byte shows. Expected keys and keystream blocks are rebuilt here from plain SHA-256
// calls, which pins the construction itself and not just its round trip. The last test assembles
// an archive by hand from the same primitives and compares it with a stored file.
std::string Counting(size_t size, int start = 0) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(start + static_cast<int>(i));
  return bytes;
}

}  // namespace

TEST(BackupCrypto, HexForms) {
  // The length is given because the bytes start with a NUL, at which a plain C string would end.
  EXPECT_EQ(HexEncode(std::string("\x00\xab\xff", 3)), "00abff");
  EXPECT_EQ(HexEncode(""), "");
  struct Case {
    const char* text;
    bool ok;
    std::string bytes;
  };
  // Encoding nothing gives an empty text, but decoding an empty text is refused, so the two are
  // not mirror images there. Each refusal also has to clear the output.
  for (const Case& c : {Case{"00ABff", true, std::string("\x00\xab\xff", 3)},
                        Case{"abc", false, ""}, Case{"zz", false, ""}, Case{"", false, ""},
                        Case{"0g", false, ""}}) {
    std::string bytes = "left over";
    EXPECT_EQ(HexDecode(c.text, bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

TEST(BackupCrypto, HexEqualLooksAtExactly64Digits) {
  // Bytes 0x90 to 0xaf give digits with letters among them, so the upper-case copy really differs.
  const std::string mac = HexEncode(Counting(32, 0x90));
  std::string upper = mac;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string a, b;
    bool equal;
  };
  // Letter case and surrounding blanks are ignored, but 63 or 65 digits compare as unequal even to
  // themselves. The last row changes just the final digit, which a comparison that stops early
  // would miss.
  for (const Case& c : {Case{mac, mac, true}, Case{mac, "  " + upper + " \n", true},
                        Case{mac.substr(1), mac.substr(1), false}, Case{mac + "0", mac + "0", false},
                        Case{mac, mac.substr(0, 63) + (mac[63] == '0' ? "1" : "0"), false}})
    EXPECT_EQ(HexEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(BackupCrypto, Base64RoundTripsAndRefusesWhatIsNotBase64) {
  // Sizes around the in-place decoder's 64 KiB slices of text (49,152 bytes each) as well.
  for (size_t size : {0, 1, 2, 3, 4, 31, 32, 33, 49151, 49152, 49153, 200001}) {
    // The start at 250 wraps to 0 after six bytes, so high bytes and NULs both occur. Size 200001
    // fills four slices and leaves 3,393 bytes for a fifth.
    const std::string bytes = Counting(size, 250);
    std::string back;
    ASSERT_TRUE(Base64Decode(Base64Encode(bytes), back));
    EXPECT_EQ(back, bytes);
    std::string inPlace = Base64Encode(bytes);
    ASSERT_TRUE(Base64DecodeInPlace(inPlace)) << size;
    EXPECT_EQ(inPlace, bytes) << size;
  }
  EXPECT_EQ(Base64Encode("chama"), "Y2hhbWE=");
  // These cover missing padding, a foreign character, padding in the middle, a leading blank, a
  // trailing newline and too much padding. Nothing is trimmed or repaired, and both decoders leave
  // an empty string.
  for (const char* bad :
       {"Y2hhbWE", "Y2h*bWE=", "Y2=hbWE=", " Y2hhbWE=", "Y2hhbWE=\n", "Y===", "===="}) {
    std::string bytes = "left";
    EXPECT_FALSE(Base64Decode(bad, bytes)) << bad;
    EXPECT_EQ(bytes, "");
    std::string inPlace = bad;
    EXPECT_FALSE(Base64DecodeInPlace(inPlace)) << bad;
    EXPECT_EQ(inPlace, "");
  }
}

TEST(BackupCrypto, RandomBytesDifferEachCall) {
  EXPECT_EQ(RandomBytes(0), "");
  EXPECT_EQ(RandomBytes(40).size(), 40u);
  EXPECT_NE(RandomBytes(16), RandomBytes(16));
}

TEST(BackupCrypto, KeyDerivationIsTheChainedDigest) {
  const std::string salt = Counting(16);
  for (const std::string passphrase : {"", "chama2025"}) {
    // One digest over label, passphrase and salt is followed by 4,096 more that mix passphrase and
    // salt in again, 4,097 in total. An empty passphrase takes the same path.
    std::string key = Sha256Bytes(std::string(kEncryptionLabel) + passphrase + salt);
    for (int i = 0; i < 4096; ++i) key = Sha256Bytes(key + passphrase + salt);
    const TBackupKeys keys = DeriveBackupKeys(passphrase, salt);
    EXPECT_EQ(keys.encryption, key) << "passphrase '" << passphrase << "'";
    // The MAC key comes from the finished encryption key under a label of its own, so the
    // passphrase enters it only through that key.
    EXPECT_EQ(keys.mac, Sha256Bytes(std::string(kMacLabel) + key + salt));
    EXPECT_EQ(keys.mac.size(), 32u);
  }
  EXPECT_NE(DeriveBackupKeys("chama2025", salt).encryption,
            DeriveBackupKeys("chama2026", salt).encryption);
}

TEST(BackupCrypto, KeystreamKeepsLengthAndUndoesItself) {
  const std::string key = Counting(32, 1);
  const std::string iv = Counting(16, 100);
  for (size_t size : {0, 1, 32, 33, 64}) {
    const std::string data = Counting(size, 7);
    const std::string once = KeystreamXor(key, iv, data);
    EXPECT_EQ(once.size(), size);
    EXPECT_EQ(KeystreamXor(key, iv, once), data) << size;
  }
  // Byte 32 is the first byte of block 1: SHA-256(E ‖ V ‖ 00 00 00 00 00 00 00 01).
  const std::string data(33, '\0');
  // XOR with zero bytes leaves the keystream itself, so the output can be compared with the digest
  // directly. The block number is eight bytes, highest first.
  const std::string block1 = Sha256Bytes(key + iv + std::string("\0\0\0\0\0\0\0\1", 8));
  EXPECT_EQ(KeystreamXor(key, iv, data)[32], block1[0]);
}

// A large archive's keystream is made by two threads: every block, on either side of the split
// and the short last one, is still SHA-256(E ‖ V ‖ its number).
TEST(BackupCrypto, LargeKeystreamMatchesEveryBlockNumber) {
  const std::string key = Counting(32, 5);
  const std::string iv = Counting(16, 60);
  // 3 MiB hold 98,304 full blocks, and the extra one is cut to 5 bytes, so the text is 3,145,733
  // bytes long.
  const uint64_t blocks = (3u << 20) / 32 + 1;
  const std::string stream = KeystreamXor(key, iv, std::string((blocks - 1) * 32 + 5, '\0'));
  // The samples are the first block, 49,151 to 49,153 around the middle, and the short last one,
  // number 98,304.
  for (uint64_t number : {uint64_t{0}, blocks / 2 - 1, blocks / 2, blocks / 2 + 1, blocks - 1}) {
    std::string counter(8, '\0');
    // The highest byte goes first: 49,152 is 0xC000, so byte 6 becomes 0xC0 and the others stay 0.
    for (int i = 0; i < 8; ++i) counter[i] = static_cast<char>(number >> (8 * (7 - i)) & 0xff);
    const std::string expected = Sha256Bytes(key + iv + counter);
    const size_t length = number == blocks - 1 ? 5 : 32;
    EXPECT_EQ(stream.substr(number * 32, length), expected.substr(0, length)) << number;
  }
}

TEST(BackupCrypto, OneFlippedBitChangesTheMac) {
  const std::string mac = Counting(32, 3), salt = Counting(16, 40), iv = Counting(16, 80);
  const std::string ciphertext = Counting(45, 120);
  const std::string base = ArchiveMac(mac, salt, iv, ciphertext);
  EXPECT_EQ(base.size(), 64u);
  for (int field = 0; field < 3; ++field) {
    for (size_t byte : {size_t{0}, size_t{15}}) {
      std::string s = salt, v = iv, c = ciphertext;
      // The copies are made anew on each pass, so exactly one bit of one field differs from the
      // base. Byte 15 is the last of the salt and of the IV, which shows that they are covered to
      // their end.
      std::string& target = field == 0 ? s : field == 1 ? v : c;
      target[byte] ^= 0x10;
      EXPECT_NE(ArchiveMac(mac, s, v, c), base) << "field " << field << " byte " << byte;
    }
  }
}

// A fixed passphrase, salt, IV and payload seal to the text kept in the golden file, and that
// text opens to the payload again.
TEST(BackupCrypto, GoldenArchiveVector) {
  const std::string passphrase = "Harambee-2025";
  const std::string salt = Counting(16, 0x00);
  const std::string iv = Counting(16, 0x10);
  const std::string payload =
      "{\"magic\":\"ORVANE_BACKUP_ARCHIVE_V1\",\"appSlug\":\"tandaro\",\"files\":[]}";
  const TBackupKeys keys = DeriveBackupKeys(passphrase, salt);
  const std::string ciphertext = KeystreamXor(keys.encryption, iv, payload);
  // The archive is put together by hand because SealArchive draws its own salt and IV, and its
  // output could not match a stored text.
  const std::string sealed = std::string(kArchiveTag) + HexEncode(salt) + "|" + HexEncode(iv) +
                             "|" + ArchiveMac(keys.mac, salt, iv, ciphertext) + "|" +
                             Base64Encode(ciphertext);
  const std::string golden = tandaro::test::ReadWholeFile(
      tandaro::test::SourceDir() + "/tests/suite/golden/backup_vector.orvbkp");
  EXPECT_EQ(sealed, golden);
  std::string plain, error;
  // Opening the stored text, not the one just built, shows that an archive already on disk can
  // still be read.
  ASSERT_TRUE(OpenArchive(golden, passphrase, plain, error)) << error;
  EXPECT_EQ(plain, payload);
}
