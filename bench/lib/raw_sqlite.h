// The plain-SQLite side of the ledger benchmarks: a connection with the ledger's own pragmas
// and prepared statements that live as long as it does, so a baseline pays only for stepping
// the same statements the ledger runs.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tandaro::bench {

class RawSqlite {
 public:
  explicit RawSqlite(const std::string& path);  // throws std::runtime_error when it cannot open
  ~RawSqlite();
  RawSqlite(const RawSqlite&) = delete;
  RawSqlite& operator=(const RawSqlite&) = delete;

  sqlite3* Handle() const { return db_; }
  // Prepares a statement that is finalized with the connection. Throws on an SQL error.
  sqlite3_stmt* Prep(const char* sql);
  // Steps a statement to its end and resets it.
  static void Run(sqlite3_stmt* statement);
  // Steps every row of the statement reading every column (their sizes summed into sink, so the
  // reads cannot be left out), resets it, and returns how long that took in ms.
  static double TimedReadAll(sqlite3_stmt* statement, size_t& sink);

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

}  // namespace tandaro::bench
