// TOrvaneManager: the application framework's one object. It is offered every request before
// the ledger sees it and may answer it itself (shared assets, framework routes, the request
// gate on /api/ paths). It reaches the ledger only through the ledger port that the program
// wires in, and guards its own state with its own lock, never held together with the ledger's.
//
// Until staff sign-in exists, its gate keeps the group's records on this computer: any /api/
// request from a peer that is not a loopback address is refused with 403.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "http/dispatcher.h"

class ILedgerPort;

class TOrvaneManager : public IRequestDispatcher {
 public:
  // The ledger port is not owned and may be null where no ledger is wired (tests).
  TOrvaneManager(std::string appSlug, std::string appName, std::string appDir,
                 ILedgerPort* ledger);

  bool Dispatch(const THttpRequest& request, THttpResponse& response) override;

  const std::string& AppSlug() const { return appSlug_; }
  const std::string& AppName() const { return appName_; }
  const std::string& AppDir() const { return appDir_; }

  // The port the server actually bound, set once it listens (0 before).
  void SetPort(uint16_t port);
  uint16_t Port() const;

 private:
  const std::string appSlug_;
  const std::string appName_;
  const std::string appDir_;
  ILedgerPort* ledger_;
  mutable std::mutex lock_;  // the manager lock: guards the fields below
  uint16_t port_ = 0;
};
