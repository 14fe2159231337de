// Fuzzes the money texts: FormatKES, the money pattern, FormatFixed and AmountToWords.
//
// Input: 8 raw bytes taken as a double, one byte choosing the decimals of FormatFixed (0-10),
// then text read as a statement amount (commas dropped, the import's decimal reader), whose
// value is checked too. Checked against independent readings: the pattern and FormatFixed
// against printf's "%.2f" / "%.*f" in the C locale; the words are read back into a number that
// must be within half a cent of the amount (exactly the amount when it has no cents to show),
// and every word must be one of the speller's.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "ledger/money_text.h"
#include "ledger/mpesa_csv.h"

using tandaro::fuzz::Check;

namespace {

std::string Printf(double value, int decimals) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return std::string(buf, static_cast<size_t>(n));
}

std::string Grouped(const std::string& plain) {  // "1234567.89" -> "1,234,567.89"
  const size_t dot = plain.find('.');
  const std::string whole = plain.substr(0, dot);
  std::string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(whole[i]);
  }
  return out + (dot == std::string::npos ? "" : plain.substr(dot));
}

std::string Describe(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

void CheckPattern(double v) {
  const std::string text = tandaro::money::FormatMoneyPattern(v);
  if (std::isnan(v)) return Check(text == "NaN", "pattern of NaN", text);
  if (std::isinf(v)) return Check(text == (v < 0 ? "-INF" : "INF"), "pattern of infinity", text);
  const std::string plain = Printf(std::fabs(v), 2);
  const bool zero = plain == "0.00";
  const std::string expected = (std::signbit(v) && !zero ? "-" : "") + Grouped(plain);
  Check(text == expected, "money pattern differs from printf", Describe(v) + " -> " + text);

  const std::string kes = FormatKES(v);
  const std::string body = std::string(v < 0 && !zero ? "-KES " : "KES ") + Grouped(plain);
  Check(kes == body, "FormatKES", Describe(v) + " -> " + kes);
}

void CheckFixed(double v, int decimals) {
  const std::string text = tandaro::money::FormatFixed(v, decimals);
  if (std::isnan(v))
    return Check(text == "nan", "FormatFixed of NaN", text);  // printf may say "-nan"
  Check(text == Printf(v, decimals), "FormatFixed differs from printf",
        Describe(v) + "/" + std::to_string(decimals) + " -> " + text);
}

// Reads "Kenya Shillings <words>[ and <c>/100] Only" back into shillings and cents. Shillings
// are exact up to about 1e30 (beyond that only the words are checked).
struct Words {
  bool ok = false;
  unsigned __int128 shillings = 0;
  int cents = 0;
  bool exact = true;  // false when the number was too large to hold
};

int SmallNumber(const std::string& w) {
  static const char* const kOnes[] = {"Zero",    "One",     "Two",       "Three",    "Four",
                                      "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                      "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                      "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
  static const char* const kTens[] = {"Twenty", "Thirty",  "Forty",  "Fifty",
                                      "Sixty",  "Seventy", "Eighty", "Ninety"};
  for (int i = 0; i < 20; ++i)
    if (w == kOnes[i]) return i;
  for (int i = 0; i < 8; ++i) {
    const std::string tens = kTens[i];
    if (w == tens) return 20 + 10 * i;
    if (w.rfind(tens + "-", 0) == 0) {
      const int one = SmallNumber(w.substr(tens.size() + 1));
      if (one >= 1 && one <= 9) return 20 + 10 * i + one;
    }
  }
  return -1;
}

Words ReadWords(const std::string& text) {
  Words r;
  const std::string head = "Kenya Shillings ", tail = " Only";
  if (text.rfind(head, 0) != 0 || text.size() < head.size() + tail.size() ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return r;
  std::string words = text.substr(head.size(), text.size() - head.size() - tail.size());
  const size_t andPos = words.find(" and ");
  if (andPos != std::string::npos) {
    const std::string cents = words.substr(andPos + 5);
    if (cents.size() < 5 || cents.compare(cents.size() - 4, 4, "/100") != 0) return r;
    const std::string digits = cents.substr(0, cents.size() - 4);
    if (digits.empty() || digits.size() > 2 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return r;
    r.cents = std::stoi(digits);
    words.resize(andPos);
  }
  const unsigned __int128 kLimit = static_cast<unsigned __int128>(1e30);
  unsigned __int128 total = 0, group = 0;
  std::istringstream in(words);
  std::string w;
  size_t count = 0;
  while (in >> w) {
    ++count;
    if (w == "Zero") {
      if (words != "Zero") return r;
    } else if (w == "Hundred") {
      group *= 100;
    } else if (w == "Thousand" || w == "Million" || w == "Billion") {
      const unsigned scale = w == "Thousand" ? 1000u : w == "Million" ? 1000000u : 1000000000u;
      total += group * scale;
      group = 0;
    } else if (w == "Trillion") {
      if (total + group > kLimit / 1000000000000ull) r.exact = false;
      total = (total + group) * 1000000000000ull;
      group = 0;
    } else {
      const int n = SmallNumber(w);
      if (n < 1) return r;
      group += static_cast<unsigned>(n);
    }
    if (total > kLimit) r.exact = false;
  }
  // Exactly one space between words.
  if (count == 0 || words.find("  ") != std::string::npos || words.front() == ' ' ||
      words.back() == ' ')
    return r;
  r.shillings = total + group;
  r.ok = true;
  return r;
}

void CheckWords(double v) {
  const std::string text = AmountToWords(v);
  const Words w = ReadWords(text);
  Check(w.ok, "amount in words is not well formed", Describe(v) + " -> " + text);
  if (!std::isfinite(v)) return Check(text == "Kenya Shillings Zero Only", "non-finite", text);
  const double a = std::fabs(v);
  if (!w.exact || a >= 1e30) return;
  const unsigned __int128 whole = static_cast<unsigned __int128>(a);  // truncates
  Check(w.shillings == whole || (w.shillings == whole + 1 && w.cents == 0), "shillings in words",
        Describe(v) + " -> " + text);
  // Within half a cent, allowing for the double's own spacing at this size.
  const long double spoken =
      static_cast<long double>(w.shillings) + static_cast<long double>(w.cents) / 100;
  const long double slack = 0.005L + 1e-9L + static_cast<long double>(a) * 0x1p-50L;
  Check(std::fabs(spoken - static_cast<long double>(a)) <= slack, "words are off by a cent",
        Describe(v) + " -> " + text);
}

void CheckAll(double v, int decimals) {
  CheckPattern(v);
  CheckFixed(v, decimals);
  CheckWords(v);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double v = 0;
  std::memcpy(&v, data, size < 8 ? size : 8);
  const int decimals = size > 8 ? data[8] % 11 : 2;
  CheckAll(v, decimals);
  if (size > 9) {
    std::string text;
    for (size_t i = 9; i < size; ++i)
      if (data[i] != ',') text.push_back(static_cast<char>(data[i]));
    double parsed = 0;
    if (tandaro::ledger::ParseDecimal(text, parsed)) CheckAll(parsed, decimals);
  }
  return 0;
}
