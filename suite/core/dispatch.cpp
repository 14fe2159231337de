#include "http/json_envelope.h"
#include "http/senders.h"
#include "suite/core/uorvane.h"

TOrvaneManager::TOrvaneManager(std::string appSlug, std::string appName, std::string appDir,
                               ILedgerPort* ledger)
    : appSlug_(std::move(appSlug)),
      appName_(std::move(appName)),
      appDir_(std::move(appDir)),
      ledger_(ledger) {}

void TOrvaneManager::SetPort(uint16_t port) {
  std::lock_guard<std::mutex> guard(lock_);
  port_ = port;
}

uint16_t TOrvaneManager::Port() const {
  std::lock_guard<std::mutex> guard(lock_);
  return port_;
}

bool TOrvaneManager::Dispatch(const THttpRequest& request, THttpResponse& response) {
  const bool apiPath = request.path.rfind("/api/", 0) == 0;
  if (apiPath && !request.fromLoopback) {
    tandaro::http::SendJson(
        tandaro::http::FailureJson(
            "This ledger only accepts requests from this computer until Staff Access is set up."),
        403, response);
    return true;
  }
  return false;
}
