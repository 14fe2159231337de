// Corrections: reversing a receipt, cancelling a loan issued by mistake, reversing a meeting
// entry or one of the group's expenses, income or transfers, dismissing a parked payment that is
// no member's. Nothing is edited away: each correction adds a compensating entry (or, for a loan
// or a parked payment, a status) and a row in the corrections table naming the original, the
// correction, the reason, who made it and when.
#include "base/text_util.h"
#include "ledger/correction_sql.h"
#include "ledger/input_rules.h"
#include "ledger/made_by.h"
#include "ledger/meeting_entry_rules.h"
#include "ledger/money_text.h"
#include "ledger/money_tolerance.h"
#include "ledger/payout_account.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

const char* const kNeedReason = "Please enter the reason for this correction.";
const char* const kReceiptKind = "RECEIPT";
const char* const kLoanKind = "LOAN";
const char* const kMeetingKind = "MEETING";
const char* const kMerryKind = "MERRY";
const char* const kParkedKind = "PARKED";
const char* const kMoneyKind = "MONEY";

std::string Now() { return tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"); }

// A reason (trimmed) is needed, and one the page would have cut short is refused.
bool ReasonAccepted(const std::string& why, std::string& msg) {
  return tandaro::ledger::ReasonAccepted(why, kNeedReason, msg);
}

// The correction that undid `original` of this kind, or "" when there is none.
std::string CorrectedBy(TChamaDB& db, const char* kind, const std::string& original) {
  auto q = db.Prepare(
      "SELECT correcting_ref FROM corrections WHERE kind = :k AND original_ref = :o;");
  q.Bind(":k", kind).Bind(":o", original).Open();
  return q.Eof() ? "" : q.Text("correcting_ref");
}

// The original that `correcting` undoes, or "" when it corrects nothing.
std::string Corrects(TChamaDB& db, const char* kind, const std::string& correcting) {
  auto q = db.Prepare(
      "SELECT original_ref FROM corrections WHERE kind = :k AND correcting_ref = :c LIMIT 1;");
  q.Bind(":k", kind).Bind(":c", correcting).Open();
  return q.Eof() ? "" : q.Text("original_ref");
}

// How a record is named in a refusal: on its own, and as the other side of a reversal.
struct Naming {
  const char* self;
  const char* other;
};

// True, with the refusal in msg, when the record is a reversal or was reversed already: either
// way it cannot be reversed (again).
bool IsReversedOrReversal(TChamaDB& db, const char* kind, const std::string& ref,
                          const Naming& name, std::string& msg) {
  if (const std::string original = Corrects(db, kind, ref); !original.empty()) {
    msg = name.self + ref + " is the reversal of " + name.other + original +
          " and cannot itself be reversed.";
    return true;
  }
  if (const std::string by = CorrectedBy(db, kind, ref); !by.empty()) {
    msg = name.self + ref + " was already reversed by " + name.other + by + ".";
    return true;
  }
  return false;
}

void RecordCorrection(TChamaDB& db, const char* kind, const std::string& original,
                      const std::string& correcting, const std::string& reason,
                      const std::string& who, const std::string& releasedCode) {
  db.Prepare(
        "INSERT INTO corrections (kind, original_ref, correcting_ref, reason, made_by, made_at, "
        "released_code) VALUES (:k, :o, :c, :rs, :by, :at, :code);")
      .Bind(":k", kind)
      .Bind(":o", original)
      .Bind(":c", correcting)
      .Bind(":rs", reason)
      .Bind(":by", tandaro::ledger::MadeBy(who))
      .Bind(":at", Now())
      .Bind(":code", releasedCode)
      .Execute();
}

// Runs a correction that undoes an entry with a new one: the reason (trimmed) is checked first,
// then body(why, rowId) writes in one transaction and sets rowId to the new entry's id, which
// newId receives on success (0 otherwise).
template <typename Body>
bool ReverseByNewEntry(tandaro::sql::Connection& conn, const std::string& reason, int64_t& newId,
                       std::string& msg, Body&& body) {
  newId = 0;
  msg.clear();
  const std::string why = Trim(reason);
  if (!ReasonAccepted(why, msg)) return false;
  int64_t rowId = 0;
  const bool reversed =
      tandaro::ledger::RunWrite(conn, msg, [&] { return body(why, rowId); });
  if (reversed) newId = rowId;
  return reversed;
}

// The member's loan balance as receipt posting keeps it: the balance of the oldest loan still
// active, or 0 without one.
void RefreshMemberLoanBalance(TChamaDB& db, int64_t memberId) {
  db.Prepare(
        "UPDATE members SET active_loan_bal_kes = COALESCE((SELECT balance_due_kes FROM loans "
        "WHERE member_id = :mid AND status = 'ACTIVE' ORDER BY id ASC LIMIT 1), 0) WHERE id = "
        ":mid;")
      .Bind(":mid", memberId)
      .Execute();
}

// Takes a repayment back off its loan. The loan's figures stay the sums over its receipts: the
// amount repaid less the repayment, the balance what that leaves of the total repayable (a
// balance of a cent or more makes a cleared loan active again).
void TakeBackRepayment(TChamaDB& db, int64_t loanId, double repaid) {
  auto q = db.Prepare(
      "SELECT total_repayable_kes, amount_repaid_kes, status FROM loans WHERE id = :id;");
  q.Bind(":id", loanId).Open();
  if (q.Eof()) return;
  const double total = q.Float("total_repayable_kes");
  const double amountRepaid = q.Float("amount_repaid_kes") - repaid;
  double balance = total - amountRepaid;
  if (balance < tandaro::ledger::kCent) balance = 0;
  std::string status = q.Text("status");
  if (status == "ACTIVE" || status == "CLEARED")
    status = tandaro::ledger::IsSomeAmount(balance) ? "ACTIVE" : "CLEARED";
  db.Prepare(
        "UPDATE loans SET amount_repaid_kes = :rep, balance_due_kes = :bal, status = :st WHERE "
        "id = :id;")
      .Bind(":rep", amountRepaid)
      .Bind(":bal", balance)
      .Bind(":st", status)
      .Bind(":id", loanId)
      .Execute();
}

}  // namespace

bool TChamaDB::ReverseReceipt(const std::string& receiptNo, const std::string& reason,
                              const std::string& who, TChamaReceiptRecord& reversal,
                              std::string& msg) {
  const std::string wanted = Trim(receiptNo);  // read before `reversal` (may hold it) is cleared
  reversal = TChamaReceiptRecord{};
  msg.clear();
  const std::string why = Trim(reason);
  if (!ReasonAccepted(why, msg)) return false;
  std::string reversalNo;
  const bool reversed = tandaro::ledger::RunWrite(conn_, msg, [&] {
    auto r = conn_.Prepare("SELECT * FROM member_receipts WHERE receipt_no = :rno;");
    r.Bind(":rno", wanted).Open();
    if (r.Eof()) {
      msg = "Receipt not found.";
      return false;
    }
    const std::string number = r.Text("receipt_no");
    if (IsReversedOrReversal(*this, kReceiptKind, number, {"Receipt ", "Receipt "}, msg))
      return false;
    const int64_t receiptId = r.Int("id");
    const int64_t memberId = r.Int("member_id");
    const int64_t loanId = r.Int("loan_id");
    const double shares = r.Float("shares_paid_kes");
    const double welfare = r.Float("welfare_paid_kes");
    const double loanRepaid = r.Float("loan_repaid_kes");
    const double interest = r.Float("interest_portion_kes");
    const double fines = r.Float("fines_paid_kes");
    const double total = r.Float("total_paid_kes");
    const std::string mode = r.Text("payment_mode");
    const std::string code = r.Text("ref_code");

    if (loanId > 0 && loanRepaid > tandaro::ledger::kTenthCent)
      TakeBackRepayment(*this, loanId, loanRepaid);
    conn_.Prepare(
             "UPDATE members SET shares_kes = shares_kes - :sh, welfare_kes = welfare_kes - :wf, "
             "fines_paid_kes = fines_paid_kes - :fn WHERE id = :mid;")
        .Bind(":sh", shares)
        .Bind(":wf", welfare)
        .Bind(":fn", fines)
        .Bind(":mid", memberId)
        .Execute();
    RefreshMemberLoanBalance(*this, memberId);
    double sharesAfter = 0, loanBalanceAfter = 0;
    {
      auto m = conn_.Prepare("SELECT shares_kes, active_loan_bal_kes FROM members WHERE id = :id;");
      m.Bind(":id", memberId).Open();
      sharesAfter = m.Float("shares_kes");
      loanBalanceAfter = m.Float("active_loan_bal_kes");
    }
    // The payment code leaves the original (the column allows a code once) so the payment
    // can be posted again; the correction keeps it, and readers still show it on the original.
    if (!code.empty()) {
      conn_.Prepare("UPDATE member_receipts SET ref_code = NULL WHERE id = :id;")
          .Bind(":id", receiptId)
          .Execute();
    }
    // A parked M-Pesa payment this receipt took is open for assignment again.
    conn_.Prepare(
             "UPDATE mpesa_unmatched SET status = 'OPEN', matched_receipt_no = '' WHERE "
             "status = 'MATCHED' AND matched_receipt_no = :rno;")
        .Bind(":rno", number)
        .Execute();
    NextReceiptNo(reversalNo);
    conn_.Prepare(
             "INSERT INTO member_receipts ( receipt_no, member_id, loan_id, payment_mode, "
             "ref_code,  shares_paid_kes, welfare_paid_kes, loan_repaid_kes, "
             "interest_portion_kes, fines_paid_kes,  total_paid_kes, shares_after_kes, "
             "loan_bal_after_kes, notes, created_at, made_by) VALUES ( :rno, :mid, :lid, :pm, "
             "NULL, :sh, :wf, :ln, :intp, :fn, :tot, :sha, :lba, :nt, :ts, :by);")
        .Bind(":rno", reversalNo)
        .Bind(":mid", memberId)
        .Bind(":lid", loanId)
        .Bind(":pm", mode)
        .Bind(":sh", -shares)
        .Bind(":wf", -welfare)
        .Bind(":ln", -loanRepaid)
        .Bind(":intp", -interest)
        .Bind(":fn", -fines)
        .Bind(":tot", -total)
        .Bind(":sha", sharesAfter)
        .Bind(":lba", loanBalanceAfter)
        .Bind(":nt", "Reversal of " + number + ": " + why)
        .Bind(":ts", Now())
        .Bind(":by", tandaro::ledger::MadeBy(who))
        .Execute();
    RecordCorrection(*this, kReceiptKind, number, reversalNo, why, who, code);
    return true;
  });
  return reversed && LoadReceipt(reversalNo, reversal);
}

bool TChamaDB::CancelLoan(const std::string& loanNo, const std::string& reason,
                          const std::string& who, TLoanRecord& loan, std::string& msg) {
  const std::string wanted = Trim(loanNo);  // read before `loan` (which may hold it) is cleared
  loan = TLoanRecord{};
  msg.clear();
  const std::string why = Trim(reason);
  if (!ReasonAccepted(why, msg)) return false;
  std::string number;
  const bool cancelled = tandaro::ledger::RunWrite(conn_, msg, [&] {
    auto q = conn_.Prepare("SELECT * FROM loans WHERE loan_no = :lno;");
    q.Bind(":lno", wanted).Open();
    if (q.Eof()) {
      msg = "Loan not found.";
      return false;
    }
    number = q.Text("loan_no");
    if (!CorrectedBy(*this, kLoanKind, number).empty() || q.Text("status") == "CANCELLED") {
      msg = "Loan " + number + " is already cancelled.";
      return false;
    }
    const double repaid = q.Float("amount_repaid_kes");
    if (tandaro::ledger::IsSomeAmount(repaid) || q.Text("status") != "ACTIVE") {
      msg = "Loan " + number + " has " + FormatKES(repaid) +
            " repaid on it and cannot be cancelled. Reverse its repayment receipts first.";
      return false;
    }
    const int64_t loanId = q.Int("id");
    const int64_t memberId = q.Int("member_id");
    conn_.Prepare("UPDATE loans SET status = 'CANCELLED' WHERE id = :id;")
        .Bind(":id", loanId)
        .Execute();
    RefreshMemberLoanBalance(*this, memberId);
    RecordCorrection(*this, kLoanKind, number, "", why, who, "");
    return true;
  });
  return cancelled && LoadLoan(number, loan);
}

bool TChamaDB::ReverseMeetingEntry(int64_t entryId, const std::string& reason,
                                   const std::string& who, int64_t& newId, std::string& msg) {
  return ReverseByNewEntry(conn_, reason, newId, msg, [&](const std::string& why, int64_t& rowId) {
    auto e = conn_.Prepare("SELECT f.*, COALESCE(" FINE_PAID_BY("f.id") ", '') AS paid_by"
                           " FROM meeting_fines f WHERE f.id = :id;");
    e.Bind(":id", entryId).Open();
    if (e.Eof()) {
      msg = "Meeting entry not found.";
      return false;
    }
    const std::string id = std::to_string(entryId);
    if (IsReversedOrReversal(*this, kMeetingKind, id, {"Meeting entry ", "entry "}, msg))
      return false;
    // The fine's money came in on a receipt: undoing that receipt is what puts the books back.
    if (const std::string receiptNo = e.Text("paid_by"); !receiptNo.empty()) {
      msg = "Meeting entry " + id + " was paid on receipt " + receiptNo +
            ". Reverse that receipt first; the fine is then unpaid again.";
      return false;
    }
    // Same member, kind and status, so the negated amount undoes exactly what the entry did
    // (to the member's fines paid, the fines fund or the welfare kitty).
    rowId = tandaro::ledger::WriteMeetingEntry(
        *this, {tandaro::clock::NowText("%Y-%m-%d"), e.Int("member_id"), e.Text("member_name"),
                e.Text("entry_kind"), -e.Float("amount_kes"), e.Text("status"),
                "Reversal of entry " + id + ": " + why, who, tandaro::ledger::PaidFromOf(e)});
    RecordCorrection(*this, kMeetingKind, id, std::to_string(rowId), why, who, "");
    return true;
  });
}

bool TChamaDB::CancelMgrTurn(int64_t turnId, const std::string& reason, const std::string& who,
                             std::string& msg) {
  msg.clear();
  const std::string why = Trim(reason);
  if (why.empty()) {
    msg = kNeedReason;
    return false;
  }
  return tandaro::ledger::RunWrite(conn_, msg, [&] {
    auto t = conn_.Prepare("SELECT * FROM merry_go_round WHERE id = :id;");
    t.Bind(":id", turnId).Open();
    if (t.Eof()) {
      msg = "Merry-go-round turn not found.";
      return false;
    }
    const std::string turn = "Turn " + std::to_string(t.Int("turn_no")) + " of " +
                             t.Text("cycle_name") + " (" + t.Text("member_name") + ")";
    if (t.Text("status") == "Cancelled") {
      msg = turn + " is already cancelled.";
      return false;
    }
    if (const std::string status = UpperAscii(t.Text("status"));
        status.find("PAID") != std::string::npos && status.find("UNPAID") == std::string::npos) {
      msg = turn + " was paid out and cannot be cancelled.";
      return false;
    }
    conn_.Prepare("UPDATE merry_go_round SET status = 'Cancelled' WHERE id = :id;")
        .Bind(":id", turnId)
        .Execute();
    RecordCorrection(*this, kMerryKind, std::to_string(turnId), "", why, who, "");
    return true;
  });
}

bool TChamaDB::DismissUnmatched(int64_t unmatchedId, const std::string& reason,
                                const std::string& who, std::string& msg) {
  msg.clear();
  const std::string why = Trim(reason);
  if (!ReasonAccepted(why, msg)) return false;
  return tandaro::ledger::RunWrite(conn_, msg, [&] {
    auto q = conn_.Prepare("SELECT ref_code, status FROM mpesa_unmatched WHERE id = :id;");
    q.Bind(":id", unmatchedId).Open();
    if (q.Eof() || q.Text("status") != "OPEN") {
      msg = q.Eof() || q.Text("status") != "DISMISSED"
                ? "Unmatched M-Pesa entry not found or already matched."
                : "Payment " + q.Text("ref_code") + " is already dismissed.";
      return false;
    }
    // The row keeps its code, so the same payment in a later statement is still a duplicate.
    conn_.Prepare("UPDATE mpesa_unmatched SET status = 'DISMISSED' WHERE id = :id;")
        .Bind(":id", unmatchedId)
        .Execute();
    RecordCorrection(*this, kParkedKind, std::to_string(unmatchedId), "", why, who, "");
    return true;
  });
}

bool TChamaDB::ReverseMoneyEntry(int64_t entryId, const std::string& kind,
                                 const std::string& reason, const std::string& who,
                                 int64_t& newId, std::string& msg) {
  return ReverseByNewEntry(conn_, reason, newId, msg, [&](const std::string& why, int64_t& rowId) {
    auto e = conn_.Prepare("SELECT * FROM money_entries WHERE id = :id;");
    e.Bind(":id", entryId).Open();
    if (e.Eof() || e.Text("kind") != UpperAscii(Trim(kind))) {
      msg = "Entry not found.";
      return false;
    }
    const std::string id = std::to_string(entryId);
    if (IsReversedOrReversal(*this, kMoneyKind, id, {"Entry ", "entry "}, msg)) return false;
    // The reference leaves the original (a code is held once) so the payment can be entered
    // again; the correction keeps it.
    const std::string code = e.Text("ref_code");
    conn_.Prepare("UPDATE money_entries SET ref_code = NULL WHERE id = :id;")
        .Bind(":id", entryId)
        .Execute();
    // Same kind, accounts and category, so the negated amount undoes exactly what it did.
    conn_.Prepare(
             "INSERT INTO money_entries (kind, entry_date, account_id, to_account_id, category, "
             "amount_kes, party, ref_code, notes, made_by, created_at) VALUES (:k, :d, :a, :to, "
             ":c, :amt, :p, NULL, :nt, :by, :at);")
        .Bind(":k", e.Text("kind"))
        .Bind(":d", tandaro::clock::NowText("%Y-%m-%d"))
        .Bind(":a", e.Int("account_id"))
        .Bind(":to", e.Int("to_account_id"))
        .Bind(":c", e.Text("category"))
        .Bind(":amt", -e.Float("amount_kes"))
        .Bind(":p", e.Text("party"))
        .Bind(":nt", "Reversal of entry " + id + ": " + why)
        .Bind(":by", tandaro::ledger::MadeBy(who))
        .Bind(":at", Now())
        .Execute();
    rowId = conn_.LastInsertRowId();
    RecordCorrection(*this, kMoneyKind, id, std::to_string(rowId), why, who, code);
    return true;
  });
}
