// The split of a payment over shares, welfare, the active loan and fines, without a database.
#include <gtest/gtest.h>

#include <cmath>

#include "ledger/receipt_split.h"

namespace tandaro::test {
namespace {

using namespace tandaro::ledger;

TEST(ReceiptSplit, Receivable) {
  struct Case {
    ReceiptParts parts;
    bool want;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, false},
      {{0, 0, 0, 0.009}, false},  // under a cent
      {{0, 0, 0, 0.01}, true},
      {{0.005, 0.005, 0, 0}, true},  // the parts together make a cent
      {{-5, -1, -100, 10}, true},    // negative parts count as nothing, the rest stands
      {{-5, -1, -100, -2}, false},
      {{NAN, 0, 0, 0}, false},
      {{NAN, 10, 0, 0}, true},  // a NaN part counts as nothing
      {{HUGE_VAL, 0, 0, 0}, false},
      {{1e12, 0, 0, 0}, true},  // the largest amount one entry may carry
      {{1e12, 0, 0, 0.01}, false},
  };
  for (const Case& c : cases) {
    const ReceiptParts& p = c.parts;
    EXPECT_EQ(IsReceivable(p), c.want)
        << p.shares << " " << p.welfare << " " << p.loanRepay << " " << p.fines;
  }
}

// Worked figures: a loan of 50,000 at 5 % a month for 3 months carries 7,500 interest, so
// 57,500 is repayable and 7,500 / 57,500 of every shilling applied is interest.
TEST(ReceiptSplit, LoanRepaymentTable) {
  const ActiveLoan none;
  const ActiveLoan fresh{true, 57500, 7500, 0, 57500};
  const ActiveLoan nearlyPaid{true, 57500, 7500, 57400, 100};
  const ActiveLoan interestFree{true, 100, 0, 0, 100};
  struct Case {
    const char* label;
    ReceiptParts parts;
    ActiveLoan loan;
    double shares, applied, interest, balanceAfter, repaidAfter;
    bool moves, cleared;
  };
  const Case cases[] = {
      {"part of the loan", {1000, 0, 11500, 0}, fresh, 1000, 11500, 1500, 46000, 11500, true,
       false},
      {"no loan: the repayment goes to shares", {0, 0, 500, 0}, none, 500, 0, 0, 0, 0, false,
       true},
      {"more than the balance: the rest to shares", {0, 0, 600, 0}, nearlyPaid, 500, 100,
       100.0 * 7500 / 57500, 0, 57500, true, true},
      {"a hair under a cent above the balance is applied whole", {0, 0, 100.005, 0},
       interestFree, 0, 100.005, 0, 0, 100.005, true, true},
      {"a cent above the balance goes to shares", {0, 0, 100.02, 0}, interestFree, 0.02, 100,
       0, 0, 100, true, true},
      {"a cent left stays owing", {0, 0, 99.99, 0}, interestFree, 0, 99.99, 0, 0.01, 99.99, true,
       false},
      {"less than a cent left is written off", {0, 0, 99.995, 0}, interestFree, 0, 99.995, 0, 0,
       99.995, true, true},
      {"under a cent is neither applied nor moved to shares", {10, 0, 0.009, 0}, interestFree, 10,
       0, 0, 100, 0, false, false},
      {"no repayment leaves the balance", {10, 0, 0, 0}, nearlyPaid, 10, 0, 0, 100, 57400, false,
       false},
      {"a NaN repayment counts as nothing", {10, 0, NAN, 0}, fresh, 10, 0, 0, 57500, 0, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ReceiptSplit s = SplitReceipt(c.parts, c.loan);
    EXPECT_NEAR(s.shares, c.shares, 1e-9);
    EXPECT_NEAR(s.loanApplied, c.applied, 1e-9);
    EXPECT_NEAR(s.interestPortion, c.interest, 1e-9);
    EXPECT_NEAR(s.loanBalanceAfter, c.balanceAfter, 1e-9);
    EXPECT_NEAR(s.loanRepaidAfter, c.repaidAfter, 1e-9);
    EXPECT_EQ(s.loanMoves, c.moves);
    EXPECT_EQ(s.loanCleared, c.cleared);
  }
}

TEST(ReceiptSplit, WelfareFinesAndTotalPassThrough) {
  const ActiveLoan loan{true, 1000, 100, 0, 1000};
  const ReceiptSplit s = SplitReceipt({100, 50, 2000, 25}, loan);
  EXPECT_DOUBLE_EQ(s.welfare, 50);
  EXPECT_DOUBLE_EQ(s.fines, 25);
  EXPECT_DOUBLE_EQ(s.shares, 1100);  // 100 paid as shares and 1,000 beyond the loan
  EXPECT_DOUBLE_EQ(s.loanApplied, 1000);
  EXPECT_DOUBLE_EQ(s.interestPortion, 100);
  EXPECT_DOUBLE_EQ(s.total, 2175);  // as paid: the overpayment is not counted twice

  const ReceiptSplit negative = SplitReceipt({-100, -50, 0, -25}, loan);
  EXPECT_EQ(negative.welfare, 0);
  EXPECT_EQ(negative.fines, 0);
  EXPECT_EQ(negative.shares, 0);
  EXPECT_EQ(negative.total, 0);
}

TEST(ReceiptSplit, LoanWithoutTotalRecognisesNoInterest) {
  // A stored loan whose total repayable is not above a cent cannot give a proportion.
  const ActiveLoan odd{true, 0, 5, 0, 50};
  const ReceiptSplit s = SplitReceipt({0, 0, 20, 0}, odd);
  EXPECT_DOUBLE_EQ(s.loanApplied, 20);
  EXPECT_EQ(s.interestPortion, 0);
  EXPECT_DOUBLE_EQ(s.loanBalanceAfter, 30);
}

}  // namespace
}  // namespace tandaro::test
