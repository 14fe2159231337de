// TChamaApiThread: the local HTTP server of the ledger. It owns the HTTP server (one thread per
// connection) and the ledger's JSON routes. HandleRequest offers each request to the framework's
// dispatcher first (when one is wired), then serves the user interface's files, then, under the
// ledger host's request lock, the ledger's routes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "http/dispatcher.h"
#include "http/http_types.h"
#include "http/json_envelope.h"
#include "http/json_writer.h"
#include "http/request_origin.h"
#include "ledger/records.h"

class TChamaDB;
class TLedgerHost;
struct MHD_Daemon;

class TChamaApiThread {
 public:
  static constexpr const char* kAppName = "Tandaro — Chama, SACCO, Loans & Dividends";
  static constexpr size_t kMaxBodyBytes = 64u * 1024u * 1024u;
  static constexpr unsigned kMaxConnections = 512;
  static constexpr unsigned kIdleTimeoutSeconds = 30;

  // Keeps the (not owned) ledger host, AppDir (trailing "/" ensured), port and dispatcher (not
  // owned, may be null). Nothing listens until Start(). idleTimeoutSeconds bounds how long a
  // connection may sit without sending, and (with a second more for every 4 KiB received) how
  // long a request body may take to arrive; tests shorten it.
  TChamaApiThread(TLedgerHost& ledger, const std::string& appDir, uint16_t port,
                  IRequestDispatcher* framework = nullptr,
                  unsigned idleTimeoutSeconds = kIdleTimeoutSeconds);
  // Stops the server.
  ~TChamaApiThread();
  TChamaApiThread(const TChamaApiThread&) = delete;
  TChamaApiThread& operator=(const TChamaApiThread&) = delete;

  // Binds the port on all IPv4 interfaces and starts serving. Port 0 picks a free port. Returns
  // false (and serves nothing) when the port cannot be bound.
  bool Start();
  // Stops listening and waits for the connection threads to finish. Safe to call repeatedly.
  void Stop();

  // The bound port once started, else the configured one.
  uint16_t Port() const { return port_; }
  const std::string& AppDir() const { return appDir_; }
  unsigned IdleTimeoutSeconds() const { return idleTimeoutSeconds_; }

  // Answers one request; also the entry point for tests that bypass the network.
  void HandleRequest(THttpRequest& request, THttpResponse& response);
  // Answers one request that came over the network: refused when it is not addressed to this
  // computer or is a change from another site's page (http/request_origin.h), else HandleRequest.
  void HandleNetworkRequest(THttpRequest& request, THttpResponse& response);

  // The state document: settings, key figures, progress and the ledger's lists, built fresh,
  // with what the caller may not see left out (the group's money totals, members' details).
  std::string BuildStateJson(const TCallerRights& may = {});
  // Writes the settings object (the "settings" member of the state document).
  static void BuildSettingsJson(tandaro::http::TJsonWriter& out, const TChamaSettings& settings);
  static void AddMilestone(tandaro::http::TJsonWriter& out, const char* code, const char* title,
                           const std::string& desc, const char* icon, bool unlocked);

 private:
  using Handler = std::function<void(const THttpRequest&, THttpResponse&)>;
  struct Route {
    const char* method;
    const char* path;
    Handler handler;
  };

  // The ledger routes, tried in order under the request lock.
  void RegisterLedgerRoutes();

  // Settings and members.
  void HandlePreset(const THttpRequest& request, THttpResponse& response);
  void HandleSettings(const THttpRequest& request, THttpResponse& response);
  void HandleMember(const THttpRequest& request, THttpResponse& response);
  // Changes to a member after registration (member_routes.cpp).
  void HandleMemberAdjust(const THttpRequest& request, THttpResponse& response);
  void HandleMemberLeave(const THttpRequest& request, THttpResponse& response);
  // Loans and receipts.
  void HandleLoan(const THttpRequest& request, THttpResponse& response);
  void HandleLoanView(const THttpRequest& request, THttpResponse& response);
  void HandleReceipt(const THttpRequest& request, THttpResponse& response);
  void HandleReceiptView(const THttpRequest& request, THttpResponse& response);
  // M-Pesa, merry-go-round and meetings.
  void HandleImportMpesa(const THttpRequest& request, THttpResponse& response);
  void HandleStatementPreview(const THttpRequest& request, THttpResponse& response);
  void HandleStatementImport(const THttpRequest& request, THttpResponse& response);
  void HandleStatementImports(const THttpRequest& request, THttpResponse& response);
  void HandleStatementImportReport(const THttpRequest& request, THttpResponse& response);
  void HandleAssignUnmatched(const THttpRequest& request, THttpResponse& response);
  void HandleUnmatchedDismiss(const THttpRequest& request, THttpResponse& response);
  void HandleTemplate(const THttpRequest& request, THttpResponse& response);
  void HandleMerryRound(const THttpRequest& request, THttpResponse& response);
  void HandleMeetingFine(const THttpRequest& request, THttpResponse& response);
  void HandleMeetingPay(const THttpRequest& request, THttpResponse& response);
  // Corrections (correction_routes.cpp).
  void HandleReceiptReverse(const THttpRequest& request, THttpResponse& response);
  void HandleLoanCancel(const THttpRequest& request, THttpResponse& response);
  void HandleMeetingReverse(const THttpRequest& request, THttpResponse& response);
  void HandleMerryCancel(const THttpRequest& request, THttpResponse& response);
  // Reports.
  void HandleReportPreview(const THttpRequest& request, THttpResponse& response);
  void HandleExportReports(const THttpRequest& request, THttpResponse& response);
  // The full registers, paged and filtered (list_routes.cpp).
  void HandleListReceipts(const THttpRequest& request, THttpResponse& response);
  void HandleListLoans(const THttpRequest& request, THttpResponse& response);
  void HandleListMeetingEntries(const THttpRequest& request, THttpResponse& response);
  void HandleListMerryRounds(const THttpRequest& request, THttpResponse& response);
  void HandleListMembers(const THttpRequest& request, THttpResponse& response);
  void HandleListUnmatched(const THttpRequest& request, THttpResponse& response);
  void HandleListMemberAdjustments(const THttpRequest& request, THttpResponse& response);
  void HandleListMoneyEntries(const THttpRequest& request, THttpResponse& response);

  // The group's accounts, expenses, other income and transfers (money_routes.cpp).
  void HandleAccounts(const THttpRequest& request, THttpResponse& response);
  void HandleAccount(const THttpRequest& request, THttpResponse& response);
  void HandleAccountMap(const THttpRequest& request, THttpResponse& response);
  void HandleMoneyCategory(const THttpRequest& request, THttpResponse& response);
  void HandleExpense(const THttpRequest& request, THttpResponse& response);
  void HandleIncome(const THttpRequest& request, THttpResponse& response);
  void HandleTransfer(const THttpRequest& request, THttpResponse& response);
  void HandleMoneyReverse(const THttpRequest& request, THttpResponse& response);
  void HandleReconcile(const THttpRequest& request, THttpResponse& response);
  // The group's money reports (money_report_routes.cpp).
  void HandleCashBook(const THttpRequest& request, THttpResponse& response);
  void HandleIncomeExpenditure(const THttpRequest& request, THttpResponse& response);
  void HandleMoneyReport(const THttpRequest& request, THttpResponse& response);
  // Contribution schedules, dues and arrears (schedule_routes.cpp).
  void HandleSchedules(const THttpRequest& request, THttpResponse& response);
  void HandleSchedule(const THttpRequest& request, THttpResponse& response);
  void HandleScheduleExcusal(const THttpRequest& request, THttpResponse& response);
  void HandleListArrears(const THttpRequest& request, THttpResponse& response);
  void HandleMemberDues(const THttpRequest& request, THttpResponse& response);
  // Loan instalments (instalment_routes.cpp).
  void HandleLoanInstalments(const THttpRequest& request, THttpResponse& response);
  void HandleListOverdueLoans(const THttpRequest& request, THttpResponse& response);
  // Records an expense, income or transfer (kind as in money_records.h) from the request body.
  void RecordMoneyEntry(const char* kind, const THttpRequest& request, THttpResponse& response);

  // Answers with the loan's voucher, or the receipt's two documents (with "reversalOf" or
  // "reversedBy" when the receipt is part of a reversal).
  void SendLoanVoucher(const TLoanRecord& loan, THttpResponse& response);
  void SendReceiptDocuments(const TChamaReceiptRecord& receipt, THttpResponse& response);

  TLedgerHost& ledger_;
  TChamaDB& db_;  // the host's store, used by the routes with the host's lock held
  std::string appDir_;
  uint16_t port_;
  unsigned idleTimeoutSeconds_;
  IRequestDispatcher* framework_;
  std::vector<Route> routes_;
  tandaro::http::TOwnAddresses ownAddresses_;
  MHD_Daemon* daemon_ = nullptr;
};
