// Receipt posting (the split of a payment is in receipt_split.h): the member's new totals, the
// loan's repayment, receipt numbers and the receipt read.
#include <cstdio>

#include "base/text_util.h"
#include "ledger/correction_sql.h"
#include "ledger/made_by.h"
#include "ledger/member_standing.h"
#include "ledger/input_rules.h"
#include "ledger/receipt_post.h"
#include "ledger/reference_lock.h"
#include "ledger/receipt_split.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

// The number is padded to at least four digits: 7 in 2025 gives CHM-2025-0007, while 12345 is
// printed in full. The year is the clock's current one, not that of the payment date, and the
// sequence does not restart with a new year.
std::string FormatReceiptNo(int64_t seq) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "CHM-%s-%04lld", tandaro::clock::NowText("%Y").c_str(),
                static_cast<long long>(seq));
  return buf;
}

}  // namespace

namespace tandaro::ledger {

// Stops at the first part that fails, in the order listed here, and leaves msg untouched when all
// pass.
bool PartsInWholeCents(const TPaymentParts& parts, std::string& msg) {
  for (const auto& [amount, field] :
       {std::pair{parts.sharesKes, "Shares (KES)"}, std::pair{parts.welfareKes, "Welfare (KES)"},
        std::pair{parts.loanRepayKes, "Loan repayment (KES)"},
        std::pair{parts.finesKes, "Fines (KES)"}}) {
    if (!HasWholeCents(amount)) {
      msg = CentsRefusal(field);
      return false;
    }
  }
  return true;
}

// Every check that can refuse comes before the first UPDATE, which is how a refusal leaves nothing
// written; a new check belongs above the writes too. The member and loan are read, SplitReceipt
// does the arithmetic, and its results go to the loan, the member and the receipt row in turn.
bool PostReceiptRows(TChamaDB& db, const ReceiptInput& in, std::string& receiptNo,
                     std::string& msg) {
  receiptNo.clear();
  msg.clear();
  // Filled by position, and all four are doubles, so a changed field order in ReceiptParts would
  // still compile but credit the wrong account.
  const ReceiptParts parts{in.sharesKes, in.welfareKes, in.loanRepayKes, in.finesKes};
  // An infinite or absurdly large total is no amount anyone paid: refused like an empty receipt.
  if (!IsReceivable(parts)) {
    msg = "Please enter a contribution or loan repayment amount greater than KES 0.";
    return false;
  }
  if (!PartsInWholeCents({in.sharesKes, in.welfareKes, in.loanRepayKes, in.finesKes}, msg))
    return false;
  // Trimmed and upper-cased before both the check and the insert, so " qx12 " and "QX12" count as
  // the same code.
  const std::string ref = UpperAscii(Trim(in.refCode));
  // Any mode containing "CASH", in whatever letter case, may go without a code.
  if (ref.empty() && UpperAscii(in.paymentMode).find("CASH") == std::string::npos) {
    msg = "Please enter the M-Pesa or Bank Deposit Confirmation Code so it cannot be recorded "
          "twice.";
    return false;
  }
  if (!ref.empty() && !ReferenceFree(db, ref, msg)) return false;
  double oldShares = 0, oldWelfare = 0, oldFines = 0;
  std::string paidOn;
  {
    auto q = db.Prepare("SELECT * FROM members WHERE id = :id;");
    q.Bind(":id", in.memberId).Open();
    if (q.Eof()) {
      msg = "Please select a registered member first.";
      return false;
    }
    // Money is settled before a member leaves: nothing new is received from one who has left.
    if (const std::string left = LeftGroupRefusal(
            db, in.memberId, "A receipt cannot be posted for a member who has left.");
        !left.empty()) {
      msg = left;
      return false;
    }
    // These totals are read in the same write transaction that stores the new ones, so no other
    // posting can change them in between and be overwritten.
    oldShares = q.Float("shares_kes");
    oldWelfare = q.Float("welfare_kes");
    oldFines = q.Float("fines_paid_kes");
    if (!ReadPaymentDate(in.paidOn, in.paidOnFromStatement ? "" : q.Text("joined_at"), paidOn,
                         msg))
      return false;
  }
  // Stays 0 when the member has no active loan, and the receipt row then stores that 0 as its
  // loan_id.
  int64_t loanId = 0;
  ActiveLoan loan;
  {
    // Should there be two active loans, the lowest id is repaid first; money beyond its balance
    // goes to shares, not to the second loan.
    auto q = db.Prepare(
        "SELECT * FROM loans WHERE member_id = :id AND status = 'ACTIVE' ORDER BY id ASC LIMIT 1;");
    q.Bind(":id", in.memberId).Open();
    if (!q.Eof()) {
      loanId = q.Int("id");
      loan.present = true;
      loan.totalRepayable = q.Float("total_repayable_kes");
      loan.interest = q.Float("interest_kes");
      loan.amountRepaid = q.Float("amount_repaid_kes");
      loan.balanceDue = q.Float("balance_due_kes");
    }
  }
  const ReceiptSplit split = SplitReceipt(parts, loan);
  // One value serves both the member row and the receipt's shares_after_kes, so the two agree.
  const double newShares = oldShares + split.shares;
  // The member's loan balance after the receipt. A member has two active loans only when a
  // reversal made a cleared loan active again after a newer one was issued; when the receipt
  // clears the older, the newer one's balance is what the member still owes.
  double memberLoanBalance = split.loanBalanceAfter;
  // The older loan still reads ACTIVE at this point because its update comes later, so it has to
  // be excluded by id. If it owed 500 and the newer one 3,000, a repayment of 500 leaves the
  // member's balance at 3,000.
  if (loan.present && split.loanCleared) {
    auto q = db.Prepare(
        "SELECT balance_due_kes FROM loans WHERE member_id = :id AND status = 'ACTIVE' AND id <> "
        ":lid ORDER BY id ASC LIMIT 1;");
    q.Bind(":id", in.memberId).Bind(":lid", loanId).Open();
    if (!q.Eof()) memberLoanBalance = q.Float("balance_due_kes");
  }

  {
    // Nothing is reserved here: the number holds because the caller's write transaction keeps
    // other receipts out until the insert below.
    auto q = db.Prepare("SELECT COALESCE(MAX(id), 0) + 1 AS nxt FROM member_receipts;");
    q.Open();
    receiptNo = FormatReceiptNo(q.Int("nxt"));
  }
  // The receipt is dated the day the money came, at the moment it is posted.
  const std::string stamp = paidOn + tandaro::clock::NowText(" %H:%M:%S");

  // Skipped when there is no loan or nothing was applied to it, so the loan row is not rewritten
  // for a plain contribution.
  if (split.loanMoves) {
    db.Prepare(
          "UPDATE loans SET amount_repaid_kes = :rep, balance_due_kes = :bal, status = :st "
          "WHERE id = :lid;")
        .Bind(":rep", split.loanRepaidAfter)
        .Bind(":bal", split.loanBalanceAfter)
        .Bind(":st", split.loanCleared ? "CLEARED" : "ACTIVE")
        .Bind(":lid", loanId)
        .Execute();
  }
  // Stores finished totals and not increments, so it relies on the values read above still being
  // current.
  db.Prepare(
        "UPDATE members SET shares_kes = :sh, welfare_kes = :wf, fines_paid_kes = :fn, "
        "active_loan_bal_kes = :lbal WHERE id = :mid;")
      .Bind(":sh", newShares)
      .Bind(":wf", oldWelfare + split.welfare)
      .Bind(":fn", oldFines + split.fines)
      .Bind(":lbal", memberLoanBalance)
      .Bind(":mid", in.memberId)
      .Execute();
  auto ins = db.Prepare(
      "INSERT INTO member_receipts ( receipt_no, member_id, loan_id, payment_mode, ref_code,  "
      "shares_paid_kes, welfare_paid_kes, loan_repaid_kes, interest_portion_kes, fines_paid_kes, "
      " total_paid_kes, shares_after_kes, loan_bal_after_kes, notes, created_at, made_by) VALUES "
      "( :rno, :mid, :lid, :pm, :rf, :sh, :wf, :ln, :intp, :fn, :tot, :sha, :lba, :nt, :ts, :by);");
  // The split amounts are stored, not the ones typed in. Without an active loan, 500 for shares
  // and 300 for a loan become 800 in shares and 0 repaid, with a total of 800.
  ins.Bind(":rno", receiptNo)
      .Bind(":mid", in.memberId)
      .Bind(":lid", loanId)
      .Bind(":pm", Trim(in.paymentMode))
      .Bind(":sh", split.shares)
      .Bind(":wf", split.welfare)
      .Bind(":ln", split.loanApplied)
      .Bind(":intp", split.interestPortion)
      .Bind(":fn", split.fines)
      .Bind(":tot", split.total)
      .Bind(":sha", newShares)
      .Bind(":lba", memberLoanBalance)
      .Bind(":nt", Trim(in.notes))
      .Bind(":ts", stamp)
      .Bind(":by", MadeBy(in.madeBy));
  // A receipt without a code stores NULL and not an empty text, which keeps "no code" distinct
  // from a code's value.
  if (ref.empty()) {
    ins.BindNull(":rf");
  } else {
    ins.Bind(":rf", ref);
  }
  ins.Execute();
  return true;
}

}  // namespace tandaro::ledger

// Gives a preview only: another receipt posted in the meantime takes this number, and
// PostReceiptRows works out its own when it runs.
void TChamaDB::NextReceiptNo(std::string& receiptNo) {
  auto q = conn_.Prepare("SELECT COALESCE(MAX(id), 0) + 1 AS nxt FROM member_receipts;");
  q.Open();
  receiptNo = FormatReceiptNo(q.Int("nxt"));
}

// The record is reset before the lookup, so an unknown number leaves it empty. The inner join
// means a receipt is found only together with its member's row.
bool TChamaDB::LoadReceipt(const std::string& receiptNo, TChamaReceiptRecord& r) {
  r = TChamaReceiptRecord{};
  auto q = conn_.Prepare("SELECT r.*, m.member_no, m.full_name" RECEIPT_CORRECTION_COLUMNS
                         " FROM member_receipts r JOIN members m ON m.id = r.member_id"
                         RECEIPT_CORRECTION_JOINS " WHERE r.receipt_no = :rno LIMIT 1;");
  q.Bind(":rno", Trim(receiptNo)).Open();
  if (q.Eof()) return false;
  r.id = q.Int("id");
  r.receipt_no = q.Text("receipt_no");
  r.member_id = q.Int("member_id");
  r.member_no = q.Text("member_no");
  r.full_name = q.Text("full_name");
  r.payment_mode = q.Text("payment_mode");
  // Read from the query's code_shown column and not from ref_code, so a change to the SELECT must
  // keep supplying that name.
  r.ref_code = q.Text("code_shown");
  r.shares_paid_kes = q.Float("shares_paid_kes");
  r.welfare_paid_kes = q.Float("welfare_paid_kes");
  r.loan_repaid_kes = q.Float("loan_repaid_kes");
  r.interest_portion_kes = q.Float("interest_portion_kes");
  r.fines_paid_kes = q.Float("fines_paid_kes");
  r.total_paid_kes = q.Float("total_paid_kes");
  r.shares_after_kes = q.Float("shares_after_kes");
  r.loan_bal_after_kes = q.Float("loan_bal_after_kes");
  r.notes = q.Text("notes");
  r.created_at = q.Text("created_at");
  r.made_by = q.Text("made_by");
  r.reversal_of = q.Text("reversal_of");
  r.reversed_by = q.Text("reversed_by");
  r.reversed_reason = q.Text("reversed_reason");
  return true;
}

bool TChamaDB::PostReceipt(int64_t memberId, const std::string& paymentMode,
                           const std::string& refCode, double sharesKes, double welfareKes,
                           double loanRepayKes, double finesKes, const std::string& notes,
                           TChamaReceiptRecord& receipt, std::string& msg,
                           const std::string& who, const std::string& paidOn) {
  receipt = TChamaReceiptRecord{};
  msg.clear();
  // Also filled by position, with neighbouring strings and doubles that could be swapped
  // unnoticed. paidOnFromStatement is left at false, so the joining date limits paidOn here.
  const tandaro::ledger::ReceiptInput in{memberId,   paymentMode,  refCode,  sharesKes, welfareKes,
                                         loanRepayKes, finesKes, notes, who, paidOn};
  std::string receiptNo;
  // Checks and writes share one write transaction: a code posted meanwhile cannot slip in.
  const bool posted = tandaro::ledger::RunWrite(conn_, msg, [&] {
    return tandaro::ledger::PostReceiptRows(*this, in, receiptNo, msg);
  });
  // A refusal skips the read, leaving receipt empty and the reason in msg. After a posting the
  // record comes from the stored row, so it shows the amounts as split and not as passed in.
  return posted && LoadReceipt(receiptNo, receipt);
}
