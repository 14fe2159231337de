// Loan instalments: the schedule a loan's terms make, repayments settling the oldest instalment
// first, when a loan counts as overdue, and the overdue list over loans as issued and repaid.
#include "ledger/loan_instalments.h"
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

using tandaro::ledger::LatenessOn;
using tandaro::ledger::LoanInstalments;

// KES 10,000 at 5% a month over 3 months, issued on the last day of January: 11,500 to repay.
TLoanRecord ThreeMonthLoan(double repaid) {
  // Filled in by hand so that the schedule is tested apart from issuing: 10,000 × 5% × 3 gives the
  // 1,500 interest. Only the repaid amount varies between the cases.
  TLoanRecord loan;
  loan.principal_kes = 10000;
  loan.interest_kes = 1500;
  loan.total_repayable_kes = 11500;
  loan.months_term = 3;
  loan.issued_at = "2026-01-31 10:00";
  loan.amount_repaid_kes = repaid;
  return loan;
}

// Due dates are counted from the issue day and not from the previous due date: 31 January gives 28
// February, then 31 March again, not 28 March. The parts are cut to the cent, 11,500 / 3 =
// 3,833.33, and the last one takes the cent left over so that they add up to the total.
TEST(LoanInstalments, EqualMonthlyPartsTheRemainderLastAndMonthEndsKept) {
  const std::vector<TInstalment> got = LoanInstalments(ThreeMonthLoan(4000));
  struct Row {
    const char* due;
    double amount, principal, interest, paid;
  };
  // The 4,000 repaid fills the first instalment with 3,833.33, and the remaining 166.67 goes to
  // the second.
  const Row want[] = {{"2026-02-28", 3833.33, 3333.33, 500, 3833.33},
                      {"2026-03-31", 3833.33, 3333.33, 500, 166.67},
                      {"2026-04-30", 3833.34, 3333.34, 500, 0}};
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].number, static_cast<int64_t>(i + 1));
    EXPECT_EQ(got[i].due_date, want[i].due);
    EXPECT_DOUBLE_EQ(got[i].amount_kes, want[i].amount) << i;
    EXPECT_DOUBLE_EQ(got[i].principal_kes, want[i].principal) << i;
    EXPECT_DOUBLE_EQ(got[i].interest_kes, want[i].interest) << i;
    EXPECT_DOUBLE_EQ(got[i].paid_kes, want[i].paid) << i;
  }
}

// An instalment is late from the day after its due date. When nothing is late, the oldest due date
// is empty and both the days and the amount are 0.
TEST(LoanInstalments, OverdueOnlyOnceADueDayHasPassedUnpaid) {
  struct Case {
    const char* name;
    double repaid;
    const char* today;
    const char* oldestDue;
    int64_t days;
    double overdue;
  };
  // Days run from the oldest instalment not fully paid, and the amount adds up what is unpaid on
  // all those past due. With 4,000 repaid by 1 April that is 2 × 3,833.33 - 4,000 = 3,666.66. From
  // 28 February to 10 May is 31 + 30 + 10 = 71 days.
  const Case cases[] = {
      {"before the first due day", 0, "2026-02-27", "", 0, 0},
      {"on the due day it is not yet late", 0, "2026-02-28", "", 0, 0},
      {"the day after", 0, "2026-03-01", "2026-02-28", 1, 3833.33},
      {"first paid, second due today", 3833.33, "2026-03-31", "", 0, 0},
      {"second part paid, a day late", 4000, "2026-04-01", "2026-03-31", 1, 3666.66},
      {"nothing paid after the term", 0, "2026-05-10", "2026-02-28", 71, 11500},
      {"repaid in full", 11500, "2026-05-10", "", 0, 0},
  };
  for (const Case& c : cases) {
    const TLoanLateness late = LatenessOn(LoanInstalments(ThreeMonthLoan(c.repaid)), c.today);
    EXPECT_EQ(late.oldest_due, c.oldestDue) << c.name;
    EXPECT_EQ(late.days_overdue, c.days) << c.name;
    EXPECT_DOUBLE_EQ(late.overdue_kes, c.overdue) << c.name;
  }
}

// Adds nothing to the fixture; it gives the database tests a suite name of their own, since gtest
// does not allow TEST and TEST_F under one name.
class OverdueLoansTest : public LedgerTest {};

TEST_F(OverdueLoansTest, ListsActiveLoansBehindTheirInstalmentsLongestFirst) {
  // Issued on 15 March (the fixture's day): instalments due 15 April, May and June.
  const int64_t wanjiku = AddMember("CHM001", "Wanjiku", 20000);
  // Each member's 20,000 in shares covers the loan, so none of them needs a guarantor.
  const int64_t otieno = AddMember("CHM002", "Otieno", 20000);
  const int64_t achieng = AddMember("CHM003", "Achieng", 20000);
  TLoanRecord loan;
  std::string msg;
  ASSERT_TRUE(db().IssueLoan(wanjiku, 10000, 5, 3, 0, 0, "", loan, msg)) << msg;
  const std::string wanjikuLoan = loan.loan_no;
  ASSERT_TRUE(db().IssueLoan(otieno, 10000, 5, 3, 0, 0, "", loan, msg)) << msg;
  const std::string otienoLoan = loan.loan_no;
  ASSERT_TRUE(db().IssueLoan(achieng, 6000, 0, 2, 0, 0, "", loan, msg)) << msg;
  // The clock moves only after the loans are issued, so they keep 15 March as issue date while
  // lateness is measured on 20 May, with the April and May due days past and June still ahead.
  tandaro::clock::SetNow(2026, 5, 20, 9, 0, 0);
  TChamaReceiptRecord r;
  // Otieno is paid up to the first instalment; a repayment reversed counts for nothing.
  ASSERT_TRUE(db().PostReceipt(otieno, "Cash", "", 0, 0, 3833.33, 0, "", r, msg)) << msg;
  // This receipt must be the last one in r when the reversal reads its number. Had the 5,000 still
  // counted, it would have covered April and left 2,666.66 overdue from 15 May.
  ASSERT_TRUE(db().PostReceipt(wanjiku, "Cash", "", 0, 0, 5000, 0, "", r, msg)) << msg;
  ASSERT_TRUE(db().ReverseReceipt(r.receipt_no, "wrong loan", "", r, msg)) << msg;
  // Achieng has repaid in full.
  ASSERT_TRUE(db().PostReceipt(achieng, "Cash", "", 0, 0, 6000, 0, "", r, msg)) << msg;

  int64_t total = 0;
  // The total counts every overdue loan, whatever page is asked for. Achieng's repaid loan is not
  // among them.
  const std::vector<TOverdueLoan> rows = db().OverdueLoans({0, 50}, total);
  ASSERT_EQ(total, 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].loan_no, wanjikuLoan);
  EXPECT_EQ(rows[0].member_no, "CHM001");
  EXPECT_EQ(rows[0].lateness.oldest_due, "2026-04-15");
  // 15 April to 20 May is 15 + 20 = 35 days, and two unpaid instalments of 3,833.33 make 7,666.66.
  // The balance is still the whole 11,500, as the June part is owed but not yet late.
  EXPECT_EQ(rows[0].lateness.days_overdue, 35);
  EXPECT_DOUBLE_EQ(rows[0].lateness.overdue_kes, 7666.66);
  EXPECT_DOUBLE_EQ(rows[0].balance_kes, 11500);
  EXPECT_EQ(rows[1].loan_no, otienoLoan);
  // Otieno's 3,833.33 settled the April instalment exactly, so lateness starts with the one due on
  // 15 May.
  EXPECT_EQ(rows[1].lateness.oldest_due, "2026-05-15");
  EXPECT_EQ(rows[1].lateness.days_overdue, 5);
  EXPECT_DOUBLE_EQ(rows[1].lateness.overdue_kes, 3833.33);
  // Starting from the second row leaves one of the two.
  EXPECT_EQ(db().OverdueLoans({1, 50}, total).size(), 1u);
}

}  // namespace
}  // namespace tandaro::test
