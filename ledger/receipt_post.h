// Internal to the ledger store: the body of receipt posting, run inside a write transaction that
// the caller owns. Receipt posting uses it on its own; assigning a parked M-Pesa payment uses it
// together with marking the parked row, so that both happen or neither.
#pragma once

#include <cstdint>
#include <string>

#include "ledger/records.h"

class TChamaDB;

namespace tandaro::ledger {

struct ReceiptInput {
  int64_t memberId = 0;
  std::string paymentMode;
  std::string refCode;
  double sharesKes = 0;
  double welfareKes = 0;
  double loanRepayKes = 0;
  double finesKes = 0;
  std::string notes;
  std::string madeBy;  // who posted it ("" for the treasurer)
  // The day the money was received (yyyy-mm-dd; "" for today). A date typed by the treasurer
  // may not lie before the member joined; a statement's own date is taken as it stands.
  std::string paidOn;
  bool paidOnFromStatement = false;
};

// True when every part is in whole cents; otherwise false with the refusal naming the part as
// the receipt form labels it.
bool PartsInWholeCents(const TPaymentParts& parts, std::string& msg);

// Checks the receipt and writes the loan update, the member update and the receipt row, in the
// caller's open write transaction. A refusal returns false with the user's message and writes
// nothing; an SQL error throws tandaro::sql::Error (the caller rolls back). On success receiptNo
// holds the new receipt's number; the caller commits and reads it back.
bool PostReceiptRows(TChamaDB& db, const ReceiptInput& in, std::string& receiptNo,
                     std::string& msg);

}  // namespace tandaro::ledger
