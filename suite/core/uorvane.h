// TOrvaneManager: the application framework's one object. It is offered every request before
// the ledger sees it and may answer it itself (shared assets, framework routes, the request
// gate on /api/ paths).
//
// Until staff sign-in exists, its gate keeps the group's records on this computer: any /api/
// request from a peer that is not a loopback address is refused with 403.
#pragma once

#include <cstdint>
#include <string>

#include "api/http_types.h"

struct TDispatchResult {
  int status = 200;
  std::string contentType;
  std::string body;
};

class TOrvaneManager {
 public:
  TOrvaneManager(std::string appSlug, std::string appName, std::string appDir, uint16_t port);

  // Answers the request when it belongs to the framework (or is refused by its gate) and
  // returns true; returns false to let the ledger handle it.
  bool Dispatch(const THttpRequest& request, TDispatchResult& result);

  const std::string& AppSlug() const { return appSlug_; }
  const std::string& AppName() const { return appName_; }
  const std::string& AppDir() const { return appDir_; }
  uint16_t Port() const { return port_; }

 private:
  std::string appSlug_;
  std::string appName_;
  std::string appDir_;
  uint16_t port_;
};
