#include "ledger/ledger_host.h"

#include <exception>

#include "ledger/database_copy.h"
#include "ledger/udb.h"
#include "platform/paths.h"

TLedgerHost::TLedgerHost(const std::string& databasePath)
    : path_(databasePath), db_(std::make_unique<TChamaDB>(databasePath)) {}

TLedgerHost::~TLedgerHost() = default;

bool TLedgerHost::RestoreDatabaseFile(const std::string& path, const std::string& tempFolder,
                                      const std::string& bytes, std::string& error) {
  if (!tandaro::paths::SamePath(path, path_)) return tandaro::ledger::RestoreDatabase(path, tempFolder, bytes, error);
  const auto swap = [this](const std::string& copy, std::string& swapError) {
    db_.reset();
    // A clean close leaves no log behind; one that is left belongs to the old file and must not
    // be replayed into the new one.
    tandaro::paths::RemoveFile(path_ + "-wal");
    tandaro::paths::RemoveFile(path_ + "-shm");
    const bool written = tandaro::paths::WriteFileAtomically(path_, copy);
    if (written) {
      try {
        db_ = std::make_unique<TChamaDB>(path_);
        return true;
      } catch (const std::exception& e) {
        swapError = std::string("The restored records could not be opened: ") + e.what();
      }
      if (auto before = tandaro::paths::ReadWholeFile(tandaro::ledger::SafetyCopyPath(path_)))
        tandaro::paths::WriteFileAtomically(path_, *before);
    } else {
      swapError = "Could not write " + path_ + ".";
    }
    db_ = std::make_unique<TChamaDB>(path_);
    return false;
  };
  return tandaro::ledger::RestoreDatabase(path, tempFolder, bytes, error, swap);
}
