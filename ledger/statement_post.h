// Internal to the ledger store: what every statement import does with one payment it has read,
// in the caller's open write transaction. The template import and the import of a previewed
// statement post and park through these, so a payment is stored the same way whichever file
// it came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ledger/records.h"

class TChamaDB;

namespace tandaro::ledger {

// One payment as a statement gives it.
struct TStatementPayment {
  std::string code;     // the M-Pesa receipt number, in capitals
  std::string time;     // the completion time as the statement writes it
  std::string phone;    // the payer's phone as shown (254 form, "*" for hidden digits)
  std::string name;     // the payer's name
  std::string account;  // what the payer typed as the account
  double amount = 0;
};

// Parks the payment for the treasurer to assign later.
void ParkStatementPayment(TChamaDB& db, const TStatementPayment& payment);

// Posts the payment as a receipt to the member, dated the day the statement says. Without
// `split` the account reference decides: a reference naming a loan ("LOAN", "-LN") repays the
// loan, anything else buys shares. With `split` the parts must add up to the payment (see
// SplitCoversPayment). False with the refusal in msg, nothing written; an SQL error throws.
bool PostStatementPayment(TChamaDB& db, int64_t memberId, const TStatementPayment& payment,
                          const std::optional<TPaymentParts>& split, const std::string& who,
                          std::string& msg);

// True when the parts are in whole cents and add up to the amount to the cent (parts below 0
// count as nothing, as on a receipt); otherwise false with the refusal.
bool SplitCoversPayment(const TPaymentParts& split, double amount, std::string& msg);

// The day a statement says a payment was completed, for its receipt; "" (today) when the
// statement gives no readable date or one after today.
std::string StatementDate(const std::string& completionTime);

}  // namespace tandaro::ledger
