// A live ledger server for backup tests, with the user's key for saved passwords kept in a
// temporary configuration folder, and the small steps the backup tests share.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>

#include "suite/backup/archive.h"
#include "suite/core/digest.h"
#include "tests/api/api_client.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tandaro::test {

inline constexpr const char* kBackupPassphrase = "Harambee-2025";

class BackupServer {
 public:
  BackupServer() : config_("XDG_CONFIG_HOME", configDir_.path()), server_(std::make_unique<TestServer>()) {}

  TestServer& ts() { return *server_; }
  std::string Data(const std::string& name) const { return server_->appDir().File("data/" + name); }

  ApiAnswer RunNow(const OJson& body = {{"passphrase", kBackupPassphrase}}) {
    return ApiPost(*server_, "/api/orvane/backup/run-now", body);
  }
  ApiAnswer Restore(const OJson& body) { return ApiPost(*server_, "/api/orvane/backup/restore", body); }
  OJson Status() { return ApiGet(*server_, "/api/orvane/backup/status").json; }
  OJson State() { return ApiGet(*server_, "/api/state").json; }

 private:
  TempDir configDir_;
  ScopedEnv config_;
  std::unique_ptr<TestServer> server_;
};

// The manifest inside an archive file, opened with the passphrase.
inline OJson OpenedManifest(const std::string& archive, const std::string& passphrase = kBackupPassphrase) {
  std::string plain, error;
  EXPECT_TRUE(tandaro::suite::backup::OpenArchive(archive, passphrase, plain, error)) << error;
  return OJson::parse(plain, nullptr, false);
}

// One value read from a database file on a connection of its own.
inline std::string QueryOne(const std::string& dbPath, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string value = "(none)";
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

}  // namespace tandaro::test
