// TProgram: the running program's parts, constructed and wired in one place. The ledger host
// owns the store and the request lock; the framework manager reaches the ledger through a port
// over that host; the server offers each request to the manager before the ledger's routes.
// Members are declared so that destruction runs in the shutdown order: server, then manager,
// then the store (its write-ahead log folded into the database file last).
#pragma once

#include <cstdint>
#include <string>

#include "api/uapi.h"
#include "ledger/ledger_host.h"
#include "suite/core/ledger_port.h"
#include "suite/core/uorvane.h"

namespace tandaro::app {

// The framework's way into the ledger: every step, and every restore, runs under the host's
// request lock.
class TLedgerPort : public ILedgerPort {
 public:
  explicit TLedgerPort(TLedgerHost& host) : host_(host) {}
  void RunExclusive(const std::function<void()>& step) override;
  bool SnapshotDatabase(const std::string& dbPath, const std::string& tempFolder,
                        std::string& bytes) override;
  bool RestoreDatabase(const std::string& dbPath, std::string bytes,
                       std::string& error) override;

 private:
  TLedgerHost& host_;
};

class TProgram {
 public:
  static constexpr const char* kAppSlug = "tandaro";

  // Opens the ledger in appDir's data folder and builds the server for the port (0 picks a free
  // one); nothing listens until Start(). Throws when the database cannot be opened.
  TProgram(const std::string& appDir, uint16_t port,
           unsigned idleTimeoutSeconds = TChamaApiThread::kIdleTimeoutSeconds);
  ~TProgram();

  // Starts listening, tells the manager the port actually bound and starts its first
  // maker-service round. False when it cannot bind.
  bool Start();
  // Stops the server; then the members are freed in order by the destructor.
  void Stop();

  TLedgerHost& Ledger() { return ledger_; }
  TOrvaneManager& Manager() { return manager_; }
  TChamaApiThread& Server() { return server_; }

 private:
  TLedgerHost ledger_;
  TLedgerPort port_;
  TOrvaneManager manager_;
  TChamaApiThread server_;
};

}  // namespace tandaro::app
