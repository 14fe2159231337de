// Posting and parking one statement payment (ledger/statement_post.h).
#include "ledger/statement_post.h"

#include <cmath>

#include "base/text_util.h"
#include "ledger/input_rules.h"
#include "ledger/money_text.h"
#include "ledger/money_tolerance.h"
#include "ledger/receipt_post.h"
#include "ledger/udb.h"
#include "platform/clock.h"

namespace tandaro::ledger {

// Stores one statement payment in one of two ways: as an OPEN row in mpesa_unmatched that keeps
// the payer details as shown, or as a receipt written by PostReceiptRows. For a receipt, the money
// parts come from a split that has passed the whole-payment check, or else the full amount goes to
// loan or shares by the account text. No transaction is opened or committed here, so the caller's
// must cover the writes.
void ParkStatementPayment(TChamaDB& db, const TStatementPayment& payment) {
  db.Prepare(
        "INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint, "
        "amount_kes, tx_time, status) VALUES (:c, :ph, :nm, :acc, :amt, :tm, 'OPEN');")
      .Bind(":c", payment.code)
      .Bind(":ph", payment.phone)
      .Bind(":nm", payment.name)
      .Bind(":acc", payment.account)
      .Bind(":amt", payment.amount)
      .Bind(":tm", payment.time)
      .Execute();
}

bool PostStatementPayment(TChamaDB& db, int64_t memberId, const TStatementPayment& payment,
                          const std::optional<TPaymentParts>& split, const std::string& who,
                          std::string& msg) {
  ReceiptInput in;
  in.memberId = memberId;
  in.paymentMode = "M-Pesa Paybill";
  in.refCode = payment.code;
  if (split) {
    // Checked before any part is copied, so a refused split returns with msg set and
    // PostReceiptRows is never called.
    if (!SplitCoversPayment(*split, payment.amount, msg)) return false;
    in.sharesKes = split->sharesKes;
    in.welfareKes = split->welfareKes;
    in.loanRepayKes = split->loanRepayKes;
    in.finesKes = split->finesKes;
  } else {
    // The match is on any part of the text, in capitals: "12-loan" and "12-ln" repay the loan,
    // while an empty account buys shares.
    const std::string upperAccount = tandaro::text::UpperAscii(payment.account);
    const bool isLoan = upperAccount.find("LOAN") != std::string::npos ||
                        upperAccount.find("-LN") != std::string::npos;
    (isLoan ? in.loanRepayKes : in.sharesKes) = payment.amount;
  }
  in.notes = "M-Pesa Auto-Match (" + payment.account + ")";
  in.madeBy = who;
  in.paidOn = StatementDate(payment.time);
  in.paidOnFromStatement = true;
  std::string receiptNo;
  return PostReceiptRows(db, in, receiptNo, msg);
}

bool SplitCoversPayment(const TPaymentParts& split, double amount, std::string& msg) {
  if (!PartsInWholeCents(split, msg)) return false;
  double total = 0;
  // Skipping negative parts keeps them from offsetting the others: 700, 300 and -50 total 1000,
  // not 950.
  for (double part : {split.sharesKes, split.welfareKes, split.loanRepayKes, split.finesKes})
    if (part > 0) total += part;
  // Sums of doubles carry small binary errors, so the test allows half of kCent instead of asking
  // for equality.
  if (std::abs(total - amount) < kCent / 2) return true;
  msg = "The parts add up to " + FormatKES(total) + " but the payment is " + FormatKES(amount) +
        ". Split the whole payment.";
  return false;
}

std::string StatementDate(const std::string& completionTime) {
  std::string date;
  if (!ReadCalendarDate(completionTime, date)) return "";
  // Comparing as text orders by day only because the year comes first and fields are zero-padded;
  // today's date passes.
  return date <= tandaro::clock::NowText("%Y-%m-%d") ? date : "";
}

}  // namespace tandaro::ledger
