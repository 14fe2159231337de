// Paying a fine that was recorded unpaid at the meeting: the money comes in on an ordinary
// receipt (its fines part), and the fine reads as paid while that receipt stands.
#include "base/text_util.h"
#include "ledger/correction_sql.h"
#include "ledger/meeting_entry_rules.h"
#include "ledger/receipt_post.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::UpperAscii;

// The checks, the receipt and the row linking it to the fine all run inside one RunWrite call. The
// receipt is cleared first, so a refused payment leaves the caller with a blank one.
bool TChamaDB::PayMeetingFine(int64_t entryId, const std::string& paymentMode,
                              const std::string& refCode, TChamaReceiptRecord& receipt,
                              std::string& msg, const std::string& who) {
  receipt = TChamaReceiptRecord{};
  msg.clear();
  std::string receiptNo;
  const bool paid = tandaro::ledger::RunWrite(conn_, msg, [&] {
    auto e = conn_.Prepare("SELECT f.*" MEETING_CORRECTION_COLUMNS " FROM meeting_fines f"
                           MEETING_CORRECTION_JOINS " WHERE f.id = :id;");
    e.Bind(":id", entryId).Open();
    if (e.Eof()) {
      msg = "Meeting entry not found.";
      return false;
    }
    const std::string id = std::to_string(entryId);
    const std::string kind = e.Text("entry_kind");
    // The status is matched as a substring in any letter case, so a longer text containing
    // "unpaid" also qualifies. Welfare payouts share the table with fines and are turned away
    // whatever their status.
    if (tandaro::ledger::IsWelfarePayout(kind) ||
        UpperAscii(e.Text("status")).find("UNPAID") == std::string::npos) {
      msg = "Meeting entry " + id + " is not an unpaid fine.";
      return false;
    }
    // Either link bars payment: the entry was reversed, or it is itself the reversal of another.
    if (!e.Text("reversed_by").empty() || !e.Text("reversal_of").empty()) {
      msg = "Meeting entry " + id + " was reversed and cannot be paid.";
      return false;
    }
    // Stops the same fine from being collected twice, and names the receipt that already covers
    // it.
    if (const std::string by = e.Text("paid_by"); !by.empty()) {
      msg = "Meeting entry " + id + " was already paid on receipt " + by + ".";
      return false;
    }
    if (e.Int("member_id") <= 0) {
      msg = "Meeting entry " + id + " is not a registered member's: post the payment as a "
            "receipt of the member who pays it.";
      return false;
    }
    tandaro::ledger::ReceiptInput in;
    in.memberId = e.Int("member_id");
    in.paymentMode = paymentMode;
    in.refCode = refCode;
    // The amount comes from the recorded fine and not from the caller, so a fine is paid in full
    // or not at all.
    in.finesKes = e.Float("amount_kes");
    in.madeBy = who;
    in.notes = "Payment of " + kind + " of " + e.Text("meeting_date") + " (entry " + id + ")";
    // Must come before the insert below, which stores the receipt number filled in here.
    if (!tandaro::ledger::PostReceiptRows(*this, in, receiptNo, msg)) return false;
    conn_.Prepare(
             "INSERT INTO fine_payments (entry_id, receipt_no, paid_at) VALUES (:id, :rno, :at);")
        .Bind(":id", entryId)
        .Bind(":rno", receiptNo)
        .Bind(":at", tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"))
        .Execute();
    return true;
  });
  // The receipt is read back only once the write has succeeded; receiptNo was set inside the
  // lambda.
  return paid && LoadReceipt(receiptNo, receipt);
}
