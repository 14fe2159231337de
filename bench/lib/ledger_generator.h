// Fills a ledger with a realistic group, through the store's own operations only, from a seed:
// members with phones and opening balances, loans (active and cleared, most with guarantors),
// contributions and repayments, parked M-Pesa payments, merry-go-round turns and meeting
// entries. The same seed and sizes give the same ledger.
#pragma once

#include <cstdint>
#include <string>

class TChamaDB;

namespace tandaro::bench {

struct LedgerShape {
  int members = 1000;
  int receipts = 2000;
  int loans = 200;          // about a third of them are repaid to clearing
  int parkedPayments = 50;  // imported M-Pesa lines that match nobody
  int merryGoRoundTurns = 100;
  int meetingEntries = 100;
  uint64_t seed = 1;
};

struct LedgerCounts {
  int members = 0, receipts = 0, loansIssued = 0, loansCleared = 0, parked = 0, turns = 0,
      meetingEntries = 0;
};

// Adds the shape's rows to the (normally empty) ledger. Throws std::runtime_error when an
// operation refuses something the generator expected to pass.
LedgerCounts GenerateLedger(TChamaDB& db, const LedgerShape& shape,
                            const std::string& workDir);

}  // namespace tandaro::bench
