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

bool OnlineBackup(const std::string& dbPath, const std::string& snapshotPath) {
  TConnection source(dbPath, SQLITE_OPEN_READONLY);
  TConnection target(snapshotPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!source.get() || !target.get()) return false;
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

// The copy's tables (SQLite's own left out) and whether it has auto-increment counters.
std::vector<std::string> CopyTables(sqlite3* db, bool& hasSequence) {
  std::vector<std::string> tables;
  hasSequence = false;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM bkp_src.sqlite_master WHERE type='table';", -1,
                         &statement, nullptr) != SQLITE_OK)
    return tables;
  while (sqlite3_step(statement) == SQLITE_ROW) {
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
  return tables;
}

// Empties and refills every table of the attached copy in one transaction. False (the live
// database untouched) when the copy cannot be attached or any statement fails.
bool RestoreInPlace(const std::string& dbPath, const std::string& copyPath) {
  TConnection live(dbPath, SQLITE_OPEN_READWRITE);
  if (!live.get()) return false;
  sqlite3_busy_timeout(live.get(), kRestoreBusyMs);
  if (!live.Exec("ATTACH DATABASE " + Quoted(copyPath, '\'') + " AS bkp_src;")) return false;
  bool hasSequence = false;
  const std::vector<std::string> tables = CopyTables(live.get(), hasSequence);
  std::string script = "PRAGMA foreign_keys=OFF; BEGIN IMMEDIATE;";
  for (const std::string& table : tables) {
    const std::string q = Quoted(table, '"');
    script += " DELETE FROM main." + q + "; INSERT INTO main." + q + " SELECT * FROM bkp_src." +
              q + ";";
  }
  if (hasSequence)
    script +=
        " DELETE FROM main.sqlite_sequence; INSERT INTO main.sqlite_sequence SELECT * FROM "
        "bkp_src.sqlite_sequence;";
  script += " COMMIT; PRAGMA foreign_keys=ON;";
  const bool restored = live.Exec(script);
  if (!restored) live.Exec("ROLLBACK; PRAGMA foreign_keys=ON;");
  live.Exec("DETACH DATABASE bkp_src;");
  return restored;
}

// Removes a temporary database file with any log SQLite left beside it.
void RemoveTemporary(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) tandaro::paths::RemoveFile(path + suffix);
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
  const bool copied = OnlineBackup(dbPath, snapshotPath);
  std::optional<std::string> read;
  if (copied) read = tandaro::paths::ReadWholeFile(snapshotPath);
  RemoveTemporary(snapshotPath);
  if (!read) read = tandaro::paths::ReadWholeFile(dbPath);
  if (!read) return false;
  bytes = std::move(*read);
  return true;
}

bool RestoreDatabase(const std::string& dbPath, const std::string& tempFolder,
                     const std::string& bytes, std::string& error, const TWholeFileSwap& swap) {
  error.clear();
  if (bytes.size() < kSmallestCopy) {
    error = "Backup copy appears incomplete.";
    return false;
  }
  if (bytes.compare(0, sizeof kHeader - 1, kHeader) != 0) {
    error = "Backup copy could not be opened.";
    return false;
  }
  const bool exists = tandaro::paths::FileExists(dbPath);
  if (exists) {
    std::string before;
    if (SnapshotDatabase(dbPath, tempFolder, before))
      tandaro::paths::WriteFileAtomically(SafetyCopyPath(dbPath), before);
  }
  if (exists) {
    const std::string copyPath = TemporaryPath(tempFolder, "restore_");
    if (!WriteWhole(copyPath, bytes, error)) return false;
    const bool restored = RestoreInPlace(dbPath, copyPath);
    RemoveTemporary(copyPath);
    if (restored) return true;
  }
  return swap ? swap(bytes, error) : WriteWhole(dbPath, bytes, error);
}

}  // namespace tandaro::ledger
