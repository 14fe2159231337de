// Endpoints that correct the books: reversing a receipt, cancelling a loan, reversing a meeting
// entry, cancelling a merry-go-round turn. The correction is recorded against the signed-in staff member when there is one.
#include "api/endpoint_support.h"
#include "api/uapi.h"
#include "ledger/udb.h"

using namespace tandaro::api;

// Answers with the printable documents of the reversing receipt, not of the one named in the body:
// the store fills in the reversal record and SendReceiptDocuments renders it as it would any other
// receipt.
void TChamaApiThread::HandleReceiptReverse(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  // RequireObject has already written the 400 by now, so returning without a further send keeps
  // that answer.
  if (!body) return;
  TChamaReceiptRecord reversal;
  std::string msg;
  if (!db_.ReverseReceipt(TextMember(*body, "receiptNo"), TextMember(*body, "reason"),
                          request.staffName, reversal, msg))
    return Refuse(msg, response);
  SendReceiptDocuments(reversal, response);
}

void TChamaApiThread::HandleLoanCancel(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  TLoanRecord loan;
  std::string msg;
  if (!db_.CancelLoan(TextMember(*body, "loanNo"), TextMember(*body, "reason"), request.staffName,
                      loan, msg))
    return Refuse(msg, response);
  // The voucher answer also carries the status and cancel reason whenever the record the store
  // filled in has a reason.
  SendLoanVoucher(loan, response);
}

void TChamaApiThread::HandleMeetingReverse(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  int64_t newId = 0;
  std::string msg;
  if (!db_.ReverseMeetingEntry(IntMember(*body, "id"), TextMember(*body, "reason"),
                               request.staffName, newId, msg))
    return Refuse(msg, response);
  // The id sent back is the one the store put in newId, not the id the caller asked to reverse.
  SendOkWithId("id", newId, response);
}

void TChamaApiThread::HandleMerryCancel(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  std::string msg;
  // Kept in a local because the success answer repeats the requested id; CancelMgrTurn hands back
  // no id of its own.
  const int64_t id = IntMember(*body, "id");
  if (!db_.CancelMgrTurn(id, TextMember(*body, "reason"), request.staffName, msg))
    return Refuse(msg, response);
  SendOkWithId("id", id, response);
}
