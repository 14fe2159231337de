// Crash safety of backups and restores in the built program. A large ledger is backed up in two
// states (A, and A with more members and changed shares, each with framework files of its own);
// a client then restores the two archives one after the other as fast as the server answers,
// until the program is killed with SIGKILL at a random moment. Every file the killed program
// left is this user's only; after each restart the database passes integrity_check and holds
// exactly state A or exactly state B, every framework file is from the same state, and nothing
// of the killed restore is left over. Kills during backup runs must never leave a damaged
// archive under its final name: every .orvbkp in the folder opens.
//
// The normal run makes 10 restore kills and 4 backup kills. A long run:
//   TANDARO_RESTORE_CRASH_ROUNDS=100 build/tests/app_tests --gtest_filter='BackupCrash.*'
// TANDARO_CRASH_SEED=<n> repeats the kill moments of an earlier run (printed at the start).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "suite/backup/archive.h"
#include "tests/support/built_program.h"
#include "tests/support/file_modes.h"
#include "tests/support/http_client.h"
#include "tests/support/integrity_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

namespace {

using namespace tandaro::test;
using Json = nlohmann::json;

constexpr const char* kPassphrase = "Harambee-2025";
constexpr int kMembersA = 20000;
constexpr int kMembersB = 21000;

// Runs the SQL on the database file with no program running.
void Exec(const std::string& dbPath, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Member count and share total, the fingerprint of a state.
std::pair<int64_t, double> Fingerprint(const std::string& dbPath) {
  sqlite3* db = nullptr;
  std::pair<int64_t, double> result{-1, -1};
  sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT count(*), total(shares_kes) FROM members;", -1, &st, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    result = {sqlite3_column_int64(st, 0), sqlite3_column_double(st, 1)};
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

// The framework files that differ between the two states, by name.
const char* const kFrameworkFiles[] = {"orvane_customers.json", "orvane_business.json"};

std::string FrameworkFile(const std::string& name, char state) {
  return Json{{"state", std::string(1, state)}, {"file", name}}.dump();
}

// What a killed write or restore may leave behind in the program's folders.
std::vector<std::string> Leftovers(const std::string& appDir) {
  std::vector<std::string> found;
  for (const char* folder : {"data", "data/.restore", "backups", "updates"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(appDir + folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file()) continue;
      if (std::string(folder) == "data/.restore" || name.find(".tmp") != std::string::npos ||
          name.find(".partial") != std::string::npos || name.rfind("snap_", 0) == 0 ||
          name.rfind("restore_", 0) == 0)
        found.push_back(std::string(folder) + "/" + name);
    }
  }
  return found;
}

std::string Backup(const HeadlessProgram& program) {
  const HttpAnswer a = HttpPost(program.Url("/api/orvane/backup/run-now"),
                                Json{{"passphrase", kPassphrase}}.dump());
  EXPECT_EQ(a.status, 200) << a.body;
  return Json::parse(a.body, nullptr, false).value("localPath", "");
}

class BackupCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_ = EnvNumber("TANDARO_CRASH_SEED", std::random_device{}());
    std::printf("backup crash: seed %llu\n", static_cast<unsigned long long>(seed_));
    std::filesystem::copy(DistDir(), appDir_, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(program_.Start());
    program_.Kill();
    // A large ledger, written straight into the file while the program is down.
    Exec(dbPath_,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(kMembersB) +
             ") INSERT INTO members (member_no, full_name, phone_no, shares_kes, joined_at) "
             "SELECT printf('M%06d', i), 'Member number ' || i, printf('07%08d', i), i * 10, "
             "'2025-01-01' FROM n;");
    ASSERT_TRUE(program_.Start());
  }

  uint64_t seed_ = 0;
  TempDir dir_;
  std::string appDir_ = dir_.File("app/");
  std::string dbPath_ = appDir_ + "data/tandaro.sqlite3";
  HeadlessProgram program_{appDir_};
};

TEST_F(BackupCrash, ARestoreKilledAtAnyMomentLeavesOneWholeState) {
  const int rounds = static_cast<int>(EnvNumber("TANDARO_RESTORE_CRASH_ROUNDS", 10));
  std::mt19937_64 rng(seed_);
  for (const char* name : kFrameworkFiles) WriteWholeFile(appDir_ + "data/" + name, FrameworkFile(name, 'B'));
  const std::string archiveB = Backup(program_);
  const auto stateB = Fingerprint(dbPath_);
  program_.Kill();
  Exec(dbPath_, "DELETE FROM members WHERE id > " + std::to_string(kMembersA) +
                    "; UPDATE members SET shares_kes = shares_kes + 1;");
  for (const char* name : kFrameworkFiles) WriteWholeFile(appDir_ + "data/" + name, FrameworkFile(name, 'A'));
  const auto stateA = Fingerprint(dbPath_);
  ASSERT_TRUE(program_.Start());
  const std::string archiveA = Backup(program_);
  ASSERT_NE(stateA, stateB);

  int answered = 0;
  for (int round = 1; round <= rounds; ++round) {
    std::atomic<int> restores{0};
    std::thread client([&] {
      for (int i = 0;; ++i) {
        const HttpAnswer a = HttpPost(program_.Url("/api/orvane/backup/restore"),
                                      Json{{"passphrase", kPassphrase},
                                           {"filePath", i % 2 ? archiveA : archiveB}}
                                          .dump());
        if (a.status != 200) return;  // the program is gone
        ++restores;
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 1500));
    program_.Kill();
    client.join();
    answered += restores;
    SCOPED_TRACE("kill " + std::to_string(round) + " after " + std::to_string(restores) +
                 " restores");
    // Whatever the killed program wrote last is private, the restored files included.
    for (const char* folder : {"data", "backups", "updates"})
      EXPECT_EQ(NotPrivate(appDir_ + folder), std::vector<std::string>{}) << folder;
    // The next start finishes a committed restore or throws an uncommitted one away.
    ASSERT_TRUE(program_.Start());
    EXPECT_EQ(Leftovers(appDir_), std::vector<std::string>{});
    ASSERT_EQ(IntegrityCheck(dbPath_), "ok");
    const auto state = Fingerprint(dbPath_);
    EXPECT_TRUE(state == stateA || state == stateB)
        << state.first << " members, " << state.second << " in shares";
    const char side = state == stateA ? 'A' : 'B';
    for (const char* name : kFrameworkFiles)
      EXPECT_EQ(ReadWholeFile(appDir_ + "data/" + name), FrameworkFile(name, side)) << name;
    const Json served = Json::parse(HttpGet(program_.Url("/api/state")).body, nullptr, false);
    EXPECT_EQ(served["kpis"]["memberCount"].get<int64_t>(), state.first);
  }
  std::printf("backup crash: %d restores answered across %d kills\n", answered, rounds);
  EXPECT_GT(answered, 0) << "no restore finished before the kills: the kills test nothing";
}

TEST_F(BackupCrash, ABackupKilledMidwayLeavesNoDamagedArchive) {
  std::mt19937_64 rng(seed_ + 1);
  const std::string backups = appDir_ + "backups/";
  for (int round = 1; round <= 4; ++round) {
    std::thread client([&] {
      while (HttpPost(program_.Url("/api/orvane/backup/run-now"),
                      Json{{"passphrase", kPassphrase}}.dump())
                 .status == 200) {
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200 + rng() % 1500));
    program_.Kill();
    client.join();
    for (const auto& entry : std::filesystem::directory_iterator(backups)) {
      const std::string name = entry.path().filename().string();
      if (name.size() < 7 || name.substr(name.size() - 7) != ".orvbkp") continue;
      std::string plain, error;
      EXPECT_TRUE(tandaro::suite::backup::OpenArchive(ReadWholeFile(entry.path().string()),
                                                      kPassphrase, plain, error))
          << name << ": " << error;
    }
    ASSERT_TRUE(program_.Start());
  }
}

}  // namespace
