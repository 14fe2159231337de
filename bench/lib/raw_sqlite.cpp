/*
 * Runs SQL directly on SQLite, with statements that are prepared once and stepped many times. Prep
 * records each statement for the destructor, while Run and TimedReadAll leave theirs reset and
 * ready for another pass.
 */
#include "bench/lib/raw_sqlite.h"

#include <chrono>
#include <stdexcept>

namespace tandaro::bench {
namespace {

// The ledger's own connection settings, so both sides of a comparison run alike.
const char* const kPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA temp_store=MEMORY; "
    "PRAGMA cache_size=-8000; PRAGMA mmap_size=33554432; PRAGMA busy_timeout=5000; "
    "PRAGMA foreign_keys=ON;";

}  // namespace

RawSqlite::RawSqlite(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // The message is copied first because it belongs to the handle, which needs closing even after
    // a failed open.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  sqlite3_exec(db_, kPragmas, nullptr, nullptr, nullptr);
}

RawSqlite::~RawSqlite() {
  // Statements go before the connection, since sqlite3_close refuses to close while any remain.
  for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
  sqlite3_close(db_);
}

sqlite3_stmt* RawSqlite::Prep(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db_));
  statements_.push_back(s);
  return s;
}

void RawSqlite::Run(sqlite3_stmt* statement) {
  while (sqlite3_step(statement) == SQLITE_ROW) {
  }
  sqlite3_reset(statement);
}

// The clock covers the stepping, the column reads and the reset, but not the preparation. sink is
// added to, never cleared here.
double RawSqlite::TimedReadAll(sqlite3_stmt* statement, size_t& sink) {
  const auto start = std::chrono::steady_clock::now();
  const int columns = sqlite3_column_count(statement);
  while (sqlite3_step(statement) == SQLITE_ROW)
    for (int c = 0; c < columns; ++c) sink += static_cast<size_t>(sqlite3_column_bytes(statement, c));
  sqlite3_reset(statement);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace tandaro::bench
