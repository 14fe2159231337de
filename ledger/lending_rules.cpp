/*
 * Decides whether a loan may be issued and words the refusal. CheckLending stops at the first rule
 * that fails, so msg carries a single reason, and it works purely on the figures in the
 * LoanRequest. It tests neither the principal's validity nor the guarantors' eligibility;
 * IsLendablePrincipal and EligibleGuarantors answer those separately.
 */
#include "ledger/lending_rules.h"

#include "ledger/amount_limit.h"
#include "ledger/money_text.h"
#include "ledger/money_tolerance.h"

namespace tandaro::ledger {

const char kBadPrincipalMessage[] = "Loan Principal must be greater than KES 0.";

bool IsLendablePrincipal(double principal) {
  return IsSomeAmount(principal) && WithinAmountLimit(principal);
}

GuarantorIds EligibleGuarantors(int64_t borrowerId, int64_t guarantor1Id, int64_t guarantor2Id) {
  GuarantorIds ids;
  if (guarantor1Id > 0 && guarantor1Id != borrowerId) ids.first = guarantor1Id;
  // The second id is not moved up when the first is dropped: borrower 5 with guarantors 5 and 8
  // gives {0, 8}.
  if (guarantor2Id > 0 && guarantor2Id != borrowerId && guarantor2Id != guarantor1Id)
    ids.second = guarantor2Id;
  return ids;
}

double CombinedBacking(const LoanRequest& r) {
  return r.borrowerShares + r.guarantor1Shares + r.guarantor2Shares;
}

bool CheckLending(const LoanRequest& r, std::string& msg) {
  if (r.activeLoanBalance > kCent) {
    msg = r.borrowerName + " (" + r.borrowerNo + ") still has an active unpaid loan balance of " +
          FormatKES(r.activeLoanBalance) + ". Clear existing loan before issuing a new one.";
    return false;
  }
  const double limit = r.borrowerShares * r.multiplier;
  if (r.principal > limit + kCent) {
    msg = "LOAN LIMIT EXCEEDED: " + r.borrowerName + " has " + FormatKES(r.borrowerShares) +
          " in shares; maximum " + tandaro::money::FormatFixed(r.multiplier, 1) +
          "x loan allowed is " + FormatKES(limit) + " (requested " + FormatKES(r.principal) +
          ").";
    return false;
  }
  // A principal covered by the borrower's own shares needs no guarantor, so the remaining rules
  // are skipped.
  if (r.principal <= r.borrowerShares + kCent) return true;
  if (!r.firstGuarantor) {
    msg = "GUARANTOR REQUIRED: Loan of " + FormatKES(r.principal) + " exceeds " + r.borrowerName +
          "'s own shares (" + FormatKES(r.borrowerShares) +
          "). Select at least one fellow member as Guarantor.";
    return false;
  }
  const double backing = CombinedBacking(r);
  // With own shares of 10,000, multiplier 3 and guarantors holding 8,000 and 4,000, a principal of
  // 25,000 is within the 30,000 limit but exceeds the 22,000 backing.
  if (r.principal > backing + kCent) {
    msg = "INSUFFICIENT GUARANTOR SHARES: Combined shares of borrower + guarantors (" +
          FormatKES(backing) + ") are less than requested principal (" +
          FormatKES(r.principal) + ").";
    return false;
  }
  return true;
}

double FlatInterest(double principal, double ratePctPerMonth, int64_t months) {
  // 10,000 at 1.5 a month for 6 months gives 6 * 150 = 900.
  return static_cast<double>(months) * (ratePctPerMonth / 100.0 * principal);
}

}  // namespace tandaro::ledger
