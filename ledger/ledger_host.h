// TLedgerHost: owns the ledger store and the request lock that serialises every use of it.
// Each request thread, and each framework step that touches the ledger, holds the lock for the
// whole of one operation, so operations never interleave on the one connection. The framework's
// manager has a lock of its own; the two are never held together.
#pragma once

#include <memory>
#include <mutex>
#include <string>

class TChamaDB;

class TLedgerHost {
 public:
  // Opens (or creates) the store at the path. Throws like TChamaDB when it cannot.
  explicit TLedgerHost(const std::string& databasePath);
  // Closes the store: the write-ahead log is folded into the database file.
  ~TLedgerHost();
  TLedgerHost(const TLedgerHost&) = delete;
  TLedgerHost& operator=(const TLedgerHost&) = delete;

  // Holds the request lock until the returned lock is released.
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(lock_); }

  // The store. Use it with Lock() held, or while no other thread can reach it (start-up, tests).
  TChamaDB& Db() { return *db_; }

  const std::string& DatabasePath() const { return path_; }

  // Restores a database copy into the file at `path` (tandaro::ledger::RestoreDatabase). Call it
  // with Lock() held. The store's own file is only ever restored in place: a copy that would
  // have to replace the file whole (its tables do not fit) is refused with a message, so no
  // file is replaced under the open connection.
  bool RestoreDatabaseFile(const std::string& path, std::string bytes, std::string& error);

 private:
  std::string path_;
  std::mutex lock_;
  std::unique_ptr<TChamaDB> db_;
};
