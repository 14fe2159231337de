// Changes to a member on the register after registration: a visible adjustment of the balances
// typed at registration, and a member leaving the group.
#include <cmath>
#include <tuple>

#include "base/text_util.h"
#include "ledger/amount_limit.h"
#include "ledger/input_rules.h"
#include "ledger/made_by.h"
#include "ledger/member_standing.h"
#include "ledger/money_text.h"
#include "ledger/money_tolerance.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::Trim;

namespace {

std::string Now() { return tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"); }

// Reads the member with this number (normalized as the register keeps it) in the open
// transaction; false, with the refusal in msg, when there is none.
bool OpenMemberByNo(tandaro::sql::Statement& q, const std::string& memberNo, std::string& msg) {
  // The caller prepares the statement with a :mno parameter. It stays open on the member's row, so
  // the caller can read its columns and quote the name in later messages.
  q.Bind(":mno", TChamaDB::NormalizeMemberNo(memberNo)).Open();
  if (!q.Eof()) return true;
  msg = "Please select a registered member first.";
  return false;
}

}  // namespace

namespace tandaro::ledger {

// The row that MemberLeave writes in member_departures is what marks a member as gone; the join
// only supplies the name and number for the message.
std::string LeftGroupRefusal(TChamaDB& db, int64_t memberId, const std::string& then) {
  auto q = db.Prepare(
      "SELECT m.full_name, m.member_no, d.left_on FROM member_departures d JOIN members m ON "
      "m.id = d.member_id WHERE d.member_id = :id;");
  q.Bind(":id", memberId).Open();
  if (q.Eof()) return "";
  std::string msg = q.Text("full_name") + " (" + q.Text("member_no") + ") left the group on " +
                    q.Text("left_on") + ".";
  return then.empty() ? msg : msg + " " + then;
}

}  // namespace tandaro::ledger

// Applies signed changes to both balances and records them with the reason. The typed values are
// checked before the transaction opens; the balances are read inside it, so the check against
// going below zero and the update see the same amounts.
bool TChamaDB::AdjustMemberBalances(const std::string& memberNo, double sharesChangeKes,
                                    double welfareChangeKes, const std::string& reason,
                                    const std::string& who, std::string& msg) {
  using namespace tandaro::ledger;
  msg.clear();
  const std::string why = Trim(reason);
  if (!ReasonAccepted(why, "Please enter the reason for this adjustment.", msg)) return false;
  for (const auto& [change, field] : {std::pair{sharesChangeKes, "Shares change (KES)"},
                                      std::pair{welfareChangeKes, "Welfare change (KES)"}}) {
    // Changes may be negative, so the limit is tested on the size alone. The test for a finite
    // number catches NaN and infinity before the cents are looked at.
    if (!std::isfinite(change) || !WithinAmountLimit(std::abs(change))) {
      msg = std::string(field) + ": Please enter an amount of at most " +
            FormatKES(kMaxAmountKes) + ", with - for a decrease.";
      return false;
    }
    if (!HasWholeCents(change)) {
      msg = CentsRefusal(field);
      return false;
    }
  }
  // One of the two may be zero, but an adjustment that changes neither balance would only leave an
  // empty record.
  if (!IsSomeAmount(std::abs(sharesChangeKes)) && !IsSomeAmount(std::abs(welfareChangeKes))) {
    msg = "Please enter a change to the shares or the welfare balance.";
    return false;
  }
  return RunWrite(conn_, msg, [&] {
    auto m = conn_.Prepare(
        "SELECT id, full_name, shares_kes, welfare_kes FROM members WHERE member_no = :mno;");
    if (!OpenMemberByNo(m, memberNo, msg)) return false;
    const int64_t id = m.Int("id");
    for (const auto& [now, change, what] :
         {std::tuple{m.Float("shares_kes"), sharesChangeKes, "shares"},
          std::tuple{m.Float("welfare_kes"), welfareChangeKes, "welfare"}}) {
      // The small margin lets a rounding error in the sum pass: 500.00 less 500.00 is accepted
      // even if it comes out a hair below zero, while 500.00 less 600.00 is refused with -100.00
      // shown as the result.
      if (now + change < -kTenthCent) {
        msg = "This would take the " + std::string(what) + " of " + m.Text("full_name") +
              " from " + FormatKES(now) + " to " + FormatKES(now + change) +
              ". A balance cannot go below KES 0.00.";
        return false;
      }
    }
    // The signed changes are stored, not the resulting balances. This insert and the update below
    // share the transaction, so the history and the balances stay in step.
    conn_.Prepare(
             "INSERT INTO member_adjustments (member_id, shares_kes, welfare_kes, reason, "
             "made_by, made_at) VALUES (:mid, :sh, :wf, :rs, :by, :at);")
        .Bind(":mid", id)
        .Bind(":sh", sharesChangeKes)
        .Bind(":wf", welfareChangeKes)
        .Bind(":rs", why)
        .Bind(":by", MadeBy(who))
        .Bind(":at", Now())
        .Execute();
    conn_.Prepare(
             "UPDATE members SET shares_kes = shares_kes + :sh, welfare_kes = welfare_kes + :wf "
             "WHERE id = :mid;")
        .Bind(":sh", sharesChangeKes)
        .Bind(":wf", welfareChangeKes)
        .Bind(":mid", id)
        .Execute();
    return true;
  });
}

// Records a departure once the member has no active loan balance and no pledge outstanding. The
// row in members is not altered, so the shares and welfare stay as they were.
bool TChamaDB::MemberLeave(const std::string& memberNo, const std::string& reason,
                           const std::string& leftOn, const std::string& who, std::string& msg) {
  using namespace tandaro::ledger;
  msg.clear();
  const std::string why = Trim(reason);
  if (!ReasonAccepted(why, "Please enter the reason the member is leaving.", msg)) return false;
  return RunWrite(conn_, msg, [&] {
    auto m = conn_.Prepare(
        "SELECT id, full_name, member_no, joined_at FROM members WHERE member_no = :mno;");
    if (!OpenMemberByNo(m, memberNo, msg)) return false;
    const int64_t id = m.Int("id");
    // Refuses a second departure. For a member still in the group msg becomes empty and the checks
    // go on.
    if (msg = LeftGroupRefusal(*this, id); !msg.empty()) return false;
    std::string date;
    if (!ReadPastDate(leftOn, m.Text("joined_at"), "a member can leave today at the latest.",
                      date, msg))
      return false;
    // Sums the loans themselves instead of reading active_loan_bal_kes from the member. COALESCE
    // turns the NULL sum of a member without active loans into 0.
    auto owed = conn_.Prepare(
        "SELECT COALESCE(SUM(balance_due_kes), 0) AS bal FROM loans WHERE member_id = :id AND "
        "status = 'ACTIVE';");
    owed.Bind(":id", id).Open();
    if (const double balance = owed.Float("bal"); IsSomeAmount(balance)) {
      msg = m.Text("full_name") + " (" + m.Text("member_no") + ") still owes " +
            FormatKES(balance) + " on a loan. The loan must be repaid before they leave.";
      return false;
    }
    // A guarantor's shares back other members' loans until those are repaid or released.
    TMemberAmounts pledged;
    // Works out the cover for the whole register and then picks out one member; someone without an
    // entry reads as 0 and passes.
    PledgedCover(pledged);
    if (const double cover = pledged.Get(id); IsSomeAmount(cover)) {
      msg = m.Text("full_name") + " (" + m.Text("member_no") + ") still guarantees " +
            FormatKES(cover) +
            " of other members' loans. Those loans must be repaid before they leave.";
      return false;
    }
    conn_.Prepare(
             "INSERT INTO member_departures (member_id, left_on, reason, made_by, made_at) "
             "VALUES (:id, :dt, :rs, :by, :at);")
        .Bind(":id", id)
        .Bind(":dt", date)
        .Bind(":rs", why)
        .Bind(":by", MadeBy(who))
        .Bind(":at", Now())
        .Execute();
    return true;
  });
}
