/*
 * Works out what a payment does to shares, welfare, fines and one active loan, using only the
 * values passed in. IsReceivable is the gate for the total, and SplitReceipt assumes a payment
 * that has passed it. Both read the parts through PartOrZero, so the total that is checked is the
 * total that is split.
 */
#include "ledger/receipt_split.h"

#include "ledger/amount_limit.h"
#include "ledger/money_tolerance.h"

namespace tandaro::ledger {
namespace {

// Negative and NaN parts count as nothing.
double PartOrZero(double v) { return v >= 0 ? v : 0.0; }

double Total(const ReceiptParts& p) {
  return PartOrZero(p.shares) + PartOrZero(p.welfare) + PartOrZero(p.loanRepay) +
         PartOrZero(p.fines);
}

}  // namespace

bool IsReceivable(const ReceiptParts& parts) {
  const double total = Total(parts);
  return IsSomeAmount(total) && WithinAmountLimit(total);
}

ReceiptSplit SplitReceipt(const ReceiptParts& parts, const ActiveLoan& loan) {
  ReceiptSplit s;
  const double loanPart = PartOrZero(parts.loanRepay);
  s.welfare = PartOrZero(parts.welfare);
  s.fines = PartOrZero(parts.fines);
  s.shares = PartOrZero(parts.shares);
  s.total = Total(parts);
  s.loanBalanceAfter = loan.present ? loan.balanceDue : 0;

  double excess = 0;
  if (IsSomeAmount(loanPart)) {
    if (!loan.present) {
      excess = loanPart;
    } else if (loanPart <= loan.balanceDue + kUnderCent) {
      s.loanApplied = loanPart;
      s.loanBalanceAfter = loan.balanceDue - loanPart;
      // A repayment slightly above the balance passes the tolerance and makes this difference
      // negative; it becomes 0 here, as does a remainder below a cent.
      if (s.loanBalanceAfter < kCent) s.loanBalanceAfter = 0;
    } else {
      // Paying 1,200 on a balance of 1,000 applies 1,000 and leaves 200 for shares.
      s.loanApplied = loan.balanceDue;
      excess = loanPart - loan.balanceDue;
      s.loanBalanceAfter = 0;
    }
  }
  // The excess only changes account, so shares, welfare, fines and loanApplied still add up to
  // total.
  s.shares += excess;
  s.loanMoves = loan.present && s.loanApplied > kTenthCent;
  // With interest 1,000 in a total repayable of 11,000, a repayment of 1,100 holds 100 of
  // interest. The second test keeps a zero total from being divided by.
  if (s.loanApplied > kTenthCent && loan.totalRepayable > kCent)
    s.interestPortion = loan.interest / loan.totalRepayable * s.loanApplied;
  s.loanRepaidAfter = loan.amountRepaid + s.loanApplied;
  // Also true when there is no loan, since the balance is then 0; callers must test loan.present
  // as well.
  s.loanCleared = !IsSomeAmount(s.loanBalanceAfter);
  return s;
}

}  // namespace tandaro::ledger
