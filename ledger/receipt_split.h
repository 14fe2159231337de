// How one payment splits over a member's accounts: shares, welfare, the active loan (its
// interest share and the principal) and fines. Plain arithmetic without storage, so the rule
// is written once and tested without a database; receipt posting stores what it returns.
#pragma once

namespace tandaro::ledger {

// What the member pays towards each account. Negative and NaN parts count as nothing.
struct ReceiptParts {
  double shares = 0;
  double welfare = 0;
  double loanRepay = 0;
  double fines = 0;
};

// The member's oldest active loan as stored, or none (present false).
struct ActiveLoan {
  bool present = false;
  double totalRepayable = 0;
  double interest = 0;
  double amountRepaid = 0;
  double balanceDue = 0;
};

struct ReceiptSplit {
  double total = 0;            // all parts together, as paid
  double shares = 0;           // shares paid, plus loan money beyond what the loan owed
  double welfare = 0;
  double fines = 0;
  double loanApplied = 0;      // the repayment that reduces the loan
  double interestPortion = 0;  // the part of loanApplied that is interest
  double loanBalanceAfter = 0; // the member's loan balance after the receipt (0 without a loan)
  double loanRepaidAfter = 0;  // the loan's amount repaid after the receipt
  bool loanMoves = false;      // the loan row changes: something was applied to it
  bool loanCleared = false;    // nothing (not a cent) is left to pay on the loan
};

// True when the parts together may be posted: at least a cent and within the amount limit.
// False when they add up to NaN or infinity.
bool IsReceivable(const ReceiptParts& parts);

// Splits the payment. A loan repayment of at most the balance plus a hair under a cent is
// applied in full; more than that pays the balance off and the rest goes to shares, as it does
// with no active loan. A balance left below a cent is written off as paid. Interest is
// recognised in the proportion it stands in the loan's total repayable, without rounding.
ReceiptSplit SplitReceipt(const ReceiptParts& parts, const ActiveLoan& loan);

}  // namespace tandaro::ledger
