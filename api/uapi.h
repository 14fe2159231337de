// TChamaApiThread: the local HTTP server of the ledger. It owns the HTTP server (one thread per
// connection), the request lock that serialises every use of the ledger store, and the framework
// manager. HandleRequest offers each request to the framework first, then serves the user
// interface page and its font, then, under the request lock, the ledger's JSON routes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/http_types.h"
#include "api/json_envelope.h"
#include "api/json_writer.h"
#include "ledger/records.h"

class TChamaDB;
class TOrvaneManager;
struct MHD_Daemon;

class TChamaApiThread {
 public:
  static constexpr const char* kAppName = "Tandaro — Chama, SACCO, Loans & Dividends";
  static constexpr size_t kMaxBodyBytes = 64u * 1024u * 1024u;
  static constexpr unsigned kMaxConnections = 512;
  static constexpr unsigned kIdleTimeoutSeconds = 30;

  // Keeps the (not owned) database, AppDir (trailing "/" ensured) and port, and creates the
  // framework manager. Nothing listens until Start(). idleTimeoutSeconds bounds how long a
  // connection may sit without sending, and (with a second more for every 4 KiB received) how
  // long a request body may take to arrive; tests shorten it.
  TChamaApiThread(TChamaDB& db, const std::string& appDir, uint16_t port,
                  unsigned idleTimeoutSeconds = kIdleTimeoutSeconds);
  // Stops the server, then frees the manager.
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
  void HandleRequest(const THttpRequest& request, THttpResponse& response);

  static void SendJson(std::string text, int status, THttpResponse& response);

  // The state document: settings, key figures, progress and the ledger's lists, built fresh.
  std::string BuildStateJson();
  // Writes the settings object (the "settings" member of the state document).
  static void BuildSettingsJson(tandaro::api::TJsonWriter& out, const TChamaSettings& settings);
  static void AddMilestone(tandaro::api::TJsonWriter& out, const char* code, const char* title,
                           const std::string& desc, const char* icon, bool unlocked);
  static void SendFile(const std::string& filePath, const std::string& contentType,
                       THttpResponse& response);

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
  // Loans and receipts.
  void HandleLoan(const THttpRequest& request, THttpResponse& response);
  void HandleLoanView(const THttpRequest& request, THttpResponse& response);
  void HandleReceipt(const THttpRequest& request, THttpResponse& response);
  void HandleReceiptView(const THttpRequest& request, THttpResponse& response);
  // M-Pesa, merry-go-round and meetings.
  void HandleImportMpesa(const THttpRequest& request, THttpResponse& response);
  void HandleAssignUnmatched(const THttpRequest& request, THttpResponse& response);
  void HandleTemplate(const THttpRequest& request, THttpResponse& response);
  void HandleMerryRound(const THttpRequest& request, THttpResponse& response);
  void HandleMeetingFine(const THttpRequest& request, THttpResponse& response);
  // Reports.
  void HandleReportPreview(const THttpRequest& request, THttpResponse& response);
  void HandleExportReports(const THttpRequest& request, THttpResponse& response);

  // Answers with the loan's voucher, or the receipt's two documents.
  void SendLoanVoucher(const TLoanRecord& loan, THttpResponse& response);
  void SendReceiptDocuments(const TChamaReceiptRecord& receipt, THttpResponse& response);

  TChamaDB& db_;
  std::mutex requestLock_;
  std::string appDir_;
  uint16_t port_;
  unsigned idleTimeoutSeconds_;
  std::unique_ptr<TOrvaneManager> manager_;
  std::vector<Route> routes_;
  MHD_Daemon* daemon_ = nullptr;
};
