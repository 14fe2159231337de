// The largest amount one ledger entry may carry. It lies far beyond any group's money, and it
// keeps every running total, sum and derived figure finite, so that whatever the ledger stores
// can be sent as a JSON number (JSON has no infinity) and reads back as it was written.
#pragma once

namespace tandaro::ledger {

constexpr double kMaxAmountKes = 1e12;  // KES 1,000,000,000,000.00

// True for an amount not above kMaxAmountKes; false for NaN and +infinity. Negative amounts are
// left to the caller's own rule.
inline bool WithinAmountLimit(double amount) { return amount <= kMaxAmountKes; }

}  // namespace tandaro::ledger
