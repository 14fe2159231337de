/*
 * Checks how amounts become text, in figures and in words, with tables of an amount beside its
 * expected text. FormatKES and FormatMoneyPattern are run on the same amounts and must show the
 * same digits, with and without the currency. SpellBelowThousand is tested alone, and
 * AmountToWords on whole amounts, cents and values no money can have. The last test checks only
 * the shape of the words, for amounts too large to spell out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ledger/money_text.h"

namespace {

TEST(MoneyText, FormatKesAndPattern) {
  struct Case {
    double amount;
    const char* kes;
    const char* pattern;
  };
  // The sign is decided after rounding: -0.004 rounds to zero and loses its minus, while -0.006
  // becomes -0.01. Rounding can also carry into a new group, as 999.995 does when it becomes
  // 1,000.00. NaN has no sign, but an infinity keeps its own.
  const Case cases[] = {
      {0, "KES 0.00", "0.00"},
      {-0.0, "KES 0.00", "0.00"},
      {-0.004, "KES 0.00", "0.00"},
      {-0.006, "-KES 0.01", "-0.01"},
      // the double nearest -0.005 lies just beyond the half cent, so it shows as a cent: the
      // sign goes before "KES", never between "KES" and the digits
      {-0.005, "-KES 0.01", "-0.01"},
      {1234567.891, "KES 1,234,567.89", "1,234,567.89"},
      {1250, "KES 1,250.00", "1,250.00"},
      {-300, "-KES 300.00", "-300.00"},
      {999.995, "KES 1,000.00", "1,000.00"},  // the double lies just above the half cent
      {0.125, "KES 0.12", "0.12"},            // exact half cent: to the even cent
      {0.375, "KES 0.38", "0.38"},
      {100, "KES 100.00", "100.00"},
      {1000000, "KES 1,000,000.00", "1,000,000.00"},
      {1e21, "KES 1,000,000,000,000,000,000,000.00", "1,000,000,000,000,000,000,000.00"},
      {std::nan(""), "KES NaN", "NaN"},
      {std::numeric_limits<double>::infinity(), "KES INF", "INF"},
      {-std::numeric_limits<double>::infinity(), "-KES INF", "-INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(FormatKES(c.amount), c.kes);
    EXPECT_EQ(tandaro::money::FormatMoneyPattern(c.amount), c.pattern);
  }
}

// Zero gives no words, so that an empty group of three digits adds nothing to a longer amount.
// Values outside 0 to 999 give none either.
TEST(MoneyText, SpellBelowThousand) {
  EXPECT_EQ(SpellBelowThousand(0), "");
  EXPECT_EQ(SpellBelowThousand(7), "Seven");
  EXPECT_EQ(SpellBelowThousand(19), "Nineteen");
  EXPECT_EQ(SpellBelowThousand(40), "Forty");
  EXPECT_EQ(SpellBelowThousand(105), "One Hundred Five");
  EXPECT_EQ(SpellBelowThousand(221), "Two Hundred Twenty-One");
  EXPECT_EQ(SpellBelowThousand(999), "Nine Hundred Ninety-Nine");
  EXPECT_EQ(SpellBelowThousand(1000), "");
  EXPECT_EQ(SpellBelowThousand(-5), "");
}

TEST(MoneyText, AmountToWords) {
  struct Case {
    double amount;
    const char* words;
  };
  // The amount is rounded to cents before it is split, so 19.999 reads Twenty and not Nineteen and
  // 100/100. Cents are not padded: 0.05 gives 5/100. A minus is dropped, and amounts that are not
  // finite read as zero. Trillion is the largest name, so above it the count of trillions is
  // spelled out in turn: 1e15 is One Thousand Trillion.
  const Case cases[] = {
      {0, "Kenya Shillings Zero Only"},
      {0.75, "Kenya Shillings Zero and 75/100 Only"},
      {0.05, "Kenya Shillings Zero and 5/100 Only"},
      {1005, "Kenya Shillings One Thousand Five Only"},
      {100000, "Kenya Shillings One Hundred Thousand Only"},
      {1250000.5, "Kenya Shillings One Million Two Hundred Fifty Thousand and 50/100 Only"},
      {2000021, "Kenya Shillings Two Million Twenty-One Only"},
      {-300, "Kenya Shillings Three Hundred Only"},
      {19.999, "Kenya Shillings Twenty Only"},
      {2999.9999999996, "Kenya Shillings Three Thousand Only"},
      {10.125, "Kenya Shillings Ten and 12/100 Only"},
      {10.375, "Kenya Shillings Ten and 38/100 Only"},
      {999999999, "Kenya Shillings Nine Hundred Ninety-Nine Million Nine Hundred Ninety-Nine "
                  "Thousand Nine Hundred Ninety-Nine Only"},
      {1000000000, "Kenya Shillings One Billion Only"},
      {2500000001.25, "Kenya Shillings Two Billion Five Hundred Million One and 25/100 Only"},
      {1234567890123, "Kenya Shillings One Trillion Two Hundred Thirty-Four Billion Five Hundred "
                      "Sixty-Seven Million Eight Hundred Ninety Thousand One Hundred Twenty-Three "
                      "Only"},
      {1e15, "Kenya Shillings One Thousand Trillion Only"},
      {1e19, "Kenya Shillings Ten Million Trillion Only"},  // beyond a 64-bit integer
      {-0.0, "Kenya Shillings Zero Only"},
      {std::nan(""), "Kenya Shillings Zero Only"},
      {std::numeric_limits<double>::infinity(), "Kenya Shillings Zero Only"},
      {-std::numeric_limits<double>::infinity(), "Kenya Shillings Zero Only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(AmountToWords(c.amount), c.words);
  }
}

TEST(MoneyText, HugeAmountsStayWellFormed) {
  // The first two values are 2 to the power 63 and 64, just past what signed and unsigned 64-bit
  // integers hold.
  for (double a : {9.2233720368547758e18, 1.8446744073709552e19, 1e300,
                   std::numeric_limits<double>::max()}) {
    const std::string w = AmountToWords(a);
    EXPECT_EQ(w.rfind("Kenya Shillings ", 0), 0u) << w;
    EXPECT_EQ(w.substr(w.size() - 5), " Only");
    // A double space would betray a group of zeros that was joined in as an empty word.
    EXPECT_EQ(w.find("  "), std::string::npos);
  }
}

}  // namespace
