// The framework's shared text and digest routines, each as a table of cases with the edge cases
// that matter to its callers (masks that never show more than the tail, phone numbers that come
// in every local form, bytes that must be encoded one by one).
#include <gtest/gtest.h>

#include <string>

#include "suite/core/helpers.h"
#include "tests/support/temp_dir.h"

using namespace tandaro::suite;

TEST(Helpers, Sha256HexOfTextAndFile) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Bytes, not C strings: an embedded zero is hashed too.
  EXPECT_NE(Sha256Hex(std::string("a\0b", 3)), Sha256Hex("a"));

  tandaro::test::TempDir dir;
  // Larger than one read so the pieces are joined in order.
  std::string big(200 * 1024, 'x');
  big[123456] = 'y';
  tandaro::test::WriteWholeFile(dir.File("big.bin"), big);
  EXPECT_EQ(FileSha256Hex(dir.File("big.bin")), Sha256Hex(big));
  EXPECT_EQ(FileSha256Hex(dir.File("missing.bin")), "");
  EXPECT_EQ(FileSha256Hex(dir.path()), "");  // a folder is not a file
}

TEST(Helpers, MaskSecretShowsAtMostTheLastFourCharacters) {
  const struct {
    const char* secret;
    const char* mask;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"abcd", "********"},
      {"12345678", "********"},         // 8 characters: nothing of it shown
      {"123456789", "...6789"},         // 9 characters: the last 4
      {"  sk_live_ABCDEFGH  ", "...EFGH"},  // trimmed first
      {"pässwörd", "********"},         // 8 characters in 10 bytes
      {"secret-kéy€", "...kéy€"},       // the tail is whole characters
  };
  for (const auto& c : cases) EXPECT_EQ(MaskSecret(c.secret), c.mask) << c.secret;
}

TEST(Helpers, UrlEncodeEncodesEveryByteButTheUnreservedOnes) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"ü", "%C3%BC"},
      {"a+b&c=d/e?f#g%h", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25h"},
      {"\n", "%0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text;
}

TEST(Helpers, XmlEscapeAndDigitsOnly) {
  EXPECT_EQ(XmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  EXPECT_EQ(XmlEscape("&amp;"), "&amp;amp;");  // already escaped text is escaped again
  EXPECT_EQ(DigitsOnly("+254 (712) 345-678"), "254712345678");
  EXPECT_EQ(DigitsOnly("no digits"), "");
}

TEST(Helpers, NormalizeMsisdnWorksOnTheDigitsAlone) {
  const struct {
    const char* phone;
    const char* msisdn;
  } cases[] = {
      {"0712 345 678", "+254712345678"},   // local, with blanks
      {"254712345678", "+254712345678"},   // with the country code
      {"+254-712-345678", "+254712345678"},
      {"712345678", "+254712345678"},      // nine digits starting 7
      {"110345678", "+254110345678"},      // nine digits starting 1
      {"0110345678", "+254110345678"},
      {"+44 20 7946 0958", "+442079460958"},  // foreign: its digits behind a "+"
      {"812345678", "+812345678"},         // nine digits not starting 7 or 1
      {"25471234567", "+25471234567"},     // 254 but eleven digits
      {"phone", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeMsisdn(c.phone), c.msisdn) << c.phone;
}
