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
  int64_t rowsRead = 0;
  int64_t posted = 0;
  double postedKes = 0;
  int64_t parked = 0;
  int64_t skipped = 0;           // skipped by the treasurer's choice
  int64_t notMemberPayment = 0;  // charges, money out, failed or cancelled rows
  int64_t alreadyImported = 0;
  int64_t unreadable = 0;
};

}  // namespace tandaro::ledger
