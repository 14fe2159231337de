// Merry-go-round turns and meeting entries (fines and welfare payouts).
#include "base/text_util.h"
#include "ledger/made_by.h"
#include "ledger/input_rules.h"
#include "ledger/meeting_entry_rules.h"
#include "ledger/member_standing.h"
#include "ledger/money_tolerance.h"
#include "ledger/payout_account.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::EqualsIgnoreCaseAscii;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

// "Full Name (NO)" for a registered member, or the typed name when the id names nobody.
std::string DisplayName(TChamaDB& db, int64_t memberId, const std::string& typedName) {
  // An empty result means nobody was named, neither by a known id nor by a typed name; SaveMgrTurn
  // and AddMeetingEntry refuse on it.
  std::string name = Trim(typedName);
  if (memberId > 0) {
    auto q = db.Prepare("SELECT full_name, member_no FROM members WHERE id = :id LIMIT 1;");
    q.Bind(":id", memberId).Open();
    if (!q.Eof()) name = q.Text("full_name") + " (" + q.Text("member_no") + ")";
  }
  return name;
}

// The turn number another standing (not cancelled) turn of this cycle gives the same recipient,
// or "" when there is none. A member is matched by id, someone outside the register by name.
std::string TurnOfMemberInCycle(TChamaDB& db, const std::string& cycle, int64_t memberId,
                                const std::string& name, int64_t ownId) {
  // The turn's own id is left out so that saving an existing turn again does not clash with
  // itself. The name must be the one DisplayName returns, as that is the form stored in
  // member_name.
  auto q = db.Prepare(
      "SELECT turn_no FROM merry_go_round WHERE cycle_name = :cy AND id <> :own AND status <> "
      "'Cancelled' AND ((:mid > 0 AND member_id = :mid) OR (:mid <= 0 AND member_id <= 0 AND "
      "member_name = :mn)) ORDER BY turn_no LIMIT 1;");
  q.Bind(":cy", cycle).Bind(":own", ownId).Bind(":mid", memberId).Bind(":mn", name).Open();
  return q.Eof() ? "" : std::to_string(q.Int("turn_no"));
}

// An id with no row counts as not cancelled, so SaveMgrTurn carries on with it.
bool IsCancelledTurn(TChamaDB& db, int64_t id) {
  auto q = db.Prepare("SELECT 1 FROM merry_go_round WHERE id = :id AND status = 'Cancelled';");
  q.Bind(":id", id).Open();
  return !q.Eof();
}

// The account a turn marked paid on its own is paid from: the one `from` names, checked on the
// payout date given or else the turn's own; none when `from` names none.
bool ChooseTurnAccount(TChamaDB& db, int64_t turnId, const std::string& payoutDate,
                       const TPaidFrom& from, std::optional<int64_t>& account, std::string& msg) {
  // Cleared first, so the early return below reports success with no account, and the caller's
  // update then keeps the account already stored.
  account.reset();
  if (from.accountId == 0 && Trim(from.paymentMode).empty()) return true;
  std::string date = Trim(payoutDate);
  if (date.empty()) {
    auto q = db.Prepare("SELECT payout_date FROM merry_go_round WHERE id = :id;");
    q.Bind(":id", turnId).Open();
    // An unknown turn has no date of its own, so today stands in; the update that follows matches
    // no row.
    date = q.Eof() ? tandaro::clock::NowText("%Y-%m-%d") : q.Text("payout_date");
  }
  return tandaro::ledger::ChoosePaidFrom(db, from, date, account, msg);
}

// The entry kind as it is stored: trimmed, a fine for lateness when none is named.
std::string StoredKind(const std::string& entryKind) {
  // RecentSameMeetingEntry passes its kind through here as well, so a blank kind is searched for
  // under the same words it was stored with.
  const std::string kind = Trim(entryKind);
  return kind.empty() ? "Late Arrival Fine" : kind;
}

}  // namespace

namespace tandaro::ledger {

// Goes by the words in the kind, in any letter case: "Welfare support" and "Bereavement payout"
// count, "Late Arrival Fine" does not. Text after an embedded NUL is ignored; without one, find
// gives npos and substr keeps the whole string.
bool IsWelfarePayout(const std::string& kind) {
  const std::string upperKind = UpperAscii(kind.substr(0, kind.find('\0')));
  return upperKind.find("WELFARE") != std::string::npos ||
         upperKind.find("PAYOUT") != std::string::npos;
}

// Decides whether an entry adds to the member's fines total: it must be no welfare payout, belong
// to a member id above 0 and have a status without "UNPAID" in it, in any letter case. So a fine
// marked "Paid" adds and one marked "Unpaid" does not.
bool RaisesFinesPaid(const std::string& kind, int64_t memberId, const std::string& status) {
  return !IsWelfarePayout(kind) && memberId > 0 &&
         UpperAscii(status).find("UNPAID") == std::string::npos;
}

// Writes the entry, its time of recording and, for a paid fine, the member's total. It checks
// nothing itself: the caller settles name, date, amount and account first, and calls it within a
// write, as AddMeetingEntry does, so the three changes belong to one operation.
int64_t WriteMeetingEntry(TChamaDB& db, const MeetingEntry& e) {
  auto ins = db.Prepare(
        "INSERT INTO meeting_fines ( meeting_date, member_id, member_name, entry_kind, "
        "amount_kes, status, notes, made_by, account_id) VALUES ( :dt, :mid, :mn, :kd, :amt, :st, "
        ":nt, :by, :acc);");
  ins.Bind(":dt", e.date)
      .Bind(":mid", e.memberId)
      .Bind(":mn", e.memberName)
      .Bind(":kd", e.kind)
      .Bind(":amt", e.amount)
      .Bind(":st", e.status)
      .Bind(":nt", e.notes)
      .Bind(":by", MadeBy(e.madeBy));
  BindPaidFrom(ins, ":acc", e.accountId);
  ins.Execute();
  // Read before the next insert, which could replace the connection's last row id with its own.
  auto rid = db.Prepare("SELECT last_insert_rowid() AS rid;");
  rid.Open();
  const int64_t id = rid.Int("rid");
  // The meeting date may lie days back, so the moment of entry is kept apart from it.
  // RecentSameMeetingEntry joins on this row and would not find an entry without one.
  db.Prepare("INSERT INTO meeting_entry_times (entry_id, recorded_at) VALUES (:id, :at);")
      .Bind(":id", id)
      .Bind(":at", tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"))
      .Execute();
  // Keeps the running total in step with the entries: a paid fine of 50 takes a member from 200 to
  // 250.
  if (RaisesFinesPaid(e.kind, e.memberId, e.status)) {
    db.Prepare("UPDATE members SET fines_paid_kes = fines_paid_kes + :fn WHERE id = :mid;")
        .Bind(":fn", e.amount)
        .Bind(":mid", e.memberId)
        .Execute();
  }
  return id;
}

}  // namespace tandaro::ledger

// Adds a turn when id is below 1, otherwise changes one. An existing turn sent with a status but
// no pot amount gets only its status, payout date and account changed; every other save needs a
// pot and writes the full row. newId is 0 after a refusal.
bool TChamaDB::SaveMgrTurn(int64_t id, const std::string& cycleName, int64_t turnNo,
                           const std::string& payoutDate, int64_t memberId,
                           const std::string& memberName, double potAmountKes,
                           const std::string& status, const std::string& notes, int64_t& newId,
                           std::string& msg, const TPaidFrom& paidFrom) {
  newId = 0;
  msg.clear();
  const bool noPot = !tandaro::ledger::IsSomeAmount(potAmountKes);  // NaN counts as no pot
  // Skipped without a pot, because a status-only change carries no amount to check.
  if (!noPot && !tandaro::ledger::HasWholeCents(potAmountKes)) {
    msg = tandaro::ledger::CentsRefusal("Pot amount (KES)");
    return false;
  }
  int64_t rowId = 0;
  const bool saved = tandaro::ledger::RunWrite(conn_, msg, [&] {
    // Tested ahead of both ways of updating, so neither a status change nor a full save can bring
    // a cancelled turn back.
    if (id > 0 && IsCancelledTurn(*this, id)) {
      msg = "This merry-go-round turn was cancelled and cannot be changed.";
      return false;
    }
    if (id > 0 && noPot && !Trim(status).empty()) {
      // Status-only update; an unknown id changes nothing and still succeeds. The account is
      // changed only when one is named.
      std::optional<int64_t> account;
      if (!ChooseTurnAccount(*this, id, payoutDate, paidFrom, account, msg)) return false;
      // The status is stored as typed, only trimmed, while the full save below writes one of two
      // fixed values. A blank date keeps the stored payout date.
      auto upd = conn_.Prepare(
          "UPDATE merry_go_round SET status = :st,  payout_date = CASE WHEN :dt <> '' THEN "
          ":dt ELSE payout_date END, account_id = COALESCE(:acc, account_id) WHERE id = :rid;");
      upd.Bind(":st", Trim(status)).Bind(":dt", Trim(payoutDate)).Bind(":rid", id);
      tandaro::ledger::BindPaidFrom(upd, ":acc", account);
      upd.Execute();
      rowId = id;
      return true;
    }
    // Reached without a pot only by a new turn or by a change that names no status, and neither
    // can be saved.
    if (noPot) {
      msg = "Please enter a Merry-Go-Round pot amount greater than KES 0.";
      return false;
    }
    const std::string name = DisplayName(*this, memberId, memberName);
    if (name.empty()) {
      msg = "Please select a registered Chama member for this rotational turn.";
      return false;
    }
    // Asked of new turns only, so a turn already given to someone who has since left can still be
    // edited. An empty answer means no objection.
    if (id < 1 && memberId > 0) {
      msg = tandaro::ledger::LeftGroupRefusal(*this, memberId,
                                              "A member who has left takes no new turn.");
      if (!msg.empty()) return false;
    }
    std::string cycle = Trim(cycleName);
    if (cycle.empty()) cycle = tandaro::clock::NowText("%Y") + " Rotational Cycle";
    // Comes after the blank cycle name has been filled in, because the search must use the name
    // the row will be stored under.
    if (const std::string taken = TurnOfMemberInCycle(*this, cycle, memberId, name, id);
        !taken.empty()) {
      msg = name + " already has turn " + taken + " in " + cycle +
            ". A member receives the pot once in a cycle.";
      return false;
    }
    int64_t turn = turnNo;
    // A turn number below 1 asks for the next one: a cycle holding turns 1, 2 and 5 gives 6, and
    // an empty cycle gives 1. Cancelled turns count too, so their numbers are not handed out again
    // while they are the highest.
    if (turn < 1) {
      auto q = conn_.Prepare(
          "SELECT COALESCE(MAX(turn_no), 0) + 1 AS nxt FROM merry_go_round WHERE cycle_name = "
          ":cy;");
      q.Bind(":cy", cycle).Open();
      turn = q.Int("nxt");
    }
    // The date is settled before the account is chosen, since ChoosePaidFrom is given the day of
    // the payout.
    std::string date = Trim(payoutDate);
    if (date.empty()) date = tandaro::clock::NowText("%Y-%m-%d");
    std::optional<int64_t> account;
    if (!tandaro::ledger::ChoosePaidFrom(*this, paidFrom, date, account, msg)) return false;
    const std::string trimmedStatus = Trim(status);
    const std::string st = (EqualsIgnoreCaseAscii(trimmedStatus, "Paid Out") ||
                            UpperAscii(trimmedStatus).find("PAID") != std::string::npos)
                               ? "Paid Out"
                               : "Scheduled";
    // Both statements use the same parameter names, so one chain of binds serves either. On an
    // update, COALESCE keeps the stored account when none is named.
    auto w = conn_.Prepare(
        id < 1 ? "INSERT INTO merry_go_round ( cycle_name, turn_no, payout_date, member_id, "
                 "member_name, pot_amount_kes, status, notes, account_id) VALUES ( :cy, :tn, :dt, "
                 ":mid, :mn, :amt, :st, :nt, :acc);"
               : "UPDATE merry_go_round SET cycle_name=:cy, turn_no=:tn, payout_date=:dt,  "
                 "member_id=:mid, member_name=:mn, pot_amount_kes=:amt, status=:st, notes=:nt, "
                 "account_id=COALESCE(:acc, account_id) WHERE id=:rid;");
    w.Bind(":cy", cycle)
        .Bind(":tn", turn)
        .Bind(":dt", date)
        .Bind(":mid", memberId)
        .Bind(":mn", name)
        .Bind(":amt", potAmountKes)
        .Bind(":st", st)
        .Bind(":nt", Trim(notes));
    tandaro::ledger::BindPaidFrom(w, ":acc", account);
    // Only the UPDATE text has :rid, so it is bound for an existing turn alone.
    if (id >= 1) w.Bind(":rid", id);
    w.Execute();
    // An update inserts no row, so the last row id would belong to some earlier insert; the given
    // id is returned instead.
    rowId = id < 1 ? conn_.LastInsertRowId() : id;
    return true;
  });
  if (saved) newId = rowId;
  return saved;
}

// Checks the amount first, then settles name, kind, status, date and account in that order inside
// the write, and leaves the storing to WriteMeetingEntry. newId stays 0 unless the write succeeds.
bool TChamaDB::AddMeetingEntry(const std::string& meetingDate, int64_t memberId,
                               const std::string& memberName, const std::string& entryKind,
                               double amountKes, const std::string& status,
                               const std::string& notes, int64_t& newId, std::string& msg,
                               const std::string& who, const TPaidFrom& paidFrom) {
  newId = 0;
  msg.clear();
  // A paid fine adds to the member's running total, so an absurd amount is refused too.
  if (!tandaro::ledger::AmountAccepted(amountKes, msg)) return false;
  int64_t rowId = 0;
  const bool added = tandaro::ledger::RunWrite(conn_, msg, [&] {
    const std::string name = DisplayName(*this, memberId, memberName);
    if (name.empty()) {
      msg = "Please select a registered Chama member first.";
      return false;
    }
    const std::string kind = StoredKind(entryKind);
    std::string st = Trim(status);
    // Needs the settled kind. With kind and status both blank the entry becomes a "Late Arrival
    // Fine" marked "Paid", which also raises the fines total of a registered member.
    if (st.empty()) st = tandaro::ledger::IsWelfarePayout(kind) ? "Disbursed" : "Paid";
    // A meeting is dated like a payment: not after today, nor before the member joined.
    std::string joinedOn, date;
    // For someone outside the register joinedOn stays empty, the same value ReconcileAccount
    // passes when there is no joining date to hold the day against.
    if (memberId > 0) {
      auto q = conn_.Prepare("SELECT joined_at FROM members WHERE id = :id;");
      q.Bind(":id", memberId).Open();
      if (!q.Eof()) joinedOn = q.Text("joined_at");
    }
    if (!tandaro::ledger::ReadPaymentDate(meetingDate, joinedOn, date, msg)) return false;
    std::optional<int64_t> account;
    if (!tandaro::ledger::ChoosePaidFrom(*this, paidFrom, date, account, msg)) return false;
    // The braces fill MeetingEntry by position, so this order must follow the order of its fields.
    rowId = tandaro::ledger::WriteMeetingEntry(
        *this, {date, memberId, name, kind, amountKes, st, Trim(notes), who, account});
    return true;
  });
  if (added) newId = rowId;
  return added;
}

// Gives the id of the newest matching entry recorded in the last ten minutes, or 0. Name and kind
// are put into their stored form first, so the same input finds the entry it made. Amounts match
// within half a cent, and an entry that has a correction is passed over. At 14:05:00 the search
// reaches back to 13:55:00, that second included; both times are text in one format, so they
// compare in time order.
int64_t TChamaDB::RecentSameMeetingEntry(int64_t memberId, const std::string& memberName,
                                         const std::string& entryKind, double amountKes) {
  auto q = conn_.Prepare(
      "SELECT f.id FROM meeting_fines f JOIN meeting_entry_times t ON t.entry_id = f.id"
      " WHERE f.member_id = :mid AND f.member_name = :mn AND f.entry_kind = :kd"
      " AND ABS(f.amount_kes - :amt) < 0.005 AND t.recorded_at >= datetime(:now, '-10 minutes')"
      " AND NOT EXISTS (SELECT 1 FROM corrections c WHERE c.kind = 'MEETING' AND"
      " c.original_ref = CAST(f.id AS TEXT))"
      " ORDER BY f.id DESC LIMIT 1;");
  q.Bind(":mid", memberId)
      .Bind(":mn", DisplayName(*this, memberId, memberName))
      .Bind(":kd", StoredKind(entryKind))
      .Bind(":amt", amountKes)
      .Bind(":now", tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"));
  OpenRead(q);
  return q.Eof() ? 0 : q.Int("id");
}
