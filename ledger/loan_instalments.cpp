/*
 * Splits a loan into monthly instalments and measures lateness from them. LoanInstalments works in
 * whole cents, so the parts add up exactly to the total, and spends the repaid sum from the first
 * instalment on. LatenessOn takes that list and relies on its ascending due dates.
 */
#include "ledger/loan_instalments.h"

#include <algorithm>
#include <cmath>

#include "ledger/calendar_days.h"
#include "ledger/money_tolerance.h"

namespace tandaro::ledger {

std::vector<TInstalment> LoanInstalments(const TLoanRecord& loan) {
  const int64_t n = std::max<int64_t>(loan.months_term, 1);
  const int64_t total = Cents(loan.total_repayable_kes);
  const int64_t principal = Cents(loan.principal_kes);
  const std::string issued = loan.issued_at.substr(0, 10);
  int64_t repaid = Cents(loan.amount_repaid_kes);
  std::vector<TInstalment> instalments;
  for (int64_t i = 1; i <= n; ++i) {
    // Equal parts, the remainder on the last.
    const int64_t amount = i < n ? total / n : total - (total / n) * (n - 1);
    const int64_t principalPart = i < n ? principal / n : principal - (principal / n) * (n - 1);
    // Takes what is left of the repaid sum, up to this instalment: 100.00 over 3 months gives
    // 33.33, 33.33 and 33.34, and 50.00 repaid settles 33.33, 16.67 and 0.
    const int64_t paid = std::clamp(repaid, int64_t{0}, amount);
    repaid -= paid;
    instalments.push_back(TInstalment{i, MonthsAfter(issued, static_cast<int>(i)), Kes(amount),
                                      Kes(principalPart), Kes(amount - principalPart), Kes(paid)});
  }
  return instalments;
}

TLoanLateness LatenessOn(const std::vector<TInstalment>& instalments, const std::string& today) {
  TLoanLateness late;
  int64_t owed = 0;
  for (const TInstalment& i : instalments) {
    // Dates as yyyy-mm-dd sort correctly as text, so the first one not yet past ends the scan.
    if (i.due_date >= today) break;
    const int64_t open = Cents(i.amount_kes) - Cents(i.paid_kes);
    if (open <= 0) continue;
    owed += open;
    if (late.oldest_due.empty()) late.oldest_due = i.due_date;
  }
  late.overdue_kes = Kes(owed);
  if (!late.oldest_due.empty()) late.days_overdue = DaysBetween(late.oldest_due, today);
  return late;
}

}  // namespace tandaro::ledger
