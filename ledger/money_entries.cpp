// Recording the group's expenses, other income and transfers between its accounts, and the lock
// that keeps a payment reference to one record across receipts and these entries.
#include "base/text_util.h"
#include "ledger/input_rules.h"
#include "ledger/made_by.h"
#include "ledger/payout_account.h"
#include "ledger/reference_lock.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

// How an entry kind is named to the user.
std::string KindWord(const std::string& kind) {
  if (kind == kExpenseKind) return "Expense";
  if (kind == kIncomeKind) return "Income";
  // Whatever is neither expense nor income reads as a transfer, which holds for rows from
  // RecordMoneyEntry, as it lets just the three kinds through.
  return "Transfer";
}

// The category as the list spells it; false with the refusal when it is not on the list.
bool ReadCategory(TChamaDB& db, const std::string& kind, const std::string& typed,
                  std::string& category, std::string& msg) {
  // The kind is matched too, so an income category typed on an expense is refused.
  auto q = db.Prepare("SELECT name FROM money_categories WHERE direction = :d AND name = :n;");
  q.Bind(":d", kind).Bind(":n", Trim(typed)).Open();
  if (q.Eof()) {
    msg = kind == kExpenseKind ? "Please choose one of the expense categories."
                               : "Please choose one of the income categories.";
    return false;
  }
  // IncomeExpenditure matches categories by exact text, so a spelling that differs from the list's
  // would get a row of its own there.
  category = q.Text("name");
  return true;
}

}  // namespace

namespace tandaro::ledger {

// Compares `ref` as given, so the caller trims and upper-cases it first and skips the call when it
// is empty. On a clash `msg` names the holder, such as "Expense 12" for the entry with id 12.
bool ReferenceFree(TChamaDB& db, const std::string& ref, std::string& msg) {
  std::string holder;
  {
    auto q = db.Prepare("SELECT receipt_no FROM member_receipts WHERE ref_code = :c LIMIT 1;");
    q.Bind(":c", ref).Open();
    if (!q.Eof()) holder = "Receipt " + q.Text("receipt_no");
  }
  if (holder.empty()) {
    auto q = db.Prepare("SELECT id, kind FROM money_entries WHERE ref_code = :c LIMIT 1;");
    q.Bind(":c", ref).Open();
    if (!q.Eof()) holder = KindWord(q.Text("kind")) + " " + std::to_string(q.Int("id"));
  }
  if (holder.empty()) return true;
  msg = "DUPLICATE BLOCKED: Reference \"" + ref + "\" was already recorded on " + holder + "!";
  return false;
}

}  // namespace tandaro::ledger

// Checks on the input alone come first; those that depend on stored records run inside the write.
// On refusal `id` stays 0 and `msg` holds the reason.
bool TChamaDB::RecordMoneyEntry(const TMoneyEntryInput& in, int64_t& id, std::string& msg) {
  id = 0;
  msg.clear();
  const std::string kind = UpperAscii(Trim(in.kind));
  if (kind != kExpenseKind && kind != kIncomeKind && kind != kTransferKind) {
    msg = "An entry is an EXPENSE, an INCOME or a TRANSFER.";
    return false;
  }
  if (!tandaro::ledger::AmountAccepted(in.amountKes, msg)) return false;
  std::string date;
  if (!tandaro::ledger::ReadPaymentDate(in.entryDate, "", date, msg)) return false;
  const bool transfer = kind == kTransferKind;
  if (transfer && in.toAccountId == in.accountId) {
    msg = "Please choose two different accounts for a transfer.";
    return false;
  }
  // Upper-cased like the codes of the M-Pesa import, so "abc1" and "ABC1" count as one reference.
  const std::string ref = UpperAscii(Trim(in.refCode));
  int64_t newId = 0;
  // The lookups share one write with the insert, so the row rests on the state they saw.
  const bool recorded = tandaro::ledger::RunWrite(conn_, msg, [&] {
    if (!tandaro::ledger::AccountOpenOn(*this, in.accountId, date, msg)) return false;
    if (transfer && !tandaro::ledger::AccountOpenOn(*this, in.toAccountId, date, msg)) return false;
    std::string category;
    if (!transfer && !ReadCategory(*this, kind, in.category, category, msg)) return false;
    if (!ref.empty() && !tandaro::ledger::ReferenceFree(*this, ref, msg)) return false;
    auto ins = conn_.Prepare(
        "INSERT INTO money_entries (kind, entry_date, account_id, to_account_id, category, "
        "amount_kes, party, ref_code, notes, made_by, created_at) VALUES (:k, :d, :a, :to, :c, "
        ":amt, :p, :rf, :nt, :by, :at);");
    // Fields that don't belong to the kind are dropped whatever was typed: a transfer keeps no
    // category or party, the others get 0 as `to_account_id`.
    ins.Bind(":k", kind)
        .Bind(":d", date)
        .Bind(":a", in.accountId)
        .Bind(":to", transfer ? in.toAccountId : 0)
        .Bind(":c", category)
        .Bind(":amt", in.amountKes)
        .Bind(":p", transfer ? "" : Trim(in.party))
        .Bind(":nt", Trim(in.notes))
        .Bind(":by", tandaro::ledger::MadeBy(in.who))
        .Bind(":at", tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"));
    if (ref.empty()) {
      // NULL equals nothing in SQL, so entries without a reference never match the search in
      // ReferenceFree.
      ins.BindNull(":rf");
    } else {
      ins.Bind(":rf", ref);
    }
    ins.Execute();
    // Read straight after the insert, before another one on this connection can change it.
    newId = conn_.LastInsertRowId();
    return true;
  });
  // Handed over only once RunWrite reports success, so a failed write never yields an id.
  if (recorded) id = newId;
  return recorded;
}
