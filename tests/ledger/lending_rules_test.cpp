// The lending rules and flat interest, without a database.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ledger/lending_rules.h"

namespace tandaro::test {
namespace {

using namespace tandaro::ledger;

// Both ends of the range are accepted: 0.01 is the smallest lendable amount and 1e12 the largest.
// NAN and HUGE_VAL (infinity) must be refused as well, since a NAN fails an ordinary comparison
// and could slip past a check written the other way round.
TEST(LendingRules, LendablePrincipal) {
  const std::pair<double, bool> cases[] = {
      {0.01, true},     {0.009, false}, {0, false},         {-100, false},
      {NAN, false},     {1e12, true},   {1.000001e12, false}, {HUGE_VAL, false},
  };
  for (const auto& [principal, want] : cases)
    EXPECT_EQ(IsLendablePrincipal(principal), want) << principal;
}

// An id that is not eligible comes back as 0, in the position it was given. A dropped first
// guarantor is not replaced by the second: for borrower 7, (7, 4) gives (0, 4) and not (4, 0).
// That matters because CheckLending refuses a loan above own shares when only the second guarantor
// is present.
TEST(LendingRules, EligibleGuarantors) {
  struct Case {
    int64_t g1, g2;
    int64_t wantFirst, wantSecond;
  };
  const int64_t borrower = 7;
  const Case cases[] = {
      {0, 0, 0, 0},  {3, 4, 3, 4},  {3, 3, 3, 0},   // the same member counts once
      {7, 4, 0, 4},                                 // the borrower cannot guarantee
      {3, 7, 3, 0},  {-1, 4, 0, 4}, {7, 7, 0, 0},
  };
  for (const Case& c : cases) {
    const GuarantorIds ids = EligibleGuarantors(borrower, c.g1, c.g2);
    EXPECT_EQ(ids.first, c.wantFirst) << c.g1 << "," << c.g2;
    EXPECT_EQ(ids.second, c.wantSecond) << c.g1 << "," << c.g2;
  }
}

// A borrower with 20,000 in shares under a 3x multiplier may borrow up to 60,000; beyond
// 20,000 the loan needs a guarantor whose shares cover the rest.
TEST(LendingRules, RulesInOrder) {
  LoanRequest base;
  base.borrowerName = "Wanjiku Kamau";
  base.borrowerNo = "CHM001";
  base.borrowerShares = 20000;
  base.multiplier = 3;
  // Three times 20,000 is 60,000, and the request is two cents above it because one cent over the
  // limit is still accepted.
  const std::string limitMsg =
      "LOAN LIMIT EXCEEDED: Wanjiku Kamau has KES 20,000.00 in shares; maximum 3.0x loan "
      "allowed is KES 60,000.00 (requested KES 60,000.02).";
  const std::string guarantorMsg =
      "GUARANTOR REQUIRED: Loan of KES 30,000.00 exceeds Wanjiku Kamau's own shares "
      "(KES 20,000.00). Select at least one fellow member as Guarantor.";
  // The combined figure is the borrower's 20,000 plus the first guarantor's 5,000.
  const std::string backingMsg =
      "INSUFFICIENT GUARANTOR SHARES: Combined shares of borrower + guarantors (KES 25,000.00) "
      "are less than requested principal (KES 30,000.00).";
  struct Case {
    const char* label;
    double activeBalance, principal;
    // Whether a first guarantor exists is passed apart from the shares, so the case with 40,000 in
    // g2Shares and false here still asks for a guarantor.
    bool firstGuarantor;
    double g1Shares, g2Shares;
    std::string msg;  // empty: the loan may be issued
  };
  // Each amount rule gives way by one cent, so the cases come in pairs around it: an old balance
  // of 0.01 passes and 0.02 is refused, 60,000.01 passes and 60,000.02 is refused. The case with a
  // balance of 5 and a principal of 1e9 breaks two rules at once, and its message shows which one
  // is reported.
  const Case cases[] = {
      {"within own shares", 0, 20000, false, 0, 0, ""},
      {"a cent over own shares is still own", 0, 20000.01, false, 0, 0, ""},
      {"a cent of old balance is no balance", 0.01, 1000, false, 0, 0, ""},
      {"unpaid earlier loan", 0.02, 100, false, 0, 0,
       "Wanjiku Kamau (CHM001) still has an active unpaid loan balance of KES 0.02. Clear "
       "existing loan before issuing a new one."},
      {"the old balance is checked before the limit", 5, 1e9, true, 1e9, 0,
       "Wanjiku Kamau (CHM001) still has an active unpaid loan balance of KES 5.00. Clear "
       "existing loan before issuing a new one."},
      {"limit plus a cent", 0, 60000.01, true, 40000, 0, ""},
      {"over the limit", 0, 60000.02, true, 40000, 0, limitMsg},
      {"no guarantor", 0, 30000, false, 0, 0, guarantorMsg},
      {"a second guarantor alone", 0, 30000, false, 0, 40000, guarantorMsg},
      {"not enough backing", 0, 30000, true, 5000, 0, backingMsg},
      {"two guarantors together", 0, 30000, true, 5000, 5000, ""},
      {"backing plus a cent", 0, 30000.01, true, 10000, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LoanRequest r = base;
    r.activeLoanBalance = c.activeBalance;
    r.principal = c.principal;
    r.firstGuarantor = c.firstGuarantor;
    r.guarantor1Shares = c.g1Shares;
    r.guarantor2Shares = c.g2Shares;
    std::string msg;
    // Acceptance and an empty message go together: a loan that may be issued must leave msg empty,
    // and a refusal must fill it.
    EXPECT_EQ(CheckLending(r, msg), c.msg.empty());
    EXPECT_EQ(msg, c.msg);
  }
}

// Backing is 20,000 + 35,000 + 10,000. Interest is principal × rate × months: 50,000 × 5% × 3 =
// 7,500, where compounding would give 7,881.25.
TEST(LendingRules, BackingAndFlatInterest) {
  LoanRequest r;
  r.borrowerShares = 20000;
  r.guarantor1Shares = 35000;
  r.guarantor2Shares = 10000;
  EXPECT_DOUBLE_EQ(CombinedBacking(r), 65000);
  EXPECT_DOUBLE_EQ(FlatInterest(50000, 5, 3), 7500);   // not compounded
  EXPECT_DOUBLE_EQ(FlatInterest(0.01, 5, 1), 0.0005);  // not rounded to the cent
  EXPECT_DOUBLE_EQ(FlatInterest(1000, 0, 12), 0);
}

}  // namespace
}  // namespace tandaro::test
