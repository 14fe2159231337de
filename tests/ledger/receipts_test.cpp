#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

class ReceiptTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    member_ = AddMember("CHM001", "Wanjiku Kamau", 20000, "", 100);
    guarantor_ = AddMember("CHM002", "Otieno Odhiambo", 35000);
  }
  TLoanRecord IssueExampleLoan() {
    TLoanRecord loan;
    std::string msg;
    EXPECT_TRUE(db().IssueLoan(member_, 50000, 5, 3, guarantor_, 0, "", loan, msg)) << msg;
    return loan;
  }
  bool Post(int64_t m, const std::string& mode, const std::string& code, double sh, double wf,
            double ln, double fn, TChamaReceiptRecord& r, std::string& msg) {
    return db().PostReceipt(m, mode, code, sh, wf, ln, fn, " note ", r, msg);
  }
  int64_t member_ = 0, guarantor_ = 0;
};

TEST_F(ReceiptTest, WorkedExampleRepaysAndClearsTheLoan) {
  const TLoanRecord loan = IssueExampleLoan();
  TChamaReceiptRecord r;
  std::string msg;
  ASSERT_TRUE(Post(member_, "M-Pesa", "  qk7abc123 ", 1000, 0, 11500, 0, r, msg)) << msg;
  EXPECT_EQ(r.receipt_no, "CHM-2026-0001");
  EXPECT_EQ(r.member_no, "CHM001");
  EXPECT_EQ(r.full_name, "Wanjiku Kamau");
  EXPECT_EQ(r.payment_mode, "M-Pesa");
  EXPECT_EQ(r.ref_code, "QK7ABC123");
  EXPECT_DOUBLE_EQ(r.shares_paid_kes, 1000);
  EXPECT_DOUBLE_EQ(r.loan_repaid_kes, 11500);
  EXPECT_NEAR(r.interest_portion_kes, 1500, 1e-9);
  EXPECT_DOUBLE_EQ(r.total_paid_kes, 12500);
  EXPECT_DOUBLE_EQ(r.shares_after_kes, 21000);
  EXPECT_DOUBLE_EQ(r.loan_bal_after_kes, 46000);
  EXPECT_EQ(r.notes, "note");
  EXPECT_EQ(r.created_at, "2026-03-15 10:30:45");
  TLoanRecord after;
  ASSERT_TRUE(db().LoadLoan(loan.loan_no, after));
  EXPECT_EQ(after.status, "ACTIVE");
  EXPECT_DOUBLE_EQ(after.balance_due_kes, 46000);

  ASSERT_TRUE(Post(member_, "M-Pesa", "QK7ABC124", 0, 0, 50000, 0, r, msg)) << msg;
  EXPECT_DOUBLE_EQ(r.loan_repaid_kes, 46000);
  EXPECT_NEAR(r.interest_portion_kes, 6000, 1e-9);
  EXPECT_DOUBLE_EQ(r.shares_paid_kes, 4000);
  EXPECT_DOUBLE_EQ(r.loan_bal_after_kes, 0);
  EXPECT_DOUBLE_EQ(r.shares_after_kes, 25000);
  ASSERT_TRUE(db().LoadLoan(loan.loan_no, after));
  EXPECT_EQ(after.status, "CLEARED");
  EXPECT_DOUBLE_EQ(after.amount_repaid_kes, 57500);
  EXPECT_DOUBLE_EQ(after.balance_due_kes, 0);
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "active_loan_bal_kes"), 0);
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "shares_kes"), 25000);
  auto q = db().OpenQuery("SELECT SUM(interest_portion_kes) AS s FROM member_receipts;");
  EXPECT_NEAR(q.Float("s"), 7500, 1e-9);
}

TEST_F(ReceiptTest, RefusalsInOrderChangeNothing) {
  TChamaReceiptRecord first;
  std::string msg;
  ASSERT_TRUE(Post(member_, "M-Pesa", "QK7ABC123", 100, 0, 0, 0, first, msg)) << msg;
  const std::string amountMsg =
      "Please enter a contribution or loan repayment amount greater than KES 0.";
  const std::string codeMsg =
      "Please enter the M-Pesa or Bank Deposit Confirmation Code so it cannot be recorded twice.";
  const std::string dupMsg =
      "DUPLICATE BLOCKED: Reference \"QK7ABC123\" was already recorded on Receipt CHM-2026-0001!";
  struct Case {
    int64_t member;
    const char* mode;
    const char* code;
    double sh, wf, ln, fn;
    std::string msg;
  };
  const Case cases[] = {
      {member_, "CASH", "", 0, 0, 0, 0, amountMsg},
      {member_, "CASH", "", -5, -1, -100, -2, amountMsg},
      {member_, "CASH", "", 0, 0, 0.009, 0, amountMsg},  // 0.009 is not above 0.009
      {member_, "CASH", "", 100.555, 0, 0, 0, "Shares (KES): At most 2 decimal places (cents)."},
      {999, "M-Pesa", "", 0, 0, 10, 0.001, "Fines (KES): At most 2 decimal places (cents)."},
      {member_, "CASH", "", std::nan(""), 0, 0, 0, amountMsg},
      {member_, "CASH", "", HUGE_VAL, 0, 0, 0, amountMsg},
      {999, "M-Pesa", "", 0, 0, 0, 0, amountMsg},  // the amount is checked first
      {member_, "M-Pesa", "  ", 10, 0, 0, 0, codeMsg},
      {member_, "", "", 10, 0, 0, 0, codeMsg},
      {999, "Bank", "", 10, 0, 0, 0, codeMsg},  // the code before the member
      {member_, "M-Pesa", " qk7abc123 ", 10, 0, 0, 0, dupMsg},
      {member_, "cash", "Qk7AbC123", 10, 0, 0, 0, dupMsg},  // a cash code is checked too
      {999, "M-Pesa", "QK7ABC123", 10, 0, 0, 0, dupMsg},
      {999, "M-Pesa", "NEWCODE", 10, 0, 0, 0, "Please select a registered member first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    const std::string before = Dump();
    TChamaReceiptRecord r;
    r.receipt_no = "stale";
    EXPECT_FALSE(Post(c.member, c.mode, c.code, c.sh, c.wf, c.ln, c.fn, r, msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(r.receipt_no, "");
    EXPECT_EQ(Dump(), before);
  }
}

// A receipt is dated the day the money came, which the treasurer may give: never after today,
// never before the member joined. Numbers still follow the order of posting.
TEST_F(ReceiptTest, DatedTheDayTheMoneyCame) {
  tandaro::clock::SetNow(2026, 3, 1, 9, 0, 0);
  const int64_t early = AddMember("CHM010", "Early Joiner", 0);
  tandaro::clock::SetNow(2026, 3, 15, 10, 30, 45);
  TChamaReceiptRecord r;
  std::string msg;
  ASSERT_TRUE(db().PostReceipt(early, "Cash", "", 100, 0, 0, 0, "", r, msg, "", " 2026-03-05 ")) << msg;
  EXPECT_EQ(r.receipt_no, "CHM-2026-0001");
  EXPECT_EQ(r.created_at, "2026-03-05 10:30:45");
  ASSERT_TRUE(db().PostReceipt(early, "Cash", "", 100, 0, 0, 0, "", r, msg, "", "")) << msg;
  EXPECT_EQ(r.receipt_no, "CHM-2026-0002");
  EXPECT_EQ(r.created_at, "2026-03-15 10:30:45");
  ASSERT_TRUE(db().PostReceipt(early, "Cash", "", 100, 0, 0, 0, "", r, msg, "", "2026-03-01")) << msg;

  const struct {
    const char* date;
    std::string msg;
  } refusals[] = {
      {"2026-03-16", "The date 2026-03-16 is in the future: a payment can be dated today at the "
                     "latest."},
      {"2026-02-28", "The date 2026-02-28 is before the member joined on 2026-03-01."},
      {"2026-02-30", "Please enter the date as yyyy-mm-dd, for example 2026-03-15."},
      {"yesterday", "Please enter the date as yyyy-mm-dd, for example 2026-03-15."},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.date);
    const std::string before = Dump();
    r.receipt_no = "stale";
    EXPECT_FALSE(db().PostReceipt(early, "Cash", "", 100, 0, 0, 0, "", r, msg, "", c.date));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(r.receipt_no, "");
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(ReceiptTest, OneCentIsEnough) {
  TChamaReceiptRecord r;
  std::string msg;
  ASSERT_TRUE(Post(member_, "CASH", "", 0, 0, 0, 0.01, r, msg)) << msg;
  EXPECT_DOUBLE_EQ(r.total_paid_kes, 0.01);
}

TEST_F(ReceiptTest, CashWithoutCodeStoresNull) {
  TChamaReceiptRecord a, b;
  std::string msg;
  ASSERT_TRUE(Post(member_, "cash", "", 100, 50, 0, 25, a, msg)) << msg;
  ASSERT_TRUE(Post(member_, "Bank CASH deposit", "", 100, 0, 0, 0, b, msg)) << msg;
  EXPECT_EQ(a.ref_code, "");
  EXPECT_EQ(Count("member_receipts WHERE ref_code IS NULL"), 2);
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "shares_kes"), 20200);
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "welfare_kes"), 150);
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "fines_paid_kes"), 25);
  EXPECT_DOUBLE_EQ(a.total_paid_kes, 175);
}

TEST_F(ReceiptTest, LoanPartSplits) {
  struct Case {
    const char* label;
    bool withLoan;  // a 100 loan at 0 % (or 10 % interest for the split case)
    double rate, loanPart, shares;
    double wantApplied, wantSharesPart, wantBal, wantInterest;
    const char* wantStatus;
  };
  const Case cases[] = {
      {"no active loan: all to shares", false, 0, 500, 0, 0, 500, 0, 0, ""},
      // (Sub-cent amounts never reach a loan: the ledger takes whole cents only.)
      {"the whole balance clears the loan", true, 0, 100, 0, 100, 0, 0, 0, "CLEARED"},
      {"overpayment by a cent goes to shares", true, 0, 100.02, 0, 100, 0.02, 0, 0, "CLEARED"},
      {"balance 0.01 left stays active", true, 0, 99.99, 0, 99.99, 0, 0.01, 0, "ACTIVE"},
      {"a cent above the balance goes to shares", true, 0, 100.01, 0, 100, 0.01, 0, 0, "CLEARED"},
      {"shares alone leave the loan as it is", true, 0, 0, 10, 0, 10, 100, 0, "ACTIVE"},
      {"interest share", true, 10, 55, 0, 55, 0, 55, 5, "ACTIVE"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int64_t m = AddMember("L" + std::to_string(++n), "Payer", 1000);
    int64_t loanId = 0;
    if (c.withLoan) {
      TLoanRecord loan;
      std::string msg;
      ASSERT_TRUE(db().IssueLoan(m, 100, c.rate, 1, 0, 0, "", loan, msg)) << msg;
      loanId = loan.id;
    }
    TChamaReceiptRecord r;
    std::string msg;
    ASSERT_TRUE(Post(m, "CASH", "", c.shares, 0, c.loanPart, 0, r, msg)) << msg;
    EXPECT_NEAR(r.loan_repaid_kes, c.wantApplied, 1e-9);
    EXPECT_NEAR(r.shares_paid_kes, c.wantSharesPart, 1e-9);
    EXPECT_NEAR(r.loan_bal_after_kes, c.wantBal, 1e-9);
    EXPECT_NEAR(r.interest_portion_kes, c.wantInterest, 1e-9);
    EXPECT_NEAR(r.total_paid_kes, c.shares + c.loanPart, 1e-12);
    EXPECT_NEAR(MemberFloat(m, "active_loan_bal_kes"), c.wantBal, 1e-9);
    auto q = db().OpenQuery("SELECT loan_id FROM member_receipts WHERE id = " +
                            std::to_string(r.id) + ";");
    EXPECT_EQ(q.Int("loan_id"), loanId);
    if (c.withLoan) {
      auto l = db().OpenQuery("SELECT status FROM loans WHERE id = " + std::to_string(loanId) + ";");
      EXPECT_EQ(l.Text("status"), c.wantStatus);
    }
  }
}

TEST_F(ReceiptTest, ReceiptWithoutLoanPartResyncsTheBalance) {
  IssueExampleLoan();
  db().Prepare("UPDATE members SET active_loan_bal_kes = 1 WHERE id = :id;")
      .Bind(":id", member_)
      .Execute();
  TChamaReceiptRecord r;
  std::string msg;
  ASSERT_TRUE(Post(member_, "CASH", "", 10, 0, 0, 0, r, msg)) << msg;
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "active_loan_bal_kes"), 57500);
}

TEST_F(ReceiptTest, OldestActiveLoanIsRepaidFirst) {
  const TLoanRecord older = IssueExampleLoan();
  db().Prepare(
          "INSERT INTO loans (loan_no, member_id, principal_kes, rate_pct_per_month, months_term, "
          "interest_kes, total_repayable_kes, balance_due_kes, issued_at) VALUES ('LN-X', :m, "
          "100, 0, 1, 0, 100, 100, '');")
      .Bind(":m", member_)
      .Execute();
  TChamaReceiptRecord r;
  std::string msg;
  ASSERT_TRUE(Post(member_, "CASH", "", 0, 0, 500, 0, r, msg)) << msg;
  TLoanRecord after;
  ASSERT_TRUE(db().LoadLoan(older.loan_no, after));
  EXPECT_DOUBLE_EQ(after.balance_due_kes, 57000);
  ASSERT_TRUE(db().LoadLoan("LN-X", after));
  EXPECT_DOUBLE_EQ(after.balance_due_kes, 100);
}

TEST_F(ReceiptTest, SqlErrorRollsBackEveryRow) {
  IssueExampleLoan();
  db().Prepare(
          "CREATE TRIGGER no_receipt BEFORE INSERT ON member_receipts BEGIN SELECT "
          "RAISE(ABORT, 'receipt refused'); END;")
      .Execute();
  const std::string before = Dump();
  TChamaReceiptRecord r;
  std::string msg;
  EXPECT_FALSE(Post(member_, "CASH", "", 10, 0, 1000, 0, r, msg));
  EXPECT_EQ(msg, "receipt refused");
  EXPECT_EQ(Dump(), before);  // neither the loan nor the member moved
}

TEST_F(ReceiptTest, LoadUnknownReceipt) {
  TChamaReceiptRecord r;
  r.receipt_no = "stale";
  EXPECT_FALSE(db().LoadReceipt("CHM-2026-0404", r));
  EXPECT_EQ(r.receipt_no, "");
}

}  // namespace
}  // namespace tandaro::test
