/*
 * Issues loans through the database and checks the record handed back, the stored loan and the
 * balance kept on the member's row. Refused requests, and one that fails in the middle of its
 * writes, are checked by comparing a dump of the ledger tables from before and after. Balances
 * left by earlier loans are written straight into the members table, so the rule on old debts can
 * be tested to the cent without issuing and repaying a loan first.
 */
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

class LoanTest : public LedgerTest {
 protected:
  // The base SetUp comes first because it opens the database that AddMember writes to. The shares
  // are chosen for the rules: the borrower may borrow up to 60,000, the guarantor's 35,000 covers
  // most loans above own shares, and the small saver's 5,000 falls short on its own.
  void SetUp() override {
    LedgerTest::SetUp();
    borrower_ = AddMember("CHM001", "Wanjiku Kamau", 20000);
    guarantor_ = AddMember("CHM002", "Otieno Odhiambo", 35000);
    small_ = AddMember("CHM003", "Small Saver", 5000);
  }
  // The purpose is sent with spaces around it, and WorkedExample expects it back trimmed.
  bool Issue(int64_t member, double principal, double rate, int64_t months, int64_t g1, int64_t g2,
             TLoanRecord& loan, std::string& msg) {
    return db().IssueLoan(member, principal, rate, months, g1, g2, " School fees ", loan, msg);
  }
  int64_t borrower_ = 0, guarantor_ = 0, small_ = 0;
};

TEST_F(LoanTest, WorkedExample) {
  TLoanRecord loan;
  std::string msg;
  // 50,000 is within the limit of 3 × 20,000 but above the borrower's own shares, so it needs the
  // guarantor: 20,000 + 35,000 = 55,000 of backing.
  ASSERT_TRUE(Issue(borrower_, 50000, 5, 3, guarantor_, 0, loan, msg)) << msg;
  EXPECT_EQ(msg, "");
  EXPECT_EQ(loan.loan_no, "LN-2026-0001");
  EXPECT_EQ(loan.member_id, borrower_);
  EXPECT_EQ(loan.member_no, "CHM001");
  EXPECT_EQ(loan.full_name, "Wanjiku Kamau");
  EXPECT_DOUBLE_EQ(loan.borrower_shares_kes, 20000);
  EXPECT_DOUBLE_EQ(loan.principal_kes, 50000);
  EXPECT_DOUBLE_EQ(loan.rate_pct_per_month, 5);
  EXPECT_EQ(loan.months_term, 3);
  EXPECT_DOUBLE_EQ(loan.interest_kes, 7500);
  EXPECT_DOUBLE_EQ(loan.total_repayable_kes, 57500);
  EXPECT_DOUBLE_EQ(loan.amount_repaid_kes, 0);
  EXPECT_DOUBLE_EQ(loan.balance_due_kes, 57500);
  EXPECT_EQ(loan.g1_nm, "Otieno Odhiambo (CHM002)");
  EXPECT_EQ(loan.g2_nm, "");
  EXPECT_DOUBLE_EQ(loan.combined_backing_kes, 55000);
  EXPECT_EQ(loan.purpose_note, "School fees");
  EXPECT_EQ(loan.status, "ACTIVE");
  EXPECT_EQ(loan.issued_at, "2026-03-15 10:30");
  // The member's row carries the whole amount to repay, interest included, not just the principal.
  EXPECT_DOUBLE_EQ(MemberFloat(borrower_, "active_loan_bal_kes"), 57500);
  TLoanRecord again;
  // Spaces around the loan number are ignored, and the guarantor's name and number must come back
  // on loading as they did on issuing.
  ASSERT_TRUE(db().LoadLoan("  LN-2026-0001 ", again));
  EXPECT_EQ(again.g1_nm, loan.g1_nm);
}

// A request may break several rules, and the message shows which is checked first: member 999 does
// not exist, yet with a principal of 0.009 it is the principal that is reported.
TEST_F(LoanTest, RefusalsInOrderChangeNothing) {
  // 0.02 is the smallest whole-cent balance that blocks a new loan; BalanceOfOneCentMayBorrowAgain
  // covers 0.01.
  db().Prepare("UPDATE members SET active_loan_bal_kes = 0.02 WHERE id = :id;")
      .Bind(":id", small_)
      .Execute();
  struct Case {
    int64_t member;
    double principal;
    int64_t g1, g2;
    std::string msg;
  };
  const std::string gr =
      "GUARANTOR REQUIRED: Loan of KES 30,000.00 exceeds Wanjiku Kamau's own shares "
      "(KES 20,000.00). Select at least one fellow member as Guarantor.";
  // Has the same 5,000 in shares as small_ but no old balance. With the borrower's 20,000 it backs
  // 25,000, short of the 30,000 asked for.
  const int64_t tiny = AddMember("CHM004", "Tiny", 5000);
  const Case cases[] = {
      {borrower_, 0.009, 0, 0, "Loan Principal must be greater than KES 0."},
      {borrower_, 0, 0, 0, "Loan Principal must be greater than KES 0."},
      {borrower_, -100, 0, 0, "Loan Principal must be greater than KES 0."},
      {borrower_, std::nan(""), 0, 0, "Loan Principal must be greater than KES 0."},
      {999, 0.009, 0, 0, "Loan Principal must be greater than KES 0."},  // principal first
      {999, 1000, 0, 0, "Please select a registered member first."},
      {small_, 100, 0, 0,
       "Small Saver (CHM003) still has an active unpaid loan balance of KES 0.02. Clear existing "
       "loan before issuing a new one."},
      {borrower_, 60000.02, guarantor_, 0,
       "LOAN LIMIT EXCEEDED: Wanjiku Kamau has KES 20,000.00 in shares; maximum 3.0x loan "
       "allowed is KES 60,000.00 (requested KES 60,000.02)."},
      {borrower_, 30000, 0, 0, gr},
      {borrower_, 30000, borrower_, 0, gr},   // own guarantor is ignored
      {borrower_, 30000, 0, guarantor_, gr},  // a second guarantor alone is not enough
      {borrower_, 30000, 4242, 0, gr},        // unknown guarantor is ignored
      {borrower_, 30000, tiny, 0,
       "INSUFFICIENT GUARANTOR SHARES: Combined shares of borrower + guarantors (KES 25,000.00) "
       "are less than requested principal (KES 30,000.00)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    // Taken inside the loop, after the set-up writes above, so that any difference comes from the
    // refused request alone.
    const std::string before = Dump();
    TLoanRecord loan;
    // A refusal must clear the record, so that a caller who reuses it does not see the previous
    // loan.
    loan.loan_no = "stale";
    std::string msg;
    EXPECT_FALSE(Issue(c.member, c.principal, 5, 3, c.g1, c.g2, loan, msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(loan.loan_no, "");
    EXPECT_EQ(Dump(), before);
  }
}

// These requests sit just inside a rule or leave a term to be corrected, and the loan must still
// be issued with the values it really used.
TEST_F(LoanTest, AcceptedBoundariesAndDefaults) {
  struct Case {
    const char* label;
    double shares, principal, rate;
    int64_t months;
    // A selector and not an id, because member ids are known only once the members have been
    // added.
    int guarantor;  // 0 none, 1 the 35,000 guarantor, 2 one with 40,000
    bool secondSameAsFirst;
    double wantRate;
    int64_t wantMonths;
    double wantInterest, wantTotal, wantBacking;
    const char* wantG1;
  };
  // Interest is not rounded: 0.01 × 5% × 1 month = 0.0005, so the total is 0.0105. A rate of 0 is
  // kept as an interest-free loan, and a rate of -1 becomes 5. A term of 0 or -4 becomes one
  // month. At 60,000.01 both the limit and the backing of 20,000 + 40,000 are exceeded by the one
  // cent allowed.
  const Case cases[] = {
      {"0.01 principal", 100, 0.01, 5, 1, 0, false, 5, 1, 0.0005, 0.0105, 100,
       "Self-Guaranteed"},
      {"limit + 0.01", 20000, 60000.01, 5, 1, 2, false, 5, 1, 3000.0005, 63000.0105, 60000,
       "Big Backer (CHM008)"},
      {"own shares + 0.01 needs no guarantor", 20000, 20000.01, 0, 2, 0, false, 0, 2, 0,
       20000.01, 20000, "Self-Guaranteed"},
      {"guarantor recorded though not needed", 20000, 1000, 5, 1, 1, false, 5, 1, 50, 1050,
       55000, "Otieno Odhiambo (CHM002)"},
      {"term 0 becomes 1, rate -1 takes the default", 20000, 1000, -1, 0, 0, false, 5, 1, 50,
       1050, 20000, "Self-Guaranteed"},
      {"negative term", 20000, 1000, 2, -4, 0, false, 2, 1, 20, 1020, 20000, "Self-Guaranteed"},
      {"second equal to first counts once", 20000, 50000, 5, 3, 1, true, 5, 3, 7500, 57500,
       55000, "Otieno Odhiambo (CHM002)"},
  };
  const int64_t big = AddMember("CHM008", "Big Backer", 40000);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ++n;
    // Every case gets a new borrower, as the loan from an earlier case would block the next one.
    const int64_t m = AddMember("B" + std::to_string(n), "Borrower " + std::to_string(n), c.shares);
    TLoanRecord loan;
    std::string msg;
    const int64_t g1 = c.guarantor == 1 ? guarantor_ : c.guarantor == 2 ? big : 0;
    const int64_t g2 = c.secondSameAsFirst ? g1 : 0;
    ASSERT_TRUE(Issue(m, c.principal, c.rate, c.months, g1, g2, loan, msg)) << msg;
    EXPECT_DOUBLE_EQ(loan.rate_pct_per_month, c.wantRate);
    EXPECT_EQ(loan.months_term, c.wantMonths);
    // Amounts such as 63,000.0105 have no exact binary form; the margin is still far smaller than
    // the 0.0005 being checked.
    EXPECT_NEAR(loan.interest_kes, c.wantInterest, 1e-9);
    EXPECT_NEAR(loan.total_repayable_kes, c.wantTotal, 1e-9);
    EXPECT_DOUBLE_EQ(loan.balance_due_kes, loan.total_repayable_kes);  // nothing repaid yet
    EXPECT_DOUBLE_EQ(loan.combined_backing_kes, c.wantBacking);
    EXPECT_EQ(loan.g1_nm, c.wantG1);
    EXPECT_EQ(loan.g2_nm, "");
    // Reads the row itself: a repeated second guarantor must be stored as none, not merely left
    // out of the returned names.
    auto q = db().OpenQuery("SELECT guarantor1_id, guarantor2_id FROM loans WHERE id = " +
                            std::to_string(loan.id) + ";");
    EXPECT_EQ(q.Int("guarantor1_id"), g1);
    EXPECT_EQ(q.Int("guarantor2_id"), 0);
  }
}

TEST_F(LoanTest, BalanceOfOneCentMayBorrowAgain) {
  db().Prepare("UPDATE members SET active_loan_bal_kes = 0.01 WHERE id = :id;")
      .Bind(":id", small_)
      .Execute();
  TLoanRecord loan;
  std::string msg;
  EXPECT_TRUE(Issue(small_, 100, 5, 1, 0, 0, loan, msg)) << msg;
}

// 20,000 + 5,000 from the first guarantor falls short of 30,000; the third member's 10,000 brings
// the backing to 35,000.
TEST_F(LoanTest, SecondGuarantorCounts) {
  const int64_t g3 = AddMember("CHM009", "Third", 10000);
  TLoanRecord loan;
  std::string msg;
  ASSERT_TRUE(Issue(borrower_, 30000, 5, 1, small_, g3, loan, msg)) << msg;
  EXPECT_DOUBLE_EQ(loan.combined_backing_kes, 35000);
  EXPECT_EQ(loan.g1_nm, "Small Saver (CHM003)");
  EXPECT_EQ(loan.g2_nm, "Third (CHM009)");
}

// A failed load clears the record as well, so no earlier loan is left in it.
TEST_F(LoanTest, LoadUnknownLoan) {
  TLoanRecord loan;
  loan.loan_no = "stale";
  EXPECT_FALSE(db().LoadLoan("LN-2026-0099", loan));
  EXPECT_EQ(loan.loan_no, "");
  EXPECT_EQ(loan.id, 0);
}

// The trigger makes the update of the member's balance fail while the loan is being issued. The
// equal dumps show that no loan row stays behind without its balance, and the text raised by
// SQLite reaches the caller as the message.
TEST_F(LoanTest, SqlErrorRollsBackLoanAndBalance) {
  db().Prepare(
          "CREATE TRIGGER no_bal BEFORE UPDATE OF active_loan_bal_kes ON members BEGIN SELECT "
          "RAISE(ABORT, 'balance update refused'); END;")
      .Execute();
  const std::string before = Dump();
  TLoanRecord loan;
  std::string msg;
  EXPECT_FALSE(Issue(borrower_, 1000, 5, 1, 0, 0, loan, msg));
  EXPECT_EQ(msg, "balance update refused");
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace tandaro::test
