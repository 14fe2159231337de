// Importing a previewed statement (ledger/statement_import.h, TChamaDB::ImportStatement).
#include "ledger/statement_import.h"

#include <map>

#include "base/text_util.h"
#include "ledger/made_by.h"
#include "ledger/statement_judge.h"
#include "ledger/statement_post.h"
#include "ledger/statement_table.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"

using tandaro::ledger::TRowAction;
using tandaro::ledger::TRowVerdict;
using tandaro::ledger::TStatementChoice;
using tandaro::ledger::TStatementImportRecord;
using tandaro::ledger::TStatementImportSummary;
using tandaro::ledger::TStatementPayment;
using tandaro::ledger::TStatementRow;
using tandaro::ledger::TStatementRowOutcome;

namespace {

// A completionTime longer than ten characters is taken as a ten-character date followed by the
// clock time: from "DD-MM-YYYY 14:20:11", substr(10) keeps " 14:20:11" with its leading space,
// ready to append to completedOn. A shorter one leaves the day alone, and a row without a day
// passes its time on unchanged.
TStatementPayment PaymentOf(const TStatementRow& row) {
  TStatementPayment payment;
  payment.code = row.receiptNo;
  // The day as read (whichever order the export writes it in), then the clock time as written.
  payment.time = row.completedOn.empty()
                     ? row.completionTime
                     : row.completedOn + (row.completionTime.size() > 10
                                              ? row.completionTime.substr(10)
                                              : std::string());
  payment.phone = row.payerPhone;
  payment.name = row.payerName;
  payment.account = row.accountRef;
  payment.amount = row.paidIn;
  return payment;
}

// The row as the import's record keeps it, with the verdict's reason; the outcome is the
// verdict's name until the row is stored.
TStatementRowOutcome OutcomeOf(const TStatementRow& row,
                               const tandaro::ledger::TStatementVerdict& verdict) {
  TStatementRowOutcome outcome;
  outcome.line = row.line;
  outcome.receiptNo = row.receiptNo;
  outcome.completionTime = row.completionTime;
  outcome.payer = row.payerName.empty() ? row.payerPhone : row.payerName;
  outcome.amountKes = row.paidIn > 0 ? row.paidIn : -row.withdrawn;
  outcome.outcome = tandaro::ledger::VerdictName(verdict.verdict);
  outcome.note = verdict.why;
  return outcome;
}

// Stretches the record's period over the day a row was completed.
void WidenPeriod(TStatementImportRecord& record, const std::string& day) {
  // Days are compared as text, so they must be written in a form that sorts by date, year first.
  // An empty periodFrom needs its own test because "" sorts before every day; for periodTo that
  // same ordering already gives the right result.
  if (day.empty()) return;
  if (record.periodFrom.empty() || day < record.periodFrom) record.periodFrom = day;
  if (day > record.periodTo) record.periodTo = day;
}

// The choices by receipt number; false with a message when one names no row or two name one.
bool IndexChoices(const std::vector<TStatementRow>& rows,
                  const std::vector<TStatementChoice>& choices,
                  std::map<std::string, const TStatementChoice*>& byReceipt, std::string& msg) {
  std::map<std::string, bool> inFile;
  for (const TStatementRow& row : rows) inFile[row.receiptNo] = true;
  for (const TStatementChoice& choice : choices) {
    // Only the choice's receipt is trimmed and upper-cased. The rows' receipts are used as they
    // stand, here and in the later lookup, so they must already be in that form to match.
    const std::string key = tandaro::text::UpperAscii(tandaro::text::Trim(choice.receiptNo));
    if (!inFile.count(key)) {
      msg = "No row of the statement has the receipt " + key + ".";
      return false;
    }
    // The map keeps pointers into the caller's choices, which must therefore outlive it. emplace
    // does not replace an existing key, so its result reveals a second decision for the same
    // receipt.
    if (!byReceipt.emplace(key, &choice).second) {
      msg = "The receipt " + key + " has more than one decision.";
      return false;
    }
  }
  return true;
}

}  // namespace

bool TChamaDB::ImportStatement(const std::vector<TStatementRow>& rows,
                               const std::vector<TStatementChoice>& choices,
                               const std::string& fileName, const std::string& who,
                               TStatementImportSummary& summary, std::string& msg) {
  summary = TStatementImportSummary{};
  msg.clear();
  std::map<std::string, const TStatementChoice*> byReceipt;
  // Checked before the write starts, so a bad list of decisions is refused without touching the
  // ledger.
  if (!IndexChoices(rows, choices, byReceipt, msg)) return false;
  TStatementImportRecord record;
  record.fileName = fileName;
  record.importedBy = tandaro::ledger::MadeBy(who);
  // A reference into the record, so the counts made below are already in place when the record is
  // stored.
  TStatementImportSummary& tally = record.summary;
  std::vector<TStatementRowOutcome> outcomes;
  outcomes.reserve(rows.size());
  const bool stored = tandaro::ledger::RunWrite(conn_, msg, [&] {
    tandaro::ledger::TStatementJudge judge(*this);
    for (const TStatementRow& row : rows) {
      ++tally.rowsRead;
      WidenPeriod(record, row.completedOn);
      const tandaro::ledger::TStatementVerdict verdict = judge.Judge(row);
      // Added before the row is acted on, so rows that leave the loop early still appear in the
      // record. The branches below overwrite the verdict's name with what was done.
      TStatementRowOutcome& outcome = outcomes.emplace_back(OutcomeOf(row, verdict));
      switch (verdict.verdict) {
        // Here continue moves on to the next row, not just out of the switch. These verdicts are
        // settled before the choices are looked up, so a decision to post such a row has no
        // effect.
        case TRowVerdict::kUnreadable: ++tally.unreadable; continue;
        case TRowVerdict::kNotMemberPayment: ++tally.notMemberPayment; continue;
        case TRowVerdict::kAlreadyImported: ++tally.alreadyImported; continue;
        default: break;
      }
      const auto found = byReceipt.find(row.receiptNo);
      // Stands in for a missing decision: its default action is kAsJudged, with no member and no
      // split. It must live as long as the reference below that may bind to it.
      const TStatementChoice none;
      const TStatementChoice& choice = found == byReceipt.end() ? none : *found->second;
      const TStatementPayment payment = PaymentOf(row);
      if (choice.action == TRowAction::kSkip) {
        ++tally.skipped;
        outcome.outcome = "skipped";
        outcome.note = "Skipped by " + record.importedBy + ".";
        continue;
      }
      // Zero means there is no member to post to. It stays zero for kPark and for an ambiguous or
      // unmatched row left as judged, and these fall through to parking. Taking the front member
      // relies on a matched verdict listing at least one.
      int64_t memberId = 0;
      if (choice.action == TRowAction::kPost) memberId = choice.memberId;
      if (choice.action == TRowAction::kAsJudged && verdict.verdict == TRowVerdict::kMatched)
        memberId = verdict.members.front().id;
      std::string refusal;
      if (memberId != 0 &&
          tandaro::ledger::PostStatementPayment(*this, memberId, payment, choice.split, who,
                                                refusal)) {
        ++tally.posted;
        tally.postedKes += payment.amount;
        outcome.outcome = "posted";
        outcome.memberId = memberId;
        if (choice.action == TRowAction::kPost) outcome.note = "Matched by hand.";
        continue;
      }
      // The treasurer's own decision is kept or the import refused; a posting the rules chose
      // and the receipt rules refuse is parked, as the template import parks it.
      const bool chosen = choice.action == TRowAction::kPost || choice.split.has_value();
      // A split alone counts as the treasurer's decision, even on a row left as judged. Returning
      // false refuses the whole import, not just this row.
      if (memberId != 0 && chosen) {
        msg = "Row " + std::to_string(row.line) + " (" + row.receiptNo + "): " + refusal;
        return false;
      }
      tandaro::ledger::ParkStatementPayment(*this, payment);
      ++tally.parked;
      tally.parkedKes += payment.amount;
      outcome.outcome = "parked";
      // Without a refusal the note keeps the verdict's reason, which tells why the row could not
      // be matched.
      if (!refusal.empty()) outcome.note = refusal;
    }
    // Stored last, when the counts are complete, and inside the same write as the payments. The id
    // exists only after the insert, so it is filled in afterwards for the caller.
    tally.importId = KeepStatementImport(record, outcomes);
    return true;
  });
  // On failure the caller's summary stays at the zeros set on entry, so counts from an abandoned
  // import are not reported.
  if (stored) summary = tally;
  return stored;
}
