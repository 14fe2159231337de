#include "ledger/ledger_host.h"

#include "ledger/database_copy.h"
#include "ledger/udb.h"
#include "platform/paths.h"

TLedgerHost::TLedgerHost(const std::string& databasePath)
    : path_(databasePath), db_(std::make_unique<TChamaDB>(databasePath)) {}

TLedgerHost::~TLedgerHost() = default;

bool TLedgerHost::RestoreDatabaseFile(const std::string& path, std::string bytes,
                                      std::string& error) {
  if (!tandaro::paths::SamePath(path, path_))
    return tandaro::ledger::RestoreDatabase(path, std::move(bytes), error);
  // The store's connection stays open for the life of the program (the server keeps a
  // reference to it), so its file is never replaced under it: a copy that cannot be put in
  // place is refused and the ledger left as it was.
  const auto refuse = [](const std::string&, std::string& swapError) {
    swapError =
        "The backup's tables do not fit the open ledger, so it was left unchanged. Stop the "
        "program and open the backup with --open-backup instead.";
    return false;
  };
  return tandaro::ledger::RestoreDatabase(path, std::move(bytes), error, refuse);
}
