// The ledger's JSON routes, in the order HandleRequest tries them.
#include "api/endpoint_support.h"
#include "api/uapi.h"

using namespace tandaro::api;

// Fills routes_ with one entry per endpoint, each made of an HTTP method, a path and a callable
// taking the request and the response. The entries hold no access rights; what a caller may see
// travels in request.may, which handlers such as HandleLoanInstalments read for themselves. To add
// an endpoint, declare a member function with the common handler signature and list it here.
void TChamaApiThread::RegisterLedgerRoutes() {
  // Turns a pointer to a member function into a callable that runs it on this object. The inner
  // lambda copies both the object pointer and the method pointer, so it stays valid after this
  // local helper is gone. It does not keep the object alive, however: the entries in routes_ may
  // be called only while this object exists at the same address, and a table copied into another
  // object would still call the handlers of the first one.
  auto bind = [this](void (TChamaApiThread::*method)(const THttpRequest&, THttpResponse&)) {
    return [this, method](const THttpRequest& request, THttpResponse& response) {
      (this->*method)(request, response);
    };
  };
  // The assignment replaces the whole table, so a second call rebuilds it and does not append
  // duplicates. No path is listed twice. Since entries are tried in order, a new one that repeats
  // an earlier method and path would come after the existing one, so check the list before adding.
  routes_ = {
      {"GET", "/api/state",
       [this](const THttpRequest& request, THttpResponse& response) {
         // The state route needs its own lambda because BuildStateJson does not have the handler
         // signature: it takes the caller's rights and returns the JSON text, which still has to
         // be sent with a status.
         SendJson(BuildStateJson(request.may), 200, response);
       }},
      {"POST", "/api/preset", bind(&TChamaApiThread::HandlePreset)},
      {"POST", "/api/settings", bind(&TChamaApiThread::HandleSettings)},
      {"POST", "/api/member", bind(&TChamaApiThread::HandleMember)},
      {"POST", "/api/member-adjust", bind(&TChamaApiThread::HandleMemberAdjust)},
      {"POST", "/api/member-leave", bind(&TChamaApiThread::HandleMemberLeave)},
      {"POST", "/api/loan", bind(&TChamaApiThread::HandleLoan)},
      {"GET", "/api/loan-view", bind(&TChamaApiThread::HandleLoanView)},
      {"POST", "/api/receipt", bind(&TChamaApiThread::HandleReceipt)},
      {"GET", "/api/receipt-view", bind(&TChamaApiThread::HandleReceiptView)},
      {"POST", "/api/import-mpesa", bind(&TChamaApiThread::HandleImportMpesa)},
      {"POST", "/api/statement-preview", bind(&TChamaApiThread::HandleStatementPreview)},
      {"POST", "/api/statement-import", bind(&TChamaApiThread::HandleStatementImport)},
      {"GET", "/api/statement-imports", bind(&TChamaApiThread::HandleStatementImports)},
      {"GET", "/api/statement-import-report",
       bind(&TChamaApiThread::HandleStatementImportReport)},
      {"POST", "/api/assign-unmatched", bind(&TChamaApiThread::HandleAssignUnmatched)},
      {"POST", "/api/unmatched-dismiss", bind(&TChamaApiThread::HandleUnmatchedDismiss)},
      {"POST", "/api/template", bind(&TChamaApiThread::HandleTemplate)},
      {"POST", "/api/merry-round", bind(&TChamaApiThread::HandleMerryRound)},
      {"POST", "/api/meeting-fine", bind(&TChamaApiThread::HandleMeetingFine)},
      {"POST", "/api/meeting-pay", bind(&TChamaApiThread::HandleMeetingPay)},
      {"POST", "/api/receipt-reverse", bind(&TChamaApiThread::HandleReceiptReverse)},
      {"POST", "/api/loan-cancel", bind(&TChamaApiThread::HandleLoanCancel)},
      {"POST", "/api/meeting-reverse", bind(&TChamaApiThread::HandleMeetingReverse)},
      {"POST", "/api/merry-cancel", bind(&TChamaApiThread::HandleMerryCancel)},
      {"GET", "/api/report-preview", bind(&TChamaApiThread::HandleReportPreview)},
      {"POST", "/api/export-reports", bind(&TChamaApiThread::HandleExportReports)},
      {"GET", "/api/list/receipts", bind(&TChamaApiThread::HandleListReceipts)},
      {"GET", "/api/list/loans", bind(&TChamaApiThread::HandleListLoans)},
      {"GET", "/api/list/meeting-entries", bind(&TChamaApiThread::HandleListMeetingEntries)},
      {"GET", "/api/list/merry-rounds", bind(&TChamaApiThread::HandleListMerryRounds)},
      {"GET", "/api/list/members", bind(&TChamaApiThread::HandleListMembers)},
      {"GET", "/api/list/unmatched", bind(&TChamaApiThread::HandleListUnmatched)},
      {"GET", "/api/list/member-adjustments",
       bind(&TChamaApiThread::HandleListMemberAdjustments)},
      {"GET", "/api/list/money-entries", bind(&TChamaApiThread::HandleListMoneyEntries)},
      {"GET", "/api/accounts", bind(&TChamaApiThread::HandleAccounts)},
      {"POST", "/api/account", bind(&TChamaApiThread::HandleAccount)},
      {"POST", "/api/account-map", bind(&TChamaApiThread::HandleAccountMap)},
      {"POST", "/api/money-category", bind(&TChamaApiThread::HandleMoneyCategory)},
      {"POST", "/api/expense", bind(&TChamaApiThread::HandleExpense)},
      {"POST", "/api/income", bind(&TChamaApiThread::HandleIncome)},
      {"POST", "/api/transfer", bind(&TChamaApiThread::HandleTransfer)},
      {"POST", "/api/money-reverse", bind(&TChamaApiThread::HandleMoneyReverse)},
      {"POST", "/api/reconcile", bind(&TChamaApiThread::HandleReconcile)},
      {"GET", "/api/list/cash-book", bind(&TChamaApiThread::HandleCashBook)},
      {"GET", "/api/income-expenditure", bind(&TChamaApiThread::HandleIncomeExpenditure)},
      {"GET", "/api/money-report", bind(&TChamaApiThread::HandleMoneyReport)},
      // Contribution schedules, dues and arrears.
      {"GET", "/api/schedules", bind(&TChamaApiThread::HandleSchedules)},
      {"POST", "/api/schedule", bind(&TChamaApiThread::HandleSchedule)},
      {"POST", "/api/schedule-excusal", bind(&TChamaApiThread::HandleScheduleExcusal)},
      {"GET", "/api/list/arrears", bind(&TChamaApiThread::HandleListArrears)},
      {"GET", "/api/member-dues", bind(&TChamaApiThread::HandleMemberDues)},
      // Loan instalments.
      {"GET", "/api/loan-instalments", bind(&TChamaApiThread::HandleLoanInstalments)},
      {"GET", "/api/list/overdue-loans", bind(&TChamaApiThread::HandleListOverdueLoans)},
  };
}
