#include "ledger/money_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

const char* const kOnes[20] = {"",        "One",     "Two",       "Three",    "Four",
                               "Five",    "Six",     "Seven",     "Eight",    "Nine",
                               "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                               "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char* const kTens[10] = {"",      "",      "Twenty",  "Thirty", "Forty",
                               "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// Groups an unsigned run of decimal digits in threes with ",".
std::string GroupThousands(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  size_t lead = digits.size() % 3;
  if (lead == 0) lead = 3;
  out.append(digits, 0, lead);
  for (size_t i = lead; i < digits.size(); i += 3) {
    out.push_back(',');
    out.append(digits, i, 3);
  }
  return out;
}

// Exact integer digits of a non-negative, integral double (any size).
std::string IntegralDigits(double v) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
  return std::string(buf, res.ptr);
}

// Words for a whole-shilling count given as decimal digits (no leading zeros, not "0").
// Groups: trillions (recursively spelled when above 999), billions, millions, thousands, units.
std::string WordsForDigits(const std::string& digits) {
  std::string words;
  auto append = [&words](const std::string& part) {
    if (part.empty()) return;
    if (!words.empty()) words.push_back(' ');
    words += part;
  };
  if (digits.size() > 12) {
    std::string high = digits.substr(0, digits.size() - 12);
    size_t nz = high.find_first_not_of('0');
    if (nz != std::string::npos) append(WordsForDigits(high.substr(nz)) + " Trillion");
  }
  std::string low = digits.size() > 12 ? digits.substr(digits.size() - 12) : digits;
  // low has at most 12 digits: fits comfortably in int64.
  int64_t n = 0;
  for (char c : low) n = n * 10 + (c - '0');
  static const char* const kScale[4] = {" Billion", " Million", " Thousand", ""};
  static const int64_t kDiv[4] = {1000000000LL, 1000000LL, 1000LL, 1LL};
  for (int i = 0; i < 4; ++i) {
    int64_t group = (n / kDiv[i]) % 1000;
    if (group > 0) append(SpellBelowThousand(group) + kScale[i]);
  }
  return words;
}

}  // namespace

namespace tandaro::money {

std::string FormatMoneyPattern(double amount) {
  if (std::isnan(amount)) return "NaN";
  if (std::isinf(amount)) return amount < 0 ? "-INF" : "INF";
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(amount), std::chars_format::fixed, 2);
  std::string text(buf, res.ptr);  // "1234.50"
  size_t dot = text.find('.');
  std::string out = GroupThousands(text.substr(0, dot)) + text.substr(dot);
  bool zero = text.find_first_not_of("0.") == std::string::npos;
  if (std::signbit(amount) && !zero) out.insert(out.begin(), '-');
  return out;
}

std::string FormatFixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

}  // namespace tandaro::money

std::string FormatKES(double amount) {
  // The sign follows the rounded text: an amount that shows as zero cents takes none, and -0.005
  // (whose double lies just beyond the half cent and shows as 0.01) takes it before "KES".
  const std::string text = tandaro::money::FormatMoneyPattern(std::fabs(amount));
  return (amount < 0 && text != "0.00" ? "-KES " : "KES ") + text;
}

std::string SpellBelowThousand(int64_t n) {
  if (n <= 0 || n > 999) return std::string();
  std::string out;
  if (n >= 100) {
    out = std::string(kOnes[n / 100]) + " Hundred";
    n %= 100;
    if (n > 0) out.push_back(' ');
  }
  if (n >= 20) {
    out += kTens[n / 10];
    if (n % 10 > 0) {
      out.push_back('-');
      out += kOnes[n % 10];
    }
  } else if (n > 0) {
    out += kOnes[n];
  }
  return out;
}

std::string AmountToWords(double amount) {
  double a = std::fabs(amount);
  if (!std::isfinite(a)) a = 0.0;  // NaN and infinities: "Zero"
  std::string digits;
  int64_t cents = 0;
  if (a < 9223372036854775808.0) {  // 2^63: plain 64-bit integer arithmetic applies
    int64_t shillings = static_cast<int64_t>(std::trunc(a));
    double frac = a - std::trunc(a);
    cents = static_cast<int64_t>(std::nearbyint(frac * 100.0));  // ties to even (default mode)
    if (cents >= 100) {
      cents = 0;
      if (shillings < INT64_MAX) {
        ++shillings;
      } else {
        digits = "9223372036854775808";
      }
    }
    if (digits.empty() && shillings > 0) digits = std::to_string(shillings);
  } else {
    digits = IntegralDigits(a);  // integral at this size: no cents
  }
  std::string words = digits.empty() ? std::string("Zero") : WordsForDigits(digits);
  if (cents > 0) return "Kenya Shillings " + words + " and " + std::to_string(cents) + "/100 Only";
  return "Kenya Shillings " + words + " Only";
}
