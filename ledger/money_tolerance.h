// The cent tolerances of the ledger's money rules. Amounts are stored as double KES, so a
// comparison against a balance, a limit or zero allows a little under a cent of binary error.
// Every money rule in the ledger uses these names rather than writing the figures again.
#pragma once

#include <cmath>
#include <cstdint>

namespace tandaro::ledger {

// One cent: the slack allowed when comparing an amount with a balance or a limit.
constexpr double kCent = 0.01;
// Just under a cent: an amount not above this is no amount (0.01 read from text may lie a
// little below one cent, and must still count).
constexpr double kUnderCent = 0.009;
// A tenth of a cent: a loan repayment above this moves the loan.
constexpr double kTenthCent = 0.001;

// The amount rounded to whole cents: a sum of amounts as the treasurer counts it, free of the
// binary remainders of adding doubles.
inline double RoundToCents(double kes) { return std::round(kes * 100) / 100; }

// An amount as whole cents, and back: sums and splits that must come out to the cent are
// worked in integers.
inline int64_t Cents(double kes) { return std::llround(kes * 100.0); }
inline double Kes(int64_t cents) { return static_cast<double>(cents) / 100.0; }

// True for an amount of at least a cent; false for zero, negatives and NaN.
inline bool IsSomeAmount(double amount) { return amount > kUnderCent; }

}  // namespace tandaro::ledger
