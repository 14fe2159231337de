#include "ledger/input_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/text_util.h"
#include "ledger/amount_limit.h"
#include "ledger/money_tolerance.h"
#include "platform/clock.h"

namespace tandaro::ledger {
namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '-' || c == '(' || c == ')' || c == '.';
}

// 2547XXXXXXXX or 2541XXXXXXXX.
bool IsKenyanMobile(const std::string& digits) {
  return digits.size() == 12 && digits.compare(0, 3, "254") == 0 &&
         (digits[3] == '7' || digits[3] == '1');
}

}  // namespace

bool ReadPhone(const std::string& typed, std::string& stored, std::string& msg) {
  stored.clear();
  msg.clear();
  const std::string t = tandaro::text::Trim(typed);
  if (t.empty()) return true;
  std::string digits;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (!IsSeparator(c) && !(c == '+' && i == 0)) {
      // The number is quoted back as typed, cut short when it is long.
      const std::string shown = t.size() > 40 ? t.substr(0, 40) + "\xE2\x80\xA6" : t;
      msg = "A phone number has figures only: \xE2\x80\x9C" + shown +
            "\xE2\x80\x9D has other characters in it.";
      return false;
    }
  }
  const bool plus = t[0] == '+';
  if (plus || digits.compare(0, 2, "00") == 0) {
    const std::string international = plus ? digits : digits.substr(2);
    if (international.compare(0, 3, "254") == 0) {
      if (!IsKenyanMobile(international)) {
        msg = "Not a Kenyan mobile number: after +254 come 9 figures starting with 7 or 1.";
        return false;
      }
    } else if (international.size() < 7 || international.size() > 15) {
      msg = "Not a phone number: an international number has 7 to 15 figures after the +.";
      return false;
    }
    stored = international;
    return true;
  }
  if (digits.size() == 10 && digits[0] == '0' && (digits[1] == '7' || digits[1] == '1')) {
    stored = "254" + digits.substr(1);
    return true;
  }
  if (IsKenyanMobile(digits)) {
    stored = digits;
    return true;
  }
  msg = "A Kenyan mobile number has 10 figures, 07XX XXX XXX or 01XX XXX XXX (or +254 and 9 "
        "figures); this one has " +
        std::to_string(digits.size()) + ".";
  return false;
}

bool HasWholeCents(double amount) {
  const double cents = amount * 100;
  // Beyond the range of doubles a cent is no longer held: the amount rules refuse such amounts.
  if (!std::isfinite(cents)) return true;
  // A decimal with two places read into a double lies within a few units in the last place of
  // its cents; anything further off has a third decimal.
  return std::abs(cents - std::round(cents)) <= std::max(1e-6, 1e-13 * std::abs(cents));
}

bool ReadCalendarDate(const std::string& typed, std::string& date) {
  date.clear();
  const std::string t = tandaro::text::Trim(typed);
  int y = 0, m = 0, d = 0;
  char rest = 0;
  // The date part alone: anything after it (a time of day) is a separate word.
  const std::string word = t.substr(0, t.find_first_of(" T"));
  if (std::sscanf(word.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &rest) != 3 &&
      std::sscanf(word.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &rest) != 3)
    return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 ||
      d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
    return false;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  date = buf;
  return true;
}

bool ReadPaymentDate(const std::string& typed, const std::string& joinedOn, std::string& date,
                     std::string& msg) {
  return ReadPastDate(typed, joinedOn, "a payment can be dated today at the latest.", date, msg);
}

bool ReadPastDate(const std::string& typed, const std::string& joinedOn, const std::string& what,
                  std::string& date, std::string& msg) {
  msg.clear();
  const std::string today = tandaro::clock::NowText("%Y-%m-%d");
  if (tandaro::text::Trim(typed).empty()) {
    date = today;
    return true;
  }
  if (!ReadCalendarDate(typed, date)) {
    msg = "Please enter the date as yyyy-mm-dd, for example " + today + ".";
    return false;
  }
  if (date > today) {
    msg = "The date " + date + " is in the future: " + what;
  } else if (!joinedOn.empty() && date < joinedOn.substr(0, 10)) {
    msg = "The date " + date + " is before the member joined on " + joinedOn.substr(0, 10) + ".";
  } else {
    return true;
  }
  date.clear();
  return false;
}

// The page takes a reason of at most this many characters; the ledger holds every caller to it.
constexpr size_t kMaxReasonChars = 200;

bool ReasonAccepted(const std::string& why, const char* needReason, std::string& msg) {
  if (why.empty()) {
    msg = needReason;
    return false;
  }
  // Characters, not bytes: the bytes that do not continue a UTF-8 character.
  const size_t chars = static_cast<size_t>(std::count_if(
      why.begin(), why.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (chars > kMaxReasonChars) {
    msg = "Please keep the reason to " + std::to_string(kMaxReasonChars) + " characters.";
    return false;
  }
  return true;
}

std::string CentsRefusal(const std::string& field) {
  return field + ": At most 2 decimal places (cents).";
}

bool AmountAccepted(double amount, std::string& msg) {
  if (!IsSomeAmount(amount) || !WithinAmountLimit(amount)) {
    msg = "Please enter an amount greater than KES 0.";
    return false;
  }
  if (!HasWholeCents(amount)) {
    msg = CentsRefusal("Amount (KES)");
    return false;
  }
  return true;
}

}  // namespace tandaro::ledger
