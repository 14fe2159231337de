// Endpoints that issue loans and post receipts, and that fetch their printable documents.
#include "api/endpoint_support.h"
#include "http/request_members.h"
#include "api/uapi.h"
#include "documents/ureceipt.h"
#include "ledger/udb.h"

using namespace tandaro::api;

// The shared answer for issuing, viewing and cancelling a loan, so all three return the same
// shape. It writes the complete response, and callers must send nothing after it.
void TChamaApiThread::SendLoanVoucher(const TLoanRecord& loan, THttpResponse& response) {
  TChamaSettings settings;
  // The settings are loaded for each answer, so a voucher viewed again later is rendered with the
  // settings of that moment.
  db_.LoadSettings(settings);
  TJsonWriter out;
  out.BeginObject()
      .Member("ok", true)
      .Member("loanNo", loan.loan_no)
      .Member("loanCertHTML", TReceiptFormatter::LoanVoucherHtml(loan, settings));
  // A filled cancel reason, not the status, decides whether both members appear; for other loans
  // the answer has neither.
  if (!loan.cancel_reason.empty())
    out.Member("status", loan.status).Member("cancelReason", loan.cancel_reason);
  out.EndObject();
  SendJson(out.Take(), 200, response);
}

// The shared answer for posting, viewing and reversing a receipt. It renders the one record twice,
// as HTML and as plain text for a thermal printer, from the same settings.
void TChamaApiThread::SendReceiptDocuments(const TChamaReceiptRecord& receipt,
                                           THttpResponse& response) {
  TChamaSettings settings;
  db_.LoadSettings(settings);
  TJsonWriter out;
  out.BeginObject()
      .Member("ok", true)
      .Member("receiptNo", receipt.receipt_no)
      .Member("officialHTML", TReceiptFormatter::OfficialReceiptHtml(receipt, settings))
      .Member("thermal80mm", TReceiptFormatter::ThermalReceiptText(receipt, settings));
  // The two links are tested separately: a receipt that reverses another names it in reversalOf,
  // one that has been reversed names its counterpart in reversedBy, and an ordinary receipt has
  // neither member.
  if (!receipt.reversal_of.empty()) out.Member("reversalOf", receipt.reversal_of);
  if (!receipt.reversed_by.empty()) out.Member("reversedBy", receipt.reversed_by);
  out.EndObject();
  SendJson(out.Take(), 200, response);
}

void TChamaApiThread::HandleLoan(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  TLoanRecord loan;
  std::string msg;
  // A body without a rate or term gets 5 percent per month over 3 months. The store fills in loan,
  // which the voucher is then rendered from, so the answer shows what was issued and not the raw
  // request.
  if (!db_.IssueLoan(IntMember(*body, "memberId"), NumberMember(*body, "principalKES"),
                     NumberMember(*body, "ratePctPerMonth", 5), IntMember(*body, "monthsTerm", 3),
                     IntMember(*body, "guarantor1Id"), IntMember(*body, "guarantor2Id"),
                     TextMember(*body, "purposeNote"), loan, msg, request.staffName,
                     ReadPaidFrom(*body)))
    return Refuse(msg, response);
  SendLoanVoucher(loan, response);
}

void TChamaApiThread::HandleLoanView(const THttpRequest& request, THttpResponse& response) {
  TLoanRecord loan;
  // The loan number comes from the query string, as this is a GET with no body to read.
  if (!db_.LoadLoan(request.QueryValue("no"), loan))
    return SendJson("{\"ok\":false,\"error\":\"Loan voucher not found.\"}", 404, response);
  SendLoanVoucher(loan, response);
}

void TChamaApiThread::HandleReceipt(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  TChamaReceiptRecord receipt;
  std::string msg;
  // One receipt can split a payment between shares, welfare, loan repayment and fines. Without a
  // paymentMode in the body it is posted as "M-Pesa Paybill".
  if (!db_.PostReceipt(IntMember(*body, "memberId"),
                       TextMember(*body, "paymentMode", "M-Pesa Paybill"),
                       TextMember(*body, "refCode"), NumberMember(*body, "sharesKES"),
                       NumberMember(*body, "welfareKES"), NumberMember(*body, "loanRepayKES"),
                       NumberMember(*body, "finesKES"), TextMember(*body, "notes"), receipt, msg,
                       request.staffName, TextMember(*body, "receiptDate")))
    return Refuse(msg, response);
  SendReceiptDocuments(receipt, response);
}

void TChamaApiThread::HandleReceiptView(const THttpRequest& request, THttpResponse& response) {
  TChamaReceiptRecord receipt;
  // Nothing is rendered unless the load succeeds, so an empty record never reaches the formatter.
  if (!db_.LoadReceipt(request.QueryValue("no"), receipt))
    return SendJson("{\"ok\":false,\"error\":\"Receipt not found.\"}", 404, response);
  SendReceiptDocuments(receipt, response);
}
