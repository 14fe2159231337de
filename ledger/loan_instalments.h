// A loan's instalments and whether it is overdue. The instalments come from the loan's terms as
// issued: its total repayable (the principal with the flat interest added at issue) in equal
// monthly parts over its term, the first due a month after the day of issue and each a month
// after the one before; the cents that do not divide evenly fall to the last. What has been
// repaid on the loan settles them oldest first, so a reversed repayment settles nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/records.h"

struct TInstalment {
  int64_t number = 0;    // 1 for the first
  std::string due_date;  // yyyy-mm-dd
  double amount_kes = 0;
  double principal_kes = 0;
  double interest_kes = 0;
  double paid_kes = 0;
};

// How far a loan is behind on a day: its oldest instalment due before that day and not paid
// in full ("" for none), how many days ago it fell due, and what the instalments due before
// that day still want.
struct TLoanLateness {
  std::string oldest_due;
  int64_t days_overdue = 0;
  double overdue_kes = 0;
};

// An active loan that is overdue, as the overdue list shows it.
struct TOverdueLoan {
  std::string loan_no;
  int64_t member_id = 0;
  std::string member_no;
  std::string full_name;
  TLoanLateness lateness;
  double balance_kes = 0;
};

namespace tandaro::ledger {

// The loan's instalments with what its repayments settled of each (issued_at, months_term,
// principal_kes, interest_kes, total_repayable_kes and amount_repaid_kes are read).
std::vector<TInstalment> LoanInstalments(const TLoanRecord& loan);

// Where the instalments stand on `today` (yyyy-mm-dd): an instalment falling due today is not
// yet late.
TLoanLateness LatenessOn(const std::vector<TInstalment>& instalments, const std::string& today);

}  // namespace tandaro::ledger
