// Merry-go-round turns and meeting entries (fines and welfare payouts).
#include "base/text_util.h"
#include "ledger/amount_limit.h"
#include "ledger/made_by.h"
#include "ledger/input_rules.h"
#include "ledger/meeting_entry_rules.h"
#include "ledger/money_tolerance.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::EqualsIgnoreCaseAscii;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

// "Full Name (NO)" for a registered member, or the typed name when the id names nobody.
std::string DisplayName(TChamaDB& db, int64_t memberId, const std::string& typedName) {
  std::string name = Trim(typedName);
  if (memberId > 0) {
    auto q = db.Prepare("SELECT full_name, member_no FROM members WHERE id = :id LIMIT 1;");
    q.Bind(":id", memberId).Open();
    if (!q.Eof()) name = q.Text("full_name") + " (" + q.Text("member_no") + ")";
  }
  return name;
}

}  // namespace

namespace tandaro::ledger {

bool IsWelfarePayout(const std::string& kind) {
  const std::string upperKind = UpperAscii(kind.substr(0, kind.find('\0')));
  return upperKind.find("WELFARE") != std::string::npos ||
         upperKind.find("PAYOUT") != std::string::npos;
}

bool RaisesFinesPaid(const std::string& kind, int64_t memberId, const std::string& status) {
  return !IsWelfarePayout(kind) && memberId > 0 &&
         UpperAscii(status).find("UNPAID") == std::string::npos;
}

int64_t WriteMeetingEntry(TChamaDB& db, const MeetingEntry& e) {
  db.Prepare(
        "INSERT INTO meeting_fines ( meeting_date, member_id, member_name, entry_kind, "
        "amount_kes, status, notes, made_by) VALUES ( :dt, :mid, :mn, :kd, :amt, :st, :nt, :by);")
      .Bind(":dt", e.date)
      .Bind(":mid", e.memberId)
      .Bind(":mn", e.memberName)
      .Bind(":kd", e.kind)
      .Bind(":amt", e.amount)
      .Bind(":st", e.status)
      .Bind(":nt", e.notes)
      .Bind(":by", MadeBy(e.madeBy))
      .Execute();
  auto rid = db.Prepare("SELECT last_insert_rowid() AS rid;");
  rid.Open();
  const int64_t id = rid.Int("rid");
  if (RaisesFinesPaid(e.kind, e.memberId, e.status)) {
    db.Prepare("UPDATE members SET fines_paid_kes = fines_paid_kes + :fn WHERE id = :mid;")
        .Bind(":fn", e.amount)
        .Bind(":mid", e.memberId)
        .Execute();
  }
  return id;
}

}  // namespace tandaro::ledger

bool TChamaDB::SaveMgrTurn(int64_t id, const std::string& cycleName, int64_t turnNo,
                           const std::string& payoutDate, int64_t memberId,
                           const std::string& memberName, double potAmountKes,
                           const std::string& status, const std::string& notes, int64_t& newId,
                           std::string& msg) {
  newId = 0;
  msg.clear();
  const bool noPot = !tandaro::ledger::IsSomeAmount(potAmountKes);  // NaN counts as no pot
  if (!noPot && !tandaro::ledger::HasWholeCents(potAmountKes)) {
    msg = tandaro::ledger::CentsRefusal("Pot amount (KES)");
    return false;
  }
  int64_t rowId = 0;
  const bool saved = tandaro::ledger::RunWrite(conn_, msg, [&] {
    if (id > 0 && noPot && !Trim(status).empty()) {
      // Status-only update; an unknown id changes nothing and still succeeds.
      conn_.Prepare(
               "UPDATE merry_go_round SET status = :st,  payout_date = CASE WHEN :dt <> '' THEN "
               ":dt ELSE payout_date END WHERE id = :rid;")
          .Bind(":st", Trim(status))
          .Bind(":dt", Trim(payoutDate))
          .Bind(":rid", id)
          .Execute();
      rowId = id;
      return true;
    }
    if (noPot) {
      msg = "Please enter a Merry-Go-Round pot amount greater than KES 0.";
      return false;
    }
    const std::string name = DisplayName(*this, memberId, memberName);
    if (name.empty()) {
      msg = "Please select a registered Chama member for this rotational turn.";
      return false;
    }
    std::string cycle = Trim(cycleName);
    if (cycle.empty()) cycle = tandaro::clock::NowText("%Y") + " Rotational Cycle";
    int64_t turn = turnNo;
    if (turn < 1) {
      auto q = conn_.Prepare(
          "SELECT COALESCE(MAX(turn_no), 0) + 1 AS nxt FROM merry_go_round WHERE cycle_name = "
          ":cy;");
      q.Bind(":cy", cycle).Open();
      turn = q.Int("nxt");
    }
    std::string date = Trim(payoutDate);
    if (date.empty()) date = tandaro::clock::NowText("%Y-%m-%d");
    const std::string trimmedStatus = Trim(status);
    const std::string st = (EqualsIgnoreCaseAscii(trimmedStatus, "Paid Out") ||
                            UpperAscii(trimmedStatus).find("PAID") != std::string::npos)
                               ? "Paid Out"
                               : "Scheduled";
    auto w = conn_.Prepare(
        id < 1 ? "INSERT INTO merry_go_round ( cycle_name, turn_no, payout_date, member_id, "
                 "member_name, pot_amount_kes, status, notes) VALUES ( :cy, :tn, :dt, :mid, :mn, "
                 ":amt, :st, :nt);"
               : "UPDATE merry_go_round SET cycle_name=:cy, turn_no=:tn, payout_date=:dt,  "
                 "member_id=:mid, member_name=:mn, pot_amount_kes=:amt, status=:st, notes=:nt "
                 "WHERE id=:rid;");
    w.Bind(":cy", cycle)
        .Bind(":tn", turn)
        .Bind(":dt", date)
        .Bind(":mid", memberId)
        .Bind(":mn", name)
        .Bind(":amt", potAmountKes)
        .Bind(":st", st)
        .Bind(":nt", Trim(notes));
    if (id >= 1) w.Bind(":rid", id);
    w.Execute();
    rowId = id < 1 ? conn_.LastInsertRowId() : id;
    return true;
  });
  if (saved) newId = rowId;
  return saved;
}

bool TChamaDB::AddMeetingEntry(const std::string& meetingDate, int64_t memberId,
                               const std::string& memberName, const std::string& entryKind,
                               double amountKes, const std::string& status,
                               const std::string& notes, int64_t& newId, std::string& msg,
                               const std::string& who) {
  newId = 0;
  msg.clear();
  // A paid fine adds to the member's running total, so an absurd amount is refused too.
  if (!tandaro::ledger::IsSomeAmount(amountKes) || !tandaro::ledger::WithinAmountLimit(amountKes)) {
    msg = "Please enter an amount greater than KES 0.";
    return false;
  }
  if (!tandaro::ledger::HasWholeCents(amountKes)) {
    msg = tandaro::ledger::CentsRefusal("Amount (KES)");
    return false;
  }
  int64_t rowId = 0;
  const bool added = tandaro::ledger::RunWrite(conn_, msg, [&] {
    const std::string name = DisplayName(*this, memberId, memberName);
    if (name.empty()) {
      msg = "Please select a registered Chama member first.";
      return false;
    }
    std::string kind = Trim(entryKind);
    if (kind.empty()) kind = "Late Arrival Fine";
    std::string st = Trim(status);
    if (st.empty()) st = tandaro::ledger::IsWelfarePayout(kind) ? "Disbursed" : "Paid";
    std::string date = Trim(meetingDate);
    if (date.empty()) date = tandaro::clock::NowText("%Y-%m-%d");
    rowId = tandaro::ledger::WriteMeetingEntry(
        *this, {date, memberId, name, kind, amountKes, st, Trim(notes), who});
    return true;
  });
  if (added) newId = rowId;
  return added;
}
