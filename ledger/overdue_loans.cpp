// The active loans that are behind on their instalments (ledger/loan_instalments.h), worked
// out from every active loan on each read.
#include <algorithm>

#include "ledger/loan_instalments.h"
#include "ledger/udb.h"
#include "platform/clock.h"

// Lateness is worked out in code and not in the SQL, so every active loan has to be read and
// sorted before a page can be cut.
std::vector<TOverdueLoan> TChamaDB::OverdueLoans(const TListPage& page, int64_t& total) {
  // Taken once, so that all loans are measured against the same day even if midnight passes during
  // the loop.
  const std::string today = tandaro::clock::NowText("%Y-%m-%d");
  std::vector<TOverdueLoan> overdue;
  for (auto q = OpenQuery(
           "SELECT l.loan_no, l.member_id, m.member_no, m.full_name, l.principal_kes, "
           "l.interest_kes, l.total_repayable_kes, l.amount_repaid_kes, l.balance_due_kes, "
           "l.months_term, l.issued_at FROM loans l JOIN members m ON m.id = l.member_id WHERE "
           "l.status = 'ACTIVE';");
       !q.Eof(); q.Next()) {
    // Only these fields are copied; if the instalment calculation comes to need another, add it
    // both to the SELECT and here.
    TLoanRecord loan;
    loan.principal_kes = q.Float("principal_kes");
    loan.interest_kes = q.Float("interest_kes");
    loan.total_repayable_kes = q.Float("total_repayable_kes");
    loan.amount_repaid_kes = q.Float("amount_repaid_kes");
    loan.months_term = q.Int("months_term");
    loan.issued_at = q.Text("issued_at");
    TLoanLateness late = tandaro::ledger::LatenessOn(tandaro::ledger::LoanInstalments(loan), today);
    if (late.oldest_due.empty()) continue;
    overdue.push_back(TOverdueLoan{q.Text("loan_no"), q.Int("member_id"), q.Text("member_no"),
                                   q.Text("full_name"), std::move(late),
                                   q.Float("balance_due_kes")});
  }
  // Counted before the page is cut: with 45 late loans and a page of 20, total is 45.
  total = static_cast<int64_t>(overdue.size());
  // The longest overdue first.
  std::sort(overdue.begin(), overdue.end(), [](const TOverdueLoan& a, const TOverdueLoan& b) {
    // std::sort does not keep the order of equal elements, so the loan number settles ties;
    // otherwise a loan could change pages between two reads.
    if (a.lateness.days_overdue != b.lateness.days_overdue)
      return a.lateness.days_overdue > b.lateness.days_overdue;
    return a.loan_no < b.loan_no;
  });
  const TPageSpan span = PageSpan(page, overdue.size());
  // The copy needs first <= last <= overdue.size(); an empty span gives an empty list.
  return {overdue.begin() + static_cast<std::ptrdiff_t>(span.first),
          overdue.begin() + static_cast<std::ptrdiff_t>(span.last)};
}
