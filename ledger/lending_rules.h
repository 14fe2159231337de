// The rules a loan must pass before it is issued, in the order they are applied, and the flat
// interest it carries. Plain functions over figures the store has read, so the rules are written
// once and tested without a database; issuing a loan calls them inside its transaction.
#pragma once

#include <cstdint>
#include <string>

namespace tandaro::ledger {

// The refusal for a principal (or a total repayable) that is no usable amount.
extern const char kBadPrincipalMessage[];

// True for a principal of at least a cent and within the amount limit; false for NaN.
bool IsLendablePrincipal(double principal);

// The members whose shares may back a loan: a guarantor id counts when it is set and is not
// the borrower; the second also must differ from the first. An id that does not count is 0.
struct GuarantorIds {
  int64_t first = 0;
  int64_t second = 0;
};
GuarantorIds EligibleGuarantors(int64_t borrowerId, int64_t guarantor1Id, int64_t guarantor2Id);

// Everything the lending rules look at.
struct LoanRequest {
  std::string borrowerName;
  std::string borrowerNo;
  double borrowerShares = 0;
  double activeLoanBalance = 0;  // what the borrower still owes on earlier loans
  double principal = 0;
  double multiplier = 0;         // the most a member may borrow, as a multiple of own shares
  bool firstGuarantor = false;   // the first guarantor is a registered fellow member
  double guarantor1Shares = 0;   // 0 for a guarantor not accepted
  double guarantor2Shares = 0;
};

// The borrower's shares together with the guarantors' shares.
double CombinedBacking(const LoanRequest& r);

// Applies the rules in order: no unpaid earlier loan, the limit of shares times multiplier, and
// for a principal beyond the borrower's own shares a first guarantor and enough combined
// shares. Each allows a cent of slack. Returns true when the loan may be issued; otherwise
// false with the user's message in msg.
bool CheckLending(const LoanRequest& r, std::string& msg);

// Flat interest: the monthly rate on the whole principal for every month of the term, not
// rounded.
double FlatInterest(double principal, double ratePctPerMonth, int64_t months);

}  // namespace tandaro::ledger
