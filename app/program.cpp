#include "app/program.h"

#include "ledger/database_copy.h"
#include "platform/paths.h"
#include "suite/backup/restore_journal.h"

namespace tandaro::app {

void TLedgerPort::RunExclusive(const std::function<void()>& step) {
  auto lock = host_.Lock();
  step();
}

bool TLedgerPort::SnapshotDatabase(const std::string& dbPath, const std::string& tempFolder,
                                   std::string& bytes) {
  return tandaro::ledger::SnapshotDatabase(dbPath, tempFolder, bytes);
}

bool TLedgerPort::RestoreDatabase(const std::string& dbPath, std::string bytes,
                                  std::string& error) {
  auto lock = host_.Lock();
  return host_.RestoreDatabaseFile(dbPath, std::move(bytes), error);
}

namespace {

// The ledger's database file, once a restore a kill interrupted has been finished or undone:
// before anything opens the file.
std::string LedgerFileAfterRecovery(const std::string& appDir) {
  tandaro::suite::backup::FinishInterruptedRestore(appDir);
  return tandaro::paths::WithTrailingSlash(appDir) + "data/tandaro.sqlite3";
}

}  // namespace

TProgram::TProgram(const std::string& appDir, uint16_t port, unsigned idleTimeoutSeconds)
    : ledger_(LedgerFileAfterRecovery(appDir)),
      port_(ledger_),
      manager_(kAppSlug, TChamaApiThread::kAppName, tandaro::paths::WithTrailingSlash(appDir),
               &port_),
      server_(ledger_, appDir, port, &manager_, idleTimeoutSeconds) {}

TProgram::~TProgram() {
  Stop();
  // A staged update is started once the server has stopped; its script waits for this process
  // to end before it touches the executable.
  manager_.RunPendingUpdate();
}

bool TProgram::Start() {
  const bool listening = server_.Start();
  if (listening) manager_.SetPort(server_.Port());
  // The first maker-service round, a moment after start-up (the scheduler's first comes later),
  // listening or not: the round needs no port.
  manager_.StartOneShotRound();
  return listening;
}

void TProgram::Stop() { server_.Stop(); }

}  // namespace tandaro::app
