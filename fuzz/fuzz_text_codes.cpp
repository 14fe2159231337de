// Fuzzes the small text codes the framework's outgoing requests and update checks rest on: the
// phone form SMS numbers are sent in, percent-encoding, secret masks and version comparison.
//
// Input: the whole input is the phone, the text to encode and the secret; its first three lines
// are also three version names a, b and c.
//
// Checked: a phone comes out as "" exactly when it holds no digit, else as "+" and digits only:
// its own digits, or "254" and the last nine for a local Kenyan form; normalising it again
// changes nothing. Percent-encoding leaves only unreserved characters and "%XX" with upper-case
// digits, and decodes back to the input. A mask is "", "********" or "..." and at most the last
// four characters of the trimmed secret. Version comparison answers -1, 0 or 1, is 0 for a
// version against itself (trimmed, or with a "v" in front), antisymmetric and transitive.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_util.h"
#include "fuzz/fuzz_support.h"
#include "suite/core/helpers.h"
#include "suite/updates/versions.h"

using tandaro::fuzz::Check;
using tandaro::suite::updates::CompareVersions;

namespace {

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

int UpperHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void CheckMsisdn(const std::string& input) {
  const std::string msisdn = tandaro::suite::NormalizeMsisdn(input);
  const std::string digits = tandaro::suite::DigitsOnly(input);
  Check(msisdn.empty() == digits.empty(), "empty exactly when there is no digit", input);
  if (msisdn.empty()) return;
  const std::string rest = msisdn.substr(1);
  Check(msisdn[0] == '+' && tandaro::suite::DigitsOnly(rest) == rest,
        "not \"+\" and digits only", msisdn);
  const bool local = (digits.size() == 10 && digits[0] == '0') ||
                     (digits.size() == 9 && (digits[0] == '7' || digits[0] == '1'));
  if (local) {
    Check(rest == "254" + digits.substr(digits.size() - 9), "local number not in +254 form",
          input);
  } else {
    Check(rest == digits, "digits changed", input);
  }
  Check(tandaro::suite::NormalizeMsisdn(msisdn) == msisdn, "normalising again changes it",
        msisdn);
}

void CheckUrlEncode(const std::string& input) {
  const std::string encoded = tandaro::suite::UrlEncode(input);
  std::string decoded;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (IsUnreserved(encoded[i])) {
      decoded += encoded[i];
      continue;
    }
    Check(encoded[i] == '%' && i + 2 < encoded.size() && UpperHexValue(encoded[i + 1]) >= 0 &&
              UpperHexValue(encoded[i + 2]) >= 0,
          "a character that is neither unreserved nor %XX", encoded);
    decoded += static_cast<char>(UpperHexValue(encoded[i + 1]) * 16 +
                                 UpperHexValue(encoded[i + 2]));
    i += 2;
  }
  Check(decoded == input, "does not decode back to the input", encoded);
}

void CheckMask(const std::string& input) {
  const std::string mask = tandaro::suite::MaskSecret(input);
  const std::string trimmed = tandaro::text::Trim(input);
  if (trimmed.empty()) {
    Check(mask.empty(), "a blank secret has a mask", mask);
  } else if (tandaro::fuzz::Chars(trimmed) <= 8) {
    Check(mask == "********", "a short secret is not fully masked", mask);
  } else {
    const std::string tail = mask.substr(std::min<size_t>(3, mask.size()));
    Check(mask.rfind("...", 0) == 0 && tandaro::fuzz::Chars(tail) == 4 &&
              trimmed.size() >= tail.size() &&
              trimmed.compare(trimmed.size() - tail.size(), tail.size(), tail) == 0,
          "the mask shows more than the last four characters", mask);
  }
}

std::vector<std::string> FirstLines(const std::string& input, size_t count) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (lines.size() < count) {
    const size_t end = input.find('\n', start);
    lines.push_back(input.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  lines.resize(count);
  return lines;
}

void CheckVersions(const std::string& input) {
  const std::vector<std::string> v = FirstLines(input, 3);
  for (const std::string& a : v) {
    Check(CompareVersions(a, a) == 0, "a version differs from itself", a);
    Check(CompareVersions(" " + a + "\t", a) == 0, "blanks around a version change it", a);
    const std::string trimmed = tandaro::text::Trim(a);
    if (trimmed.empty() || (trimmed[0] != 'v' && trimmed[0] != 'V'))
      Check(CompareVersions("v" + trimmed, a) == 0, "a leading \"v\" changes a version", a);
    for (const std::string& b : v) {
      const int ab = CompareVersions(a, b);
      Check(ab >= -1 && ab <= 1, "a result other than -1, 0 or 1", a + " | " + b);
      Check(ab == -CompareVersions(b, a), "not antisymmetric", a + " | " + b);
      for (const std::string& c : v) {
        if (ab <= 0 && CompareVersions(b, c) <= 0)
          Check(CompareVersions(a, c) <= 0, "not transitive", a + " | " + b + " | " + c);
        if (ab == 0 && CompareVersions(b, c) == 0)
          Check(CompareVersions(a, c) == 0, "sameness not transitive", a + " | " + b + " | " + c);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckMsisdn(input);
  CheckUrlEncode(input);
  CheckMask(input);
  CheckVersions(input);
  return 0;
}
