// Fuzzes the two normalisations that make phone and member numbers comparable (the M-Pesa
// matching relies on them): the whole input is the text given to each.
//
// Checked: a phone comes out as digits only, in the Kenyan international form when the input
// held a local number, and normalising it again changes nothing; a member number holds no "#",
// no space and no lower-case ASCII letter, and every byte it keeps came from the input, in order.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ledger/udb.h"

using tandaro::fuzz::Check;

namespace {

bool IsSubsequence(const std::string& part, const std::string& whole) {
  size_t i = 0;
  for (char c : whole)
    if (i < part.size() && part[i] == c) ++i;
  return i == part.size();
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void CheckPhone(const std::string& input) {
  const std::string phone = TChamaDB::NormalizePhone(input);
  std::string digits;
  for (char c : input)
    if (c >= '0' && c <= '9') digits.push_back(c);
  Check(phone.find_first_not_of("0123456789") == std::string::npos, "phone keeps a non-digit",
        phone);
  const bool local = (digits.size() == 10 && digits[0] == '0') ||
                     (digits.size() == 9 && (digits[0] == '1' || digits[0] == '7'));
  if (local) {
    Check(phone.size() == 12 && phone.rfind("254", 0) == 0 &&
              phone.substr(3) == digits.substr(digits.size() - 9),
          "local number not in international form", input);
  } else {
    Check(phone == digits, "digits changed", input);
  }
  Check(TChamaDB::NormalizePhone(phone) == phone, "phone normalisation is not stable", phone);
}

void CheckMemberNo(const std::string& input) {
  const std::string mno = TChamaDB::NormalizeMemberNo(input);
  Check(mno.find_first_of("# abcdefghijklmnopqrstuvwxyz") == std::string::npos,
        "member number keeps '#', a space or a lower-case letter", mno);
  Check(IsSubsequence(mno, UpperAscii(input)), "member number invents bytes", input);
  if (!mno.empty() && static_cast<unsigned char>(mno.front()) > 32 &&
      static_cast<unsigned char>(mno.back()) > 32)
    Check(TChamaDB::NormalizeMemberNo(mno) == mno, "member number normalisation is not stable",
          mno);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckPhone(input);
  CheckMemberNo(input);
  return 0;
}
