// Corrections: a reversed receipt, a cancelled loan or a reversed meeting entry leaves the books
// exactly where the same ledger stands without the mistake; refusals change nothing.
#include <fstream>
#include <functional>
#include <sqlite3.h>

#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

// What a correction must put back: every member's running totals, every loan in force, the
// group totals (and so the dividend pool). Loans are compared in issue order by borrower, so
// a cancelled loan's number taken in one ledger does not matter.
std::string Figures(TChamaDB& db) {
  // Both ledgers are reduced to text, so one string comparison covers every figure and a failure
  // prints both sides.
  std::string out;
  auto num = [&](double v) {
    char buf[64];
    // Six decimals keep differences far below a cent visible while hiding the last-bit noise that
    // adding and subtracting doubles can leave.
    std::snprintf(buf, sizeof buf, "%.6f|", v);
    out += buf;
  };
  for (auto m = db.OpenQuery(
           "SELECT member_no, shares_kes, welfare_kes, fines_paid_kes, active_loan_bal_kes FROM "
           "members ORDER BY member_no;");
       !m.Eof(); m.Next()) {
    out += m.Text("member_no") + ":";
    for (const char* c : {"shares_kes", "welfare_kes", "fines_paid_kes", "active_loan_bal_kes"})
      num(m.Float(c));
    out += "\n";
  }
  // Cancelled loans are left out because the clean ledger has no row for them, and the loan number
  // is not selected because it may differ between the two.
  for (auto l = db.OpenQuery(
           "SELECT m.member_no, l.principal_kes, l.amount_repaid_kes, l.balance_due_kes, l.status "
           "FROM loans l JOIN members m ON m.id = l.member_id WHERE l.status <> 'CANCELLED' "
           "ORDER BY l.id;");
       !l.Eof(); l.Next()) {
    out += "loan " + l.Text("member_no") + " " + l.Text("status") + ":";
    for (const char* c : {"principal_kes", "amount_repaid_kes", "balance_due_kes"}) num(l.Float(c));
    out += "\n";
  }
  TChamaSummary k;
  db.GetSummary(k);
  for (double v : {k.totalSharesKES, k.totalWelfareKES, k.totalFinesKES,
                   k.totalLoanInterestEarnedKES, k.dividendPoolGrossKES,
                   k.dividendDistributableKES, k.activeLoanPrincipalOutKES,
                   k.activeLoanBalanceDueKES, k.totalCashAndMpesaInKES, k.mpesaInKES,
                   k.bankCashInKES})
    num(v);
  out += std::to_string(k.memberCount) + "|" + std::to_string(k.activeLoanCount) + "|" +
         std::to_string(k.clearedLoanCount) + "|" + std::to_string(k.receiptCount) + "|" +
         std::to_string(k.unmatchedMpesaCount) + "\n";
  // The share-out totals come from a separate call, so their distributable figure is compared as
  // well as the one in the summary.
  TChamaSummary share;
  db.GetShareOutTotals(share);
  num(share.dividendDistributableKES);
  return out;
}

// Each loan's amount repaid is the sum of the repayments on its receipts, and what is due is
// what that leaves of the total repayable.
void ExpectLoansEqualTheirReceipts(TChamaDB& db) {
  // The stored totals are checked against a sum made afresh from the receipts. Reversals carry
  // negative amounts, so a reversed repayment cancels out in the sum. A remainder below one cent
  // counts as fully paid.
  for (auto l = db.OpenQuery(
           "SELECT l.loan_no, l.total_repayable_kes, l.amount_repaid_kes, l.balance_due_kes, "
           "(SELECT COALESCE(SUM(loan_repaid_kes), 0) FROM member_receipts r WHERE r.loan_id = "
           "l.id) AS summed FROM loans l;");
       !l.Eof(); l.Next()) {
    SCOPED_TRACE(l.Text("loan_no"));
    EXPECT_NEAR(l.Float("amount_repaid_kes"), l.Float("summed"), 1e-6);
    const double left = l.Float("total_repayable_kes") - l.Float("summed");
    EXPECT_NEAR(l.Float("balance_due_kes"), left < 0.01 ? 0 : left, 1e-6);
  }
}

// Two ledgers with the same members: "ours" takes the mistake and its correction, "clean"
// never sees the mistake.
struct Books {
  // A reference, so the database has to outlive the Books that uses it.
  TChamaDB& db;
  int64_t wanjiku = 0, otieno = 0, akinyi = 0;
};

// Registers the members in a fixed order with fixed balances, so two fresh ledgers start out
// alike.
Books Register(TChamaDB& db) {
  Books b{db};
  std::string msg;
  db.SaveMember("CHM001", "Wanjiku Kamau", "", "0712000001", "", 20000, 2000, b.wanjiku, msg);
  db.SaveMember("CHM002", "Otieno Odhiambo", "", "0712000002", "", 35000, 500, b.otieno, msg);
  db.SaveMember("CHM003", "Akinyi Atieno", "", "0712000003", "", 1000, 0, b.akinyi, msg);
  return b;
}

// The amounts are shares, welfare, loan repayment and fines. Returns the receipt number, which is
// what Reverse needs. The check is an EXPECT because gtest's ASSERT macros work only in functions
// that return void.
std::string Post(Books& b, int64_t member, const char* mode, const char* code, double sh,
                 double wf, double ln, double fn) {
  TChamaReceiptRecord r;
  std::string msg;
  EXPECT_TRUE(b.db.PostReceipt(member, mode, code, sh, wf, ln, fn, "", r, msg)) << msg;
  return r.receipt_no;
}

// A failed ASSERT here leaves only this helper; the calling step carries on.
void Reverse(Books& b, const std::string& receiptNo) {
  TChamaReceiptRecord r;
  std::string msg;
  ASSERT_TRUE(b.db.ReverseReceipt(receiptNo, "posted in error", "", r, msg)) << msg;
  EXPECT_EQ(r.reversal_of, receiptNo);
  EXPECT_EQ(r.notes, "Reversal of " + receiptNo + ": posted in error");
}

// Lends to Wanjiku with Otieno as guarantor, at 5% a month for 3 months: the default 50,000
// carries 7,500 interest, so 57,500 is to be repaid. The tests below rely on that figure.
std::string IssueLoan(Books& b, double principal = 50000) {
  TLoanRecord loan;
  std::string msg;
  EXPECT_TRUE(b.db.IssueLoan(b.wanjiku, principal, 5, 3, b.otieno, 0, "", loan, msg)) << msg;
  return loan.loan_no;
}

// Returns the new entry's id, the handle by which ReverseMeetingEntry finds it.
int64_t Meeting(Books& b, const char* kind, double amount, const char* status = "") {
  int64_t id = 0;
  std::string msg;
  EXPECT_TRUE(b.db.AddMeetingEntry("2026-03-15", b.wanjiku, "", kind, amount, status, "", id, msg))
      << msg;
  return id;
}

// Neither the phone nor the account text belongs to a registered member, so the payment is parked
// for assignment by hand instead of being posted.
std::string ParkStatementLine(TempDir& dir, Books& b) {
  const std::string csv = dir.File("statement.csv");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the import reads it.
  std::ofstream(csv) << "QKX0000001,2026-03-14 09:00,0799999999,JOHN DOE,NOBODY,1500\r\n";
  int64_t matched = 0, parked = 0, skipped = 0;
  std::string msg;
  EXPECT_TRUE(b.db.ImportMpesaCsv(csv, matched, parked, skipped, msg)) << msg;
  EXPECT_EQ(parked, 1);
  return csv;
}

// Id 1 is the first parked payment, so this works only in a ledger where ParkStatementLine has run
// once.
void Assign(Books& b, int64_t member) {
  TChamaReceiptRecord r;
  std::string msg;
  ASSERT_TRUE(b.db.AssignUnmatched(1, member, "shares", r, msg)) << msg;
}

// One scenario as three steps. The later step runs on books that have been corrected, so it also
// shows that the ledger still accepts and refuses the same things afterwards.
struct CorrectionCase {
  const char* name;
  std::function<void(Books&)> before;   // in both ledgers
  std::function<void(Books&)> mistake;  // only in ours: the mistake and its correction
  std::function<void(Books&)> after;    // in both ledgers
};

class CorrectionTest : public LedgerTest {};

TEST_F(CorrectionTest, CorrectedBooksEqualBooksWithoutTheMistake) {
  // The balance named here is 57,500 less the 11,500 repaid before the mistake.
  const std::string loanRefusal =
      "Wanjiku Kamau (CHM001) still has an active unpaid loan balance of KES 46,000.00. Clear "
      "existing loan before issuing a new one.";
  // Each mistake uses amounts unlike those in the other steps, such as 99,999,999,999 in shares or
  // a repayment with cents, so that anything left behind shows up in the figures.
  const CorrectionCase cases[] = {
      {"plain contribution", [](Books& b) { Post(b, b.wanjiku, "CASH", "", 1000, 0, 0, 0); },
       [](Books& b) { Reverse(b, Post(b, b.wanjiku, "CASH", "", 99999999999, 0, 0, 0)); },
       [](Books& b) { Post(b, b.wanjiku, "CASH", "", 999, 0, 0, 0); }},
      {"loan repayment", [](Books& b) { IssueLoan(b); },
       [](Books& b) { Reverse(b, Post(b, b.wanjiku, "M-Pesa", "QKA1", 0, 0, 11500.37, 0)); },
       [](Books& b) { Post(b, b.wanjiku, "M-Pesa", "QKA2", 0, 0, 11500, 0); }},
      {"repayment that cleared the loan",
       [](Books& b) {
         IssueLoan(b);
         Post(b, b.wanjiku, "CASH", "", 0, 0, 11500, 0);
       },
       [](Books& b) {
         // Only 46,000 is owed, so 50,000 clears the loan with 4,000 to spare. The reversal has to
         // undo both the clearing and whatever became of the surplus, since all totals are
         // compared.
         const std::string clearing = Post(b, b.wanjiku, "CASH", "", 0, 0, 50000, 0);
         TLoanRecord loan;
         // Numbers start at 0001 in each fresh ledger, and the year comes from the test clock.
         ASSERT_TRUE(b.db.LoadLoan("LN-2026-0001", loan));
         ASSERT_EQ(loan.status, "CLEARED");
         Reverse(b, clearing);
         ASSERT_TRUE(b.db.LoadLoan("LN-2026-0001", loan));
         EXPECT_EQ(loan.status, "ACTIVE");
       },
       [&](Books& b) {
         // Active again, so a second loan is refused as it is without the mistake.
         TLoanRecord loan;
         std::string msg;
         // The refusal depends on the member's outstanding balance, so it shows that the reversal
         // restored the debt as well as the loan's status.
         EXPECT_FALSE(b.db.IssueLoan(b.wanjiku, 1000, 5, 3, 0, 0, "", loan, msg));
         EXPECT_EQ(msg, loanRefusal);
       }},
      {"receipt with a fine part", [](Books& b) { Post(b, b.akinyi, "CASH", "", 100, 0, 0, 0); },
       [](Books& b) { Reverse(b, Post(b, b.wanjiku, "Bank", "BK77", 100, 50, 0, 250)); },
       [](Books& b) { Post(b, b.wanjiku, "CASH", "", 0, 0, 0, 50); }},
      {"assigned M-Pesa payment", [&](Books& b) { ParkStatementLine(dir_, b); },
       [](Books& b) {
         // Assigning creates the ledger's first receipt, hence the number reversed next. The
         // reversal must put the payment back among the unmatched ones, or the later assignment to
         // Akinyi would be refused.
         Assign(b, b.otieno);
         Reverse(b, "CHM-2026-0001");
       },
       [](Books& b) { Assign(b, b.akinyi); }},
      {"meeting fine", [](Books& b) { Meeting(b, "Late Arrival Fine", 200); },
       [](Books& b) {
         int64_t id = 0;
         std::string msg;
         // The inner call records the entry first and passes on its id; the id variable receives
         // that of the reversing entry.
         ASSERT_TRUE(b.db.ReverseMeetingEntry(Meeting(b, "Absent Fine", 5000), "wrong member",
                                              "Mary (Chair)", id, msg))
             << msg;
       },
       [](Books& b) { Meeting(b, "Absent Fine", 500, "UNPAID"); }},
      {"welfare payout", [](Books& b) { Meeting(b, "Late Arrival Fine", 100); },
       [](Books& b) {
         int64_t id = 0;
         std::string msg;
         // A payout takes money out of the kitty, so its reversal has to put 1,500 back, the
         // opposite direction to the fine above.
         ASSERT_TRUE(b.db.ReverseMeetingEntry(Meeting(b, "Welfare Payout - Hospital", 1500),
                                              "paid twice", "", id, msg))
             << msg;
       },
       [](Books& b) { Meeting(b, "Welfare Payout - Bereavement", 300); }},
      {"loan issued by mistake", [](Books& b) { Post(b, b.wanjiku, "CASH", "", 500, 0, 0, 0); },
       [](Books& b) {
         TLoanRecord loan;
         std::string msg;
         // The loan is cancelled before anything is repaid on it; a loan with repayments is
         // refused, as the refusals test shows.
         ASSERT_TRUE(b.db.CancelLoan(IssueLoan(b, 50000), "wrong amount", "", loan, msg)) << msg;
         EXPECT_EQ(loan.status, "CANCELLED");
         EXPECT_EQ(loan.cancel_reason, "wrong amount");
       },
       [](Books& b) {
         // A new loan is possible only if the cancelled one no longer counts as owed. Its number
         // is 0002 in one ledger and 0001 in the other, which Figures does not compare.
         IssueLoan(b, 6000);
         Post(b, b.wanjiku, "CASH", "", 0, 0, 1000, 0);
       }},
  };
  for (const CorrectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case gives empty ledgers, so receipt and loan numbers start again.
    // It is declared before the databases and so is destroyed after they have closed their files.
    TempDir place;
    TChamaDB oursDb(place.File("ours.sqlite3")), cleanDb(place.File("clean.sqlite3"));
    Books ours = Register(oursDb), clean = Register(cleanDb);
    c.before(ours);
    c.before(clean);
    // The one step the clean ledger does not take.
    c.mistake(ours);
    c.after(ours);
    c.after(clean);
    EXPECT_EQ(Figures(oursDb), Figures(cleanDb));
    ExpectLoansEqualTheirReceipts(oursDb);
  }
}

TEST_F(CorrectionTest, ReversalReceiptNegatesEveryPartAndKeepsTheOriginal) {
  Books b{db()};
  b.wanjiku = AddMember("CHM001", "Wanjiku Kamau", 20000, "", 100);
  b.otieno = AddMember("CHM002", "Otieno Odhiambo", 35000);
  IssueLoan(b);
  TChamaReceiptRecord original, reversal;
  std::string msg;
  // Fills all four parts so each sign can be checked: 1,000 + 200 + 11,500 + 300 = 13,000. The
  // interest share of the repayment is 11,500 x 7,500 / 57,500 = 1,500.
  ASSERT_TRUE(db().PostReceipt(b.wanjiku, "M-Pesa Paybill", "QK7ABC1234", 1000, 200, 11500, 300,
                               "", original, msg));
  // The spaces around the number and the reason are deliberate: both are trimmed, as the note
  // checked below shows.
  ASSERT_TRUE(db().ReverseReceipt(" " + original.receipt_no + " ", "  wrong member  ",
                                  "Mary Wambui", reversal, msg))
      << msg;
  EXPECT_EQ(reversal.receipt_no, "CHM-2026-0002");
  EXPECT_EQ(reversal.member_id, b.wanjiku);
  EXPECT_EQ(reversal.payment_mode, "M-Pesa Paybill");
  // The reversal carries no code of its own; the original keeps it, and the correction record
  // lists it as released.
  EXPECT_EQ(reversal.ref_code, "");
  EXPECT_DOUBLE_EQ(reversal.shares_paid_kes, -1000);
  EXPECT_DOUBLE_EQ(reversal.welfare_paid_kes, -200);
  EXPECT_DOUBLE_EQ(reversal.loan_repaid_kes, -11500);
  EXPECT_NEAR(reversal.interest_portion_kes, -1500, 1e-9);
  EXPECT_DOUBLE_EQ(reversal.fines_paid_kes, -300);
  EXPECT_DOUBLE_EQ(reversal.total_paid_kes, -13000);
  // The balances after the reversal are those from before the receipt: 20,000 in shares and the
  // full 57,500 owed.
  EXPECT_DOUBLE_EQ(reversal.shares_after_kes, 20000);
  EXPECT_DOUBLE_EQ(reversal.loan_bal_after_kes, 57500);
  EXPECT_EQ(reversal.notes, "Reversal of CHM-2026-0001: wrong member");
  EXPECT_EQ(reversal.created_at, "2026-03-15 10:30:45");

  // The original reads as it was, its code included, and says what reversed it.
  TChamaReceiptRecord again;
  ASSERT_TRUE(db().LoadReceipt(original.receipt_no, again));
  EXPECT_EQ(again.ref_code, "QK7ABC1234");
  EXPECT_DOUBLE_EQ(again.total_paid_kes, 13000);
  EXPECT_EQ(again.reversed_by, "CHM-2026-0002");
  EXPECT_EQ(again.reversed_reason, "wrong member");
  auto c = db().OpenQuery("SELECT * FROM corrections;");
  EXPECT_EQ(c.Text("kind"), "RECEIPT");
  EXPECT_EQ(c.Text("made_by"), "Mary Wambui");
  EXPECT_EQ(c.Text("made_at"), "2026-03-15 10:30:45");
  EXPECT_EQ(c.Text("released_code"), "QK7ABC1234");

  // The code is free for the payment's right member; a statement carrying it is still skipped.
  TChamaReceiptRecord right;
  // The code is typed in lower case here and refused in upper case just below, so codes are
  // compared without regard to case. The release allows one new use, after which the duplicate
  // check applies again.
  ASSERT_TRUE(db().PostReceipt(b.otieno, "M-Pesa Paybill", "qk7abc1234", 13000, 0, 0, 0, "",
                               right, msg))
      << msg;
  EXPECT_FALSE(db().PostReceipt(b.otieno, "M-Pesa", "QK7ABC1234", 1, 0, 0, 0, "", right, msg));
  EXPECT_EQ(msg, "DUPLICATE BLOCKED: Reference \"QK7ABC1234\" was already recorded on Receipt "
                 "CHM-2026-0003!");
  const std::string csv = dir_.File("again.csv");
  std::ofstream(csv) << "QK7ABC1234,2026-03-14 09:00,0712000001,W K,CHM001,13000\r\n";
  int64_t matched = 0, parked = 0, skipped = 0;
  ASSERT_TRUE(db().ImportMpesaCsv(csv, matched, parked, skipped, msg));
  // The statement's phone and account fit a member, yet the line is skipped because its code is
  // already on the books; importing it would count the payment twice.
  EXPECT_EQ(skipped, 1);
  TChamaSummary k;
  db().GetSummary(k);
  // Three receipts exist, but the reversed one and its reversal are not counted, which leaves the
  // corrected posting.
  EXPECT_EQ(k.receiptCount, 1);
}

// Reverses a receipt other than the one that cleared the loan. 20,000 + 37,500 pays the whole
// 57,500; without the first payment 37,500 remains repaid and 20,000 is due, so the loan has to
// become active again.
TEST_F(CorrectionTest, ReversingAnEarlierRepaymentKeepsTheLoanEqualToItsReceipts) {
  Books b{db()};
  b.wanjiku = AddMember("CHM001", "Wanjiku Kamau", 20000);
  b.otieno = AddMember("CHM002", "Otieno Odhiambo", 35000);
  const std::string loanNo = IssueLoan(b);
  const std::string first = Post(b, b.wanjiku, "CASH", "", 0, 0, 20000, 0);
  Post(b, b.wanjiku, "CASH", "", 0, 0, 37500, 0);  // clears the loan
  Reverse(b, first);
  TLoanRecord loan;
  ASSERT_TRUE(db().LoadLoan(loanNo, loan));
  EXPECT_EQ(loan.status, "ACTIVE");
  EXPECT_DOUBLE_EQ(loan.amount_repaid_kes, 37500);
  EXPECT_DOUBLE_EQ(loan.balance_due_kes, 20000);
  // The member row keeps its own copy of the balance, which has to follow the loan's.
  EXPECT_DOUBLE_EQ(MemberFloat(b.wanjiku, "active_loan_bal_kes"), 20000);
  ExpectLoansEqualTheirReceipts(db());
}

// A reversal can leave a member with two active loans, which issuing alone refuses. The member's
// balance then shows the older loan, and repayments go to it first.
TEST_F(CorrectionTest, ALoanActiveAgainBesideANewerOneKeepsTheMemberOwing) {
  Books b{db()};
  b.wanjiku = AddMember("CHM001", "Wanjiku Kamau", 20000);
  b.otieno = AddMember("CHM002", "Otieno Odhiambo", 35000);
  IssueLoan(b, 10000);  // 11,500 to repay
  const std::string clearing = Post(b, b.wanjiku, "CASH", "", 0, 0, 11500, 0);
  IssueLoan(b, 5000);  // allowed: nothing owed; 5,750 to repay
  Reverse(b, clearing);
  EXPECT_DOUBLE_EQ(MemberFloat(b.wanjiku, "active_loan_bal_kes"), 11500);  // the older loan
  // Clearing the older loan leaves the newer one owed, so a third loan is still refused.
  Post(b, b.wanjiku, "CASH", "", 0, 0, 11500, 0);
  // With the older loan settled, the balance moves on to the newer one instead of dropping to
  // zero, which would let a third loan through.
  EXPECT_DOUBLE_EQ(MemberFloat(b.wanjiku, "active_loan_bal_kes"), 5750);
  TLoanRecord loan;
  std::string msg;
  EXPECT_FALSE(db().IssueLoan(b.wanjiku, 100, 5, 1, 0, 0, "", loan, msg));
  ExpectLoansEqualTheirReceipts(db());
}

TEST_F(CorrectionTest, RefusalsChangeNothing) {
  Books b{db()};
  b.wanjiku = AddMember("CHM001", "Wanjiku Kamau", 20000);
  b.otieno = AddMember("CHM002", "Otieno Odhiambo", 35000);
  const std::string repaid = IssueLoan(b);
  // Becomes receipt CHM-2026-0001. Its 100 stands on the loan, which is why cancelling that loan
  // is refused below.
  Post(b, b.wanjiku, "CASH", "", 0, 0, 100, 0);
  TLoanRecord spare;
  std::string msg;
  ASSERT_TRUE(db().IssueLoan(b.otieno, 1000, 5, 1, 0, 0, "", spare, msg)) << msg;
  ASSERT_TRUE(db().CancelLoan(spare.loan_no, "duplicate", "", spare, msg)) << msg;
  Reverse(b, Post(b, b.otieno, "CASH", "", 10, 0, 0, 0));  // CHM-2026-0002, reversed by 0003
  const int64_t fine = Meeting(b, "Late Arrival Fine", 50);
  int64_t fineReversal = 0;
  ASSERT_TRUE(db().ReverseMeetingEntry(fine, "waived", "", fineReversal, msg)) << msg;
  // Not reversed, so a missing reason is the only ground for refusing it.
  const int64_t standing = Meeting(b, "Late Arrival Fine", 70);

  const std::string reason = "Please enter the reason for this correction.";
  enum class Op { kReceipt, kLoan, kMeeting };
  struct Refusal {
    Op op;
    std::string ref;
    std::string why;
    std::string msg;
  };
  // For each kind of correction: one already made, an unknown reference and a missing reason, then
  // the cases special to it, such as reversing a reversal. A reason of only blanks counts as
  // missing.
  const Refusal refusals[] = {
      {Op::kReceipt, "CHM-2026-0002", "again",
       "Receipt CHM-2026-0002 was already reversed by Receipt CHM-2026-0003."},
      {Op::kReceipt, "CHM-2026-0003", "undo",
       "Receipt CHM-2026-0003 is the reversal of Receipt CHM-2026-0002 and cannot itself be "
       "reversed."},
      {Op::kReceipt, "CHM-2026-0999", "typo", "Receipt not found."},
      {Op::kReceipt, "CHM-2026-0001", " \t ", reason},
      {Op::kLoan, repaid, "wrong", "Loan " + repaid +
                                       " has KES 100.00 repaid on it and cannot be cancelled. "
                                       "Reverse its repayment receipts first."},
      {Op::kLoan, spare.loan_no, "again", "Loan " + spare.loan_no + " is already cancelled."},
      {Op::kLoan, "LN-2026-0999", "typo", "Loan not found."},
      {Op::kLoan, repaid, "", reason},
      {Op::kMeeting, std::to_string(fine), "again",
       "Meeting entry " + std::to_string(fine) + " was already reversed by entry " +
           std::to_string(fineReversal) + "."},
      {Op::kMeeting, std::to_string(fineReversal), "undo",
       "Meeting entry " + std::to_string(fineReversal) + " is the reversal of entry " +
           std::to_string(fine) + " and cannot itself be reversed."},
      {Op::kMeeting, "999", "typo", "Meeting entry not found."},
      {Op::kMeeting, std::to_string(standing), "", reason},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.msg);
    // Dump is taken anew for each case, so a change is pinned to the refusal that caused it.
    const std::string before = Dump();
    bool done = true;
    switch (r.op) {
      case Op::kReceipt: {
        TChamaReceiptRecord out;
        // The stale value shows that a refusal clears the output record, so a caller cannot take
        // an earlier result for a new one. The loan and meeting cases check the same, with id 77
        // having to become 0.
        out.receipt_no = "stale";
        done = db().ReverseReceipt(r.ref, r.why, "", out, msg);
        EXPECT_EQ(out.receipt_no, "");
        break;
      }
      case Op::kLoan: {
        TLoanRecord out;
        out.loan_no = "stale";
        done = db().CancelLoan(r.ref, r.why, "", out, msg);
        EXPECT_EQ(out.loan_no, "");
        break;
      }
      case Op::kMeeting: {
        int64_t id = 77;
        done = db().ReverseMeetingEntry(std::stoll(r.ref), r.why, "", id, msg);
        EXPECT_EQ(id, 0);
        break;
      }
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(msg, r.msg);
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(CorrectionTest, AFailureWhileRecordingRollsEveryCorrectionBackWhole) {
  Books b{db()};
  b.wanjiku = AddMember("CHM001", "Wanjiku Kamau", 20000);
  b.otieno = AddMember("CHM002", "Otieno Odhiambo", 35000);
  IssueLoan(b);
  // Touches shares, fines, a loan and an M-Pesa code, so the reversal has changes of several kinds
  // to roll back.
  const std::string receiptNo = Post(b, b.wanjiku, "M-Pesa", "QK7ABC1234", 100, 0, 11500, 50);
  TLoanRecord spare;
  std::string msg;
  ASSERT_TRUE(db().IssueLoan(b.otieno, 1000, 5, 1, 0, 0, "", spare, msg)) << msg;
  const int64_t fine = Meeting(b, "Late Arrival Fine", 50);
  // The correction record is written last: everything before it must go too.
  db().Prepare(
          "CREATE TRIGGER no_record BEFORE INSERT ON corrections BEGIN SELECT RAISE(ABORT, "
          "'correction refused'); END;")
      .Execute();
  // Taken once for all three attempts: each has to fail and leave nothing behind, or the final
  // comparison shows it. The trigger's own text reaching msg proves that the failure came from the
  // last write and not from an earlier refusal.
  const std::string before = Dump();
  TChamaReceiptRecord reversal;
  EXPECT_FALSE(db().ReverseReceipt(receiptNo, "test", "", reversal, msg));
  EXPECT_EQ(msg, "correction refused");
  TLoanRecord loan;
  EXPECT_FALSE(db().CancelLoan(spare.loan_no, "test", "", loan, msg));
  EXPECT_EQ(msg, "correction refused");
  int64_t id = 0;
  EXPECT_FALSE(db().ReverseMeetingEntry(fine, "test", "", id, msg));
  EXPECT_EQ(msg, "correction refused");
  EXPECT_EQ(Dump(), before);
}

TEST_F(CorrectionTest, AFileFromAnEarlierBuildGainsTheCorrectionsTable) {
  const std::string path = dir_.File("old/tandaro.sqlite3");
  // Closes the fixture's database, which is replaced below by one opened on the altered file.
  db_.reset();
  {
    // Creates a complete file, then closes it at the end of the block so the raw connection has it
    // to itself.
    TChamaDB first(path);
  }
  sqlite3* raw = nullptr;
  // Uses SQLite directly because opening the file through TChamaDB would put the missing table
  // back.
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  sqlite3_exec(raw, "DROP TABLE corrections;", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  // Opening is what adds the table. From here on db() and the fixture's helpers work on this file.
  db_ = std::make_unique<TChamaDB>(path);
  Books b{db()};
  b.wanjiku = AddMember("CHM001", "Wanjiku Kamau", 20000);
  TChamaReceiptRecord r;
  std::string msg;
  // A reversal writes a correction record, so it can succeed only if the table is there with the
  // columns it needs.
  EXPECT_TRUE(db().ReverseReceipt(Post(b, b.wanjiku, "CASH", "", 5, 0, 0, 0), "test", "", r, msg))
      << msg;
  EXPECT_EQ(Count("corrections"), 1);
}

}  // namespace
}  // namespace tandaro::test
