// Internal to the ledger store: the cover guarantors pledge to loans. At issue, the part of the
// principal above the borrower's own shares is pledged by the guarantors, each for a share of it
// recorded in loan_guarantees. A pledge is released as the loan is repaid: what stays pledged is
// the pledge times the part of the loan's total repayable still due, and nothing once the loan is
// cleared or cancelled. A guarantor's free cover is their shares less what stays pledged, and a
// loan is issued only when its guarantors' free cover takes the whole need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TChamaDB;

namespace tandaro::ledger {

// A guarantor as the lending rules see them.
struct GuarantorCover {
  int64_t id = 0;
  std::string label;     // "Full Name (NO)"
  double shares = 0;
  double pledged = 0;    // still pledged on active loans
  double Free() const { return shares > pledged ? shares - pledged : 0.0; }
};

// What stays pledged by the member on active loans; an SQL error throws.
double OutstandingPledges(TChamaDB& db, int64_t guarantorId);

// How a need is shared among the guarantors: in proportion to their free cover, in whole cents,
// the first taking the rounding. Empty when nothing is needed or no guarantor has free cover.
std::vector<double> SharePledges(double need, const std::vector<GuarantorCover>& guarantors);

// The refusal when the guarantors' free cover is short of the need, naming each one's free cover.
std::string ShortCoverMessage(double need, const std::vector<GuarantorCover>& guarantors);

// Records the pledges of a loan being issued, in the caller's open write transaction.
void WritePledges(TChamaDB& db, int64_t loanId, const std::vector<GuarantorCover>& guarantors,
                  const std::vector<double>& pledges);

}  // namespace tandaro::ledger
