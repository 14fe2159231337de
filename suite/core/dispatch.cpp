// The framework's front door: shared assets, the gate over /api/ paths (suite/access/gate.cpp),
// and the one table of framework routes with the handlers of the framework core.
#include "base/text_util.h"
#include "http/json_envelope.h"
#include "http/request_members.h"
#include "http/senders.h"
#include "suite/core/browser_url.h"
#include "suite/core/ledger_port.h"
#include "suite/core/shared_assets.h"
#include "suite/core/uorvane.h"

namespace {

// A POST body as the handlers see it: trimmed; empty, not JSON or not an object gives {}, so a
// handler reports its own missing-member message.
TJson BodyObject(const std::string& body) {
  try {
    if (auto object = tandaro::http::ParseJsonObject(body)) return *object;
  } catch (const TJson::exception&) {
  }
  return TJson::object();
}

}  // namespace

// Every framework route, tried in this order. A route whose feature has not landed yet has no
// handler and answers like an unknown one, so nothing is half there.
const std::vector<TOrvaneManager::TRoute>& TOrvaneManager::Routes() {
  static const std::vector<TRoute> routes = {
      {"GET", "/api/orvane/rbac/config", &TOrvaneManager::HandleRbacConfig},
      {"GET", "/api/orvane/info", &TOrvaneManager::HandleInfo},
      {"GET", "/api/orvane/customer-paystack/verify", &TOrvaneManager::HandlePaystackVerify},
      {"GET", "/api/orvane/customer-paypal/verify", &TOrvaneManager::HandlePaypalVerify},
      {"GET", "/api/orvane/hardware/scan", &TOrvaneManager::HandleHardwareScan},
      {"POST", "/api/orvane/hardware/scan", &TOrvaneManager::HandleHardwareScan},
      {"GET", "/api/orvane/sync/ping", &TOrvaneManager::HandleSyncPing},
      {"GET", "/api/orvane/sync/export", &TOrvaneManager::HandleSyncExport},
      {"GET", "/api/orvane/backup/status", &TOrvaneManager::HandleBackupStatus},
      {"GET", "/api/orvane/backup/download", &TOrvaneManager::HandleBackupDownload},
      {"GET", "/api/orvane/business-profile", &TOrvaneManager::HandleBusinessProfile},
      {"GET", "/api/orvane/customers", &TOrvaneManager::HandleCustomers},
      {"DELETE", "/api/orvane/customers", &TOrvaneManager::HandleCustomers},
      {"POST", "/api/orvane/check-update", &TOrvaneManager::HandleCheckUpdate},
      {"POST", "/api/orvane/restart-update", &TOrvaneManager::HandleRestartUpdate},
      {"POST", "/api/orvane/open-url", &TOrvaneManager::HandleOpenUrl},
      {"POST", "/api/orvane/support-ticket", &TOrvaneManager::HandleSupportTicket},
      {"POST", "/api/orvane/integrations", &TOrvaneManager::HandleIntegrations},
      {"POST", "/api/orvane/hardware/print", &TOrvaneManager::HandleHardwarePrint},
      {"POST", "/api/orvane/sms/send", &TOrvaneManager::HandleSmsSend},
      {"POST", "/api/orvane/customer-paystack/charge", &TOrvaneManager::HandlePaystackCharge},
      {"POST", "/api/orvane/customer-paypal/create", &TOrvaneManager::HandlePaypalCreate},
      {"POST", "/api/orvane/sync/import", &TOrvaneManager::HandleSyncImport},
      {"POST", "/api/orvane/sync/cloud-now", &TOrvaneManager::HandleCloudSyncNow},
      {"POST", "/api/orvane/notify", &TOrvaneManager::HandleNotify},
      {"POST", "/api/orvane/backup/config", &TOrvaneManager::HandleBackupConfig},
      {"POST", "/api/orvane/backup/pick-folder", &TOrvaneManager::HandlePickBackupFolder},
      {"POST", "/api/orvane/backup/run-now", &TOrvaneManager::HandleBackupRunNow},
      {"POST", "/api/orvane/backup/restore", &TOrvaneManager::HandleBackupRestore},
      {"POST", "/api/orvane/backup/cloud/status", &TOrvaneManager::HandleVaultStatus},
      {"POST", "/api/orvane/backup/cloud/restore", &TOrvaneManager::HandleVaultRestore},
      {"POST", "/api/orvane/backup/cloud/delete", &TOrvaneManager::HandleVaultDelete},
      {"POST", "/api/orvane/business-profile", &TOrvaneManager::HandleBusinessProfile},
      {"POST", "/api/orvane/customers", &TOrvaneManager::HandleCustomers},
      {"POST", "/api/orvane/messaging/send", &TOrvaneManager::HandleMessagingSend},
      {"POST", "/api/orvane/provider-request", &TOrvaneManager::HandleProviderRequest},
      {"POST", "/api/orvane/hardware/cash-drawer", &TOrvaneManager::HandleCashDrawer},
      {"POST", "/api/orvane/error-report", &TOrvaneManager::HandleErrorReport},
      {"POST", "/api/orvane/rbac/login", &TOrvaneManager::HandleRbacLogin},
      {"POST", "/api/orvane/rbac/logout", &TOrvaneManager::HandleRbacLogout},
      {"POST", "/api/orvane/rbac/save", &TOrvaneManager::HandleRbacSave},
      {"POST", "/api/orvane/rbac/audit", &TOrvaneManager::HandleRbacAudit},
  };
  return routes;
}

bool TOrvaneManager::Dispatch(THttpRequest& request, THttpResponse& response) {
  if (tandaro::suite::ServeSharedAsset(request, appDir_, response)) return true;

  if (RefusedByGate(request, response)) return true;
  if (request.path.rfind("/api/orvane/", 0) != 0) return false;

  for (const TRoute& route : Routes()) {
    if (request.method != route.method || request.path != route.path) continue;
    if (!route.handler) break;
    if (tandaro::http::NestedDeeperThan(request.body, tandaro::http::kMaxJsonDepth)) {
      tandaro::http::SendJson(tandaro::http::FailureJson("Request body is nested too deeply."), 400,
                              response);
      return true;
    }
    const TJson body = request.method == "POST" ? BodyObject(request.body) : TJson::object();
    (this->*route.handler)(request, body, response);
    return true;
  }
  tandaro::http::SendUnknownAction(response);
  return true;
}

void TOrvaneManager::HandleOpenUrl(const THttpRequest&, const TJson& body,
                                   THttpResponse& response) {
  const std::string url = tandaro::text::Trim(tandaro::http::TextMember(body, "url"));
  if (tandaro::suite::OpenInBrowser(url)) {
    tandaro::http::SendJson("{\"ok\":true,\"opened\":true}", 200, response);
  } else {
    tandaro::http::SendJson(
        "{\"ok\":false,\"opened\":false,\"error\":\"Invalid or unsupported browser URL.\"}", 422,
        response);
  }
}

void TOrvaneManager::HandleCheckUpdate(const THttpRequest&, const TJson&,
                                       THttpResponse& response) {
  StartOneShotRound();
  tandaro::http::SendJson(
      "{\"ok\":true,\"message\":\"Checking for updates in the background. If one is found, it "
      "will be shown here when it is ready to install.\"}",
      200, response);
}

void TOrvaneManager::HandleRestartUpdate(const THttpRequest&, const TJson&,
                                         THttpResponse& response) {
  // The script is taken first (so it is started once): the manager lock is never held together
  // with the request lock.
  std::string script;
  {
    TLock held = Lock();
    script = std::exchange(state_.pendingUpdateScript, {});
  }
  // With the request lock held no ledger write is cut off mid-way by the exit.
  const auto restart = [&] {
    StartPendingUpdate(script);
    exitProcess_(0);
  };
  if (ledger_) {
    ledger_->RunExclusive(restart);
  } else {
    restart();
  }
  // Reached only when a test replaced the process exit; the interface reads a dropped
  // connection as the restart.
  tandaro::http::SendJson("{\"ok\":true}", 200, response);
}
