#include "api/json_envelope.h"
#include "suite/core/uorvane.h"

TOrvaneManager::TOrvaneManager(std::string appSlug, std::string appName, std::string appDir,
                               uint16_t port)
    : appSlug_(std::move(appSlug)),
      appName_(std::move(appName)),
      appDir_(std::move(appDir)),
      port_(port) {}

bool TOrvaneManager::Dispatch(const THttpRequest& request, TDispatchResult& result) {
  const bool apiPath = request.path.rfind("/api/", 0) == 0;
  if (apiPath && !request.fromLoopback) {
    result.status = 403;
    result.contentType = "application/json; charset=utf-8";
    result.body = tandaro::api::FailureJson(
        "This ledger only accepts requests from this computer until Staff Access is set up.");
    return true;
  }
  return false;
}
