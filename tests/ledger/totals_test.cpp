/*
 * Checks the sums drawn from a group's members, meeting entries, loans and receipts, and the split
 * of the dividend pool into whole cents. The fixture tests fill a ledger through db() and read it
 * back with GetSummary or GetShareOutTotals, which have to agree on the distributable pool.
 * AllocateDividendCents is also tested alone, on plain lists of holdings. The last test joins the
 * two halves: share-out totals go into AllocateDividends, and the payouts are added up again and
 * compared with the pool.
 */
#include <vector>

#include "ledger/dividend_allocation.h"
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

using TotalsTest = LedgerTest;

TEST_F(TotalsTest, EmptyLedgerIsAllZero) {
  TChamaSummary s;
  // A stale value set on purpose: GetSummary has to overwrite what the caller's struct already
  // holds, not add to it or skip it when there are no rows.
  s.memberCount = 9;
  db().GetSummary(s);
  EXPECT_EQ(s.memberCount, 0);
  EXPECT_EQ(s.receiptCount, 0);
  EXPECT_EQ(s.totalSharesKES, 0);
  EXPECT_EQ(s.dividendDistributableKES, 0);
  EXPECT_EQ(s.unmatchedMpesaCount, 0);
}

TEST_F(TotalsTest, WorkedExample) {
  // Shares 300,000, welfare 40,000, fines 6,000; welfare payouts 15,000; interest 24,000.
  const int64_t a = AddMember("A1", "A", 100000, "", 40000);
  AddMember("A2", "B", 200000);
  int64_t id = 0;
  std::string msg;
  ASSERT_TRUE(db().AddMeetingEntry("", a, "", "Late", 6000, "Paid", "", id, msg)) << msg;
  ASSERT_TRUE(db().AddMeetingEntry("", a, "", "Welfare Payout", 10000, "", "", id, msg)) << msg;
  // A payout tied to no member (id 0) still reduces the kitty, and the word is recognised in
  // capitals. With the entry above, welfare is 40,000 - 10,000 - 5,000 = 25,000.
  ASSERT_TRUE(db().AddMeetingEntry("", 0, "Cause", "Hospital PAYOUT", 5000, "", "", id, msg)) << msg;
  // Written straight to the table so that the interest portion and the spelling of each payment
  // mode are exactly the ones under test.
  db().Prepare(
          "INSERT INTO member_receipts (receipt_no, member_id, payment_mode, total_paid_kes, "
          "interest_portion_kes, created_at) VALUES ('R1', :m, 'M-Pesa Paybill', 30000, 24000, "
          "''), ('R2', :m, 'mpesa', 500, 0, ''), ('R3', :m, 'CASH', 700, 0, '');")
      .Bind(":m", a)
      .Execute();
  TChamaSummary s;
  db().GetSummary(s);
  EXPECT_DOUBLE_EQ(s.totalSharesKES, 300000);
  EXPECT_DOUBLE_EQ(s.totalWelfareKES, 25000);
  EXPECT_DOUBLE_EQ(s.totalFinesKES, 6000);
  EXPECT_DOUBLE_EQ(s.totalLoanInterestEarnedKES, 24000);
  // Interest 24,000 plus fines 6,000. Welfare money and shares are not part of the pool. The
  // 27,000 below is what remains after the 10% reserve in force here.
  EXPECT_DOUBLE_EQ(s.dividendPoolGrossKES, 30000);
  EXPECT_DOUBLE_EQ(s.dividendDistributableKES, 27000);
  EXPECT_DOUBLE_EQ(s.totalCashAndMpesaInKES, 31200);
  EXPECT_DOUBLE_EQ(s.mpesaInKES, 30000);     // "mpesa" without the hyphen is not M-Pesa
  EXPECT_DOUBLE_EQ(s.bankCashInKES, 1200);
  EXPECT_EQ(s.memberCount, 2);
  EXPECT_EQ(s.receiptCount, 3);

  // A payout 1,000 beyond the kitty: shown as 0, kept signed beside it, and the 1,000 already
  // paid out is not shared out again.
  ASSERT_TRUE(db().AddMeetingEntry("", 0, "Cause", "Welfare", 26000, "", "", id, msg)) << msg;
  TChamaSettings st;
  db().LoadSettings(st);
  // The overspend comes off after the reserve, not before. At 0% that is 30,000 - 1,000 = 29,000.
  // At 90% it is 3,000 - 1,000 = 2,000, whereas taking it off first would give 2,900.
  for (const auto& [reserve, distributable] : {std::pair{0.0, 29000.0}, std::pair{90.0, 2000.0}}) {
    st.reserve_retain_pct = reserve;
    ASSERT_TRUE(db().SaveSettings(st, msg)) << msg;
    db().GetSummary(s);
    EXPECT_DOUBLE_EQ(s.totalWelfareKES, 0);
    EXPECT_DOUBLE_EQ(s.welfareBalanceKES, -1000);
    EXPECT_NEAR(s.dividendDistributableKES, distributable, 1e-9);
    TChamaSummary shareOut;
    db().GetShareOutTotals(shareOut);
    EXPECT_NEAR(shareOut.dividendDistributableKES, distributable, 1e-9);
  }
}

TEST_F(TotalsTest, LoansReceiptsAndParkedPayments) {
  const int64_t a = AddMember("A1", "A", 20000);
  const int64_t b = AddMember("B1", "B", 20000);
  TLoanRecord loan;
  std::string msg;
  // 5% over 2 periods on 10,000 is 1,000 interest, so 11,000 is owed. The 5,500 paid below is half
  // of that and carries half the interest, 500.
  ASSERT_TRUE(db().IssueLoan(a, 10000, 5, 2, 0, 0, "", loan, msg)) << msg;
  ASSERT_TRUE(db().IssueLoan(b, 1000, 0, 1, 0, 0, "", loan, msg)) << msg;
  TChamaReceiptRecord r;
  ASSERT_TRUE(db().PostReceipt(b, "CASH", "", 0, 0, 1000, 0, "", r, msg)) << msg;
  ASSERT_TRUE(db().PostReceipt(a, "M-Pesa", "X1", 0, 0, 5500, 0, "", r, msg)) << msg;
  db().Prepare(
          "INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint, "
          "amount_kes, tx_time) VALUES ('U1','','','',1,''), ('U2','','','',1,''), "
          "('U3','','','',1,'')")
      .Execute();
  // Only U1 and U2 remain parked. Their amounts stay out of the M-Pesa total, which is the posted
  // 5,500 alone.
  db().Prepare("UPDATE mpesa_unmatched SET status = 'MATCHED' WHERE ref_code = 'U3';").Execute();
  TChamaSummary s;
  db().GetSummary(s);
  EXPECT_EQ(s.activeLoanCount, 1);
  EXPECT_EQ(s.clearedLoanCount, 1);
  // The principal as issued: the repayment lowers the balance due but not this figure.
  EXPECT_DOUBLE_EQ(s.activeLoanPrincipalOutKES, 10000);
  EXPECT_DOUBLE_EQ(s.activeLoanBalanceDueKES, 5500);
  EXPECT_NEAR(s.totalLoanInterestEarnedKES, 500, 1e-9);  // collected interest only
  EXPECT_EQ(s.unmatchedMpesaCount, 2);
  EXPECT_DOUBLE_EQ(s.mpesaInKES, 5500);
  EXPECT_DOUBLE_EQ(s.bankCashInKES, 1000);
}

}  // namespace
// The share-out is paid in whole cents that add up to the distributable pool exactly: the
// cents the rounding leaves go to the largest remainders, equal ones in list order.
TEST(DividendAllocation, CentsAddUpToThePool) {
  struct Case {
    const char* label;
    std::vector<double> holdings;
    // In shillings, while the expected payouts are in cents.
    double pool;
    std::vector<int64_t> cents;
  };
  // In the second case 6 cents split as 3, 1.8 and 1.2. Rounding down gives 3, 1, 1, and the spare
  // cent goes to the 0.8 remainder, giving 3, 2, 1. In the last case the total is 0, so there is
  // nothing to divide by and the pool stays unpaid.
  const Case cases[] = {
      {"three equal holders: the spare cent to the first", {100, 100, 100}, 100, {3334, 3333, 3333}},
      {"largest remainder wins over list order", {500, 300, 200}, 0.06, {3, 2, 1}},
      {"exact shares need no spare cents", {600, 300, 100}, 10, {600, 300, 100}},
      {"a holder of nothing gets nothing", {2, 1, 0}, 0.01, {1, 0, 0}},
      {"two spare cents over seven holders", {1, 1, 1, 1, 1, 1, 1}, 0.09, {2, 2, 1, 1, 1, 1, 1}},
      {"no shares: no payouts", {0, 0}, 50, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    double total = 0;
    for (double h : c.holdings) total += h;
    EXPECT_EQ(tandaro::ledger::AllocateDividendCents(c.holdings, total, c.pool), c.cents);
  }
}

TEST_F(TotalsTest, PayoutsOfAThousandMembersAddUpToTheDistributablePool) {
  int64_t first = 0;
  for (int i = 0; i < 1000; ++i) {
    // Holdings run from 1,000 to 4,000 and no two are equal, because 7919 and 3001 share no
    // factor. Nearly every exact share therefore has a fraction of a cent to round.
    const int64_t id = AddMember("M" + std::to_string(i), "Member", 1000 + (i * 7919) % 3001);
    if (i == 0) first = id;
  }
  int64_t entryId = 0;
  std::string msg;
  ASSERT_TRUE(db().AddMeetingEntry("", first, "", "Late", 11111.11, "Paid", "", entryId, msg))
      << msg;
  TChamaSummary s;
  db().GetShareOutTotals(s);
  TMemberAmounts payouts;
  db().AllocateDividends(s, payouts);
  int64_t cents = 0;
  for (TRowCursor row = db().MembersByShares(); !row.Eof(); row.Next()) {
    const double payout = payouts.Get(row.Int("id"));
    // Rounding moves a payout by less than one cent from its exact share, hence the tolerance.
    EXPECT_NEAR(payout, s.ShareWeightPct(row.Float("shares_kes")) / 100 * s.dividendDistributableKES,
                0.01);
    // Added as whole cents, so a thousand additions gather no floating-point error that could hide
    // or fake a missing cent.
    cents += std::llround(payout * 100);
  }
  EXPECT_EQ(cents, std::llround(s.dividendDistributableKES * 100));
}

}  // namespace tandaro::test
