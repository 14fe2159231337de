// ILedgerPort: what the framework may ask of the ledger without knowing its store. A framework
// step that must not overlap a ledger request (swapping the database file on a restore, ending
// the process for an update, posting a receipt for a payment) runs through RunExclusive.
// Database files in the data folder are copied and restored through it too, since only the
// ledger speaks SQL.
#pragma once

#include <functional>
#include <string>

class ILedgerPort {
 public:
  virtual ~ILedgerPort() = default;

  // Runs the step with the ledger's request lock held: no ledger request is mid-way while it
  // runs, and none starts until it returns. Never call it with the manager's lock held.
  virtual void RunExclusive(const std::function<void()>& step) = 0;

  // A consistent copy of a database file taken while the program keeps writing to it; false
  // when the file does not exist or cannot be read. tempFolder holds the copy for a moment.
  virtual bool SnapshotDatabase(const std::string& dbPath, const std::string& tempFolder,
                                std::string& bytes) = 0;

  // Puts a database copy back into dbPath with the request lock held, so the running ledger
  // serves the restored records from its next request on; a copy of the file as it was is kept
  // beside it ("<file>.pre_restore.bak"). False with a message for the user when it cannot.
  // Never call it with the manager's lock held.
  // The copy is handed over (large copies are not duplicated).
  virtual bool RestoreDatabase(const std::string& dbPath, std::string bytes,
                               std::string& error) = 0;
};
