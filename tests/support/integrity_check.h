// SQLite's own consistency check of a database file, run on a connection of its own (beside a
// server that may still have the file open).
#pragma once

#include <sqlite3.h>

#include <string>

namespace tandaro::test {

// The first line of "PRAGMA integrity_check;": "ok" for a sound file.
inline std::string IntegrityCheck(const std::string& dbPath) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr);
    result = st && sqlite3_step(st) == SQLITE_ROW
                 ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                 : "no answer";
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

}  // namespace tandaro::test
