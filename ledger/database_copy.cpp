#include "ledger/database_copy.h"

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "base/text_util.h"
#include "platform/paths.h"

namespace tandaro::ledger {
namespace {

constexpr int kSnapshotBusyMs = 4000;
constexpr int kRestoreBusyMs = 5000;
constexpr size_t kSmallestCopy = 100;
constexpr char kHeader[] = "SQLite format 3";
// The header's file-format bytes: 1 for a rollback journal, 2 for a write-ahead log.
constexpr size_t kHeaderWriteVersion = 18;
constexpr size_t kHeaderReadVersion = 19;

// "<prefix><thread>_<ms>.sqlite3" in the folder: a name no other run uses at the same time.
std::string TemporaryPath(const std::string& folder, const char* prefix) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return tandaro::paths::WithTrailingSlash(folder) + prefix +
         std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) + "_" +
         std::to_string(ms) + ".sqlite3";
}

// One connection, closed when it goes out of scope.
class TConnection {
 public:
  TConnection(const std::string& path, int flags) {
    if (flags & SQLITE_OPEN_CREATE) tandaro::paths::EnsurePrivateFile(path);
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~TConnection() { sqlite3_close(db_); }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  sqlite3* get() const { return db_; }
  bool Exec(const std::string& sql) const {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Removes a temporary database file with any log SQLite left beside it.
void RemoveTemporary(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) tandaro::paths::RemoveFile(path + suffix);
}

// Copies the database with SQLite's online backup into a new file at copyPath. The copy keeps
// no journal; `durable` flushes it to disk at the end (a copy that is kept), else it is left to
// the system (a copy that is read back and deleted at once).
bool OnlineBackup(const std::string& dbPath, const std::string& copyPath, bool durable) {
  RemoveTemporary(copyPath);
  TConnection source(dbPath, SQLITE_OPEN_READONLY);
  TConnection target(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!source.get() || !target.get()) return false;
  if (!target.Exec(durable ? "PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL;"
                           : "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"))
    return false;
  sqlite3_busy_timeout(source.get(), kSnapshotBusyMs);
  sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
  if (!backup) return false;
  const int step = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  return step == SQLITE_DONE;
}

std::string Quoted(const std::string& name, char quote) {
  std::string out(1, quote);
  for (const char c : name) {
    out += c;
    if (c == quote) out += quote;
  }
  return out + quote;
}

// The copy's tables (SQLite's own left out) and whether it has auto-increment counters. False
// when the copy's schema cannot be read (a damaged image).
bool CopyTables(sqlite3* db, std::vector<std::string>& tables, bool& hasSequence) {
  tables.clear();
  hasSequence = false;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM bkp_src.sqlite_master WHERE type='table';", -1,
                         &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    const std::string name = text ? reinterpret_cast<const char*>(text) : "";
    const std::string lower = tandaro::text::LowerAscii(name);
    if (lower == "sqlite_sequence") {
      hasSequence = true;
    } else if (lower.rfind("sqlite_", 0) != 0) {
      tables.push_back(name);
    }
  }
  sqlite3_finalize(statement);
  return step == SQLITE_DONE;
}

// The copy's columns of one table, quoted and joined with commas for an INSERT's column list;
// "" when they cannot be read.
std::string CopyColumns(sqlite3* db, const std::string& table) {
  std::string columns;
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "PRAGMA bkp_src.table_info(" + Quoted(table, '"') + ");";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 1);
      if (!columns.empty()) columns += ", ";
      columns += Quoted(text ? reinterpret_cast<const char*>(text) : "", '"');
    }
  }
  sqlite3_finalize(statement);
  return columns;
}

// Empties and refills every table of the copy in one transaction. The copy's columns are named,
// so a copy from before a column was added fills it with its default; a copy with a column the
// live table lacks fails. The copy is read where it
// lies in memory, attached as an in-memory database. False (the live database untouched) when
// the copy cannot be attached or any statement fails.
bool RestoreInPlace(const std::string& dbPath, std::string& image) {
  TConnection live(dbPath, SQLITE_OPEN_READWRITE);
  if (!live.get()) return false;
  sqlite3_busy_timeout(live.get(), kRestoreBusyMs);
  if (!live.Exec("ATTACH DATABASE ':memory:' AS bkp_src;")) return false;
  // A copy of a database in write-ahead-log mode says so in its header, and an in-memory
  // database cannot keep such a log: the image is attached as a plain rollback-journal one
  // (its two header bytes put back afterwards). It is attached writable, since the transaction
  // below locks every attached database for writing, but nothing writes to it.
  const char writeVersion = image[kHeaderWriteVersion];
  const char readVersion = image[kHeaderReadVersion];
  image[kHeaderWriteVersion] = image[kHeaderReadVersion] = 1;
  const auto size = static_cast<sqlite3_int64>(image.size());
  bool restored =
      sqlite3_deserialize(live.get(), "bkp_src", reinterpret_cast<unsigned char*>(image.data()),
                          size, size, 0) == SQLITE_OK;
  std::vector<std::string> tables;
  bool hasSequence = false;
  if (restored) restored = CopyTables(live.get(), tables, hasSequence);
  if (restored) {
    std::string script = "PRAGMA foreign_keys=OFF; BEGIN IMMEDIATE;";
    for (const std::string& table : tables) {
      const std::string q = Quoted(table, '"');
      const std::string columns = CopyColumns(live.get(), table);
      script += " DELETE FROM main." + q + "; INSERT INTO main." + q + " (" + columns +
                ") SELECT " + columns + " FROM bkp_src." + q + ";";
    }
    if (hasSequence)
      script +=
          " DELETE FROM main.sqlite_sequence; INSERT INTO main.sqlite_sequence SELECT * FROM "
          "bkp_src.sqlite_sequence;";
    script += " COMMIT; PRAGMA foreign_keys=ON;";
    restored = live.Exec(script);
    if (!restored) live.Exec("ROLLBACK; PRAGMA foreign_keys=ON;");
  }
  live.Exec("DETACH DATABASE bkp_src;");
  image[kHeaderWriteVersion] = writeVersion;
  image[kHeaderReadVersion] = readVersion;
  return restored;
}

// Keeps the database as it is now beside it as its safety copy, replacing an older one only
// once the new one is complete.
void KeepSafetyCopy(const std::string& dbPath) {
  const std::string safety = SafetyCopyPath(dbPath);
  const std::string partial = safety + ".partial";
  if (OnlineBackup(dbPath, partial, true) && tandaro::paths::ReplaceFile(partial, safety)) return;
  RemoveTemporary(partial);
}

bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error) {
  if (tandaro::paths::WriteFileAtomically(path, bytes)) return true;
  error = "Could not write " + path + ".";
  return false;
}

}  // namespace

std::string SafetyCopyPath(const std::string& dbPath) { return dbPath + ".pre_restore.bak"; }

bool SnapshotDatabase(const std::string& dbPath, const std::string& tempFolder,
                      std::string& bytes) {
  bytes.clear();
  if (!tandaro::paths::FileExists(dbPath)) return false;
  const std::string snapshotPath = TemporaryPath(tempFolder, "snap_");
  const bool copied = OnlineBackup(dbPath, snapshotPath, false);
  std::optional<std::string> read;
  if (copied) read = tandaro::paths::ReadWholeFile(snapshotPath);
  RemoveTemporary(snapshotPath);
  if (!read) read = tandaro::paths::ReadWholeFile(dbPath);
  if (!read) return false;
  bytes = std::move(*read);
  return true;
}

bool RestoreDatabase(const std::string& dbPath, std::string bytes, std::string& error,
                     const TWholeFileSwap& swap) {
  error.clear();
  if (bytes.size() < kSmallestCopy) {
    error = "Backup copy appears incomplete.";
    return false;
  }
  if (bytes.compare(0, sizeof kHeader - 1, kHeader) != 0) {
    error = "Backup copy could not be opened.";
    return false;
  }
  if (tandaro::paths::FileExists(dbPath)) {
    KeepSafetyCopy(dbPath);
    if (RestoreInPlace(dbPath, bytes)) return true;
  }
  return swap ? swap(bytes, error) : WriteWhole(dbPath, bytes, error);
}

}  // namespace tandaro::ledger
