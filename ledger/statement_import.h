// Importing a statement the treasurer has previewed: the rows judged again as the preview judged
// them (ledger/statement_preview.h), with the treasurer's decisions on the rows they changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ledger/records.h"

namespace tandaro::ledger {

enum class TRowAction {
  kAsJudged,  // a matched row is posted to its member, an ambiguous or unmatched one parked
  kPost,      // posted to the member the treasurer chose
  kPark,
  kSkip,      // neither posted nor parked
};

// The treasurer's decision on the payment with one receipt number.
struct TStatementChoice {
  std::string receiptNo;
  TRowAction action = TRowAction::kAsJudged;
  int64_t memberId = 0;                // kPost: the member chosen
  std::optional<TPaymentParts> split;  // how a posted payment is shared over the accounts
};

// What an import did, row by row of the statement.
struct TStatementImportSummary {
  int64_t importId = 0;  // the import as the ledger keeps it (TStatementImportRecord)
  int64_t rowsRead = 0;
  int64_t posted = 0;
  double postedKes = 0;
  int64_t parked = 0;
  int64_t skipped = 0;           // skipped by the treasurer's choice
  int64_t notMemberPayment = 0;  // charges, money out, failed or cancelled rows
  int64_t alreadyImported = 0;
  int64_t unreadable = 0;
  double parkedKes = 0;
};

// One import as the ledger keeps it, for its report: the file's name, the days its rows span,
// who imported it and when, and what it did.
struct TStatementImportRecord {
  std::string fileName;
  std::string periodFrom;  // the first and last day a row was completed ("" when none is read)
  std::string periodTo;
  std::string importedAt;
  std::string importedBy;
  TStatementImportSummary summary;
};

// What became of one row of an imported statement.
struct TStatementRowOutcome {
  int64_t line = 0;
  std::string receiptNo;
  std::string completionTime;
  std::string payer;  // the name as the statement gives it, else the phone
  double amountKes = 0;  // money in; money out as a negative amount
  // "posted", "parked", "skipped", or the verdict that kept it out: "notMemberPayment",
  // "alreadyImported", "unreadable".
  std::string outcome;
  int64_t memberId = 0;  // the member a posted payment went to
  std::string memberNo;  // read back with the record; not written
  std::string memberName;
  std::string note;  // how it matched, or why it was not stored
};

}  // namespace tandaro::ledger
