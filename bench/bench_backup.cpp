// Backup and restore of a generated ledger, each next to the raw work it cannot avoid, timed in
// alternating rounds of the same run:
//  - backup: ours (RunBackup: snapshot, manifest, sealing, the archive written) against an online
//    backup to a file, its SHA-256 and its Base64;
//  - restore: ours (RestoreBackup from the archive on disk: opening, verifying, the in-place
//    restore and the safety copy) against attaching the copy and emptying and refilling every
//    table in one transaction.
// Peak memory of each of ours is measured above the resident size before it (the kernel's
// high-water mark reset through /proc/self/clear_refs) and reported as a multiple of the
// database's size.
//
// Usage: bench_backup [members=50000] [rounds=3]
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "base/base64.h"
#include "bench/lib/ledger_generator.h"
#include "bench/lib/report.h"
#include "ledger/udb.h"
#include "suite/core/digest.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPassphrase = "Harambee-2025";

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  return 0;
}

// Runs the step and gives the most memory it held above what was resident before, in bytes.
template <typename Step>
double PeakAbove(Step step) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKb("VmRSS");
  step();
  return static_cast<double>(StatusKb("VmHWM") - before) * 1024.0;
}

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "bench_backup: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The raw backup: online backup to a file, then its digest and Base64.
void RawBackup(const std::string& dbPath, const std::string& copyPath) {
  sqlite3 *source = nullptr, *target = nullptr;
  sqlite3_open_v2(dbPath.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_open(copyPath.c_str(), &target);
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  Check(sqlite3_backup_step(backup, -1), target);
  sqlite3_backup_finish(backup);
  sqlite3_close(target);
  sqlite3_close(source);
  std::ifstream in(copyPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  volatile size_t sink = tandaro::suite::Sha256Bytes(bytes).size() +
                         tandaro::Base64Encode(bytes).size();
  (void)sink;
}

// The raw restore: attach the copy, empty and refill every table in one transaction.
void RawRestore(const std::string& dbPath, const std::string& copyPath) {
  sqlite3* db = nullptr;
  sqlite3_open(dbPath.c_str(), &db);
  Check(sqlite3_exec(db, ("ATTACH DATABASE '" + copyPath + "' AS src;").c_str(), nullptr, nullptr, nullptr), db);
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM src.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%';",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  std::string script = "BEGIN IMMEDIATE;";
  for (const auto& t : tables)
    script += " DELETE FROM main.\"" + t + "\"; INSERT INTO main.\"" + t + "\" SELECT * FROM src.\"" + t + "\";";
  script += " DELETE FROM main.sqlite_sequence; INSERT INTO main.sqlite_sequence SELECT * FROM src.sqlite_sequence; COMMIT;";
  Check(sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), db);
  sqlite3_exec(db, "DETACH DATABASE src;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string dir = "/tmp/tandaro-bench-backup/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "config");
  ::setenv("XDG_CONFIG_HOME", (dir + "config").c_str(), 1);
  const std::string dbPath = dir + "data/tandaro.sqlite3";
  {
    TChamaDB db(dbPath);
    tandaro::bench::LedgerShape shape;
    shape.members = members;
    shape.receipts = members * 2;
    shape.loans = members / 10;
    tandaro::bench::GenerateLedger(db, shape, dir);
  }
  tandaro::app::TProgram program(dir, 0);  // not started: called in-process
  TOrvaneManager& manager = program.Manager();
  const double dbSize = static_cast<double>(std::filesystem::file_size(dbPath));
  std::printf("ledger: %d members, %.1f MB\n", members, dbSize / 1e6);

  std::vector<double> ours, raw, oursRestore, rawRestore;
  double backupPeak = 0, restorePeak = 0;
  std::string archivePath;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    backupPeak = std::max(backupPeak, PeakAbove([&] {
      const auto answer = manager.RunBackup(kPassphrase, dir + "backups", "", false, false, "", false);
      if (answer.first != 200) std::fprintf(stderr, "bench_backup: %s\n", answer.second.c_str());
      archivePath = nlohmann::json::parse(answer.second).value("localPath", "");
    }));
    ours.push_back(MsSince(start));
    start = Clock::now();
    RawBackup(dbPath, dir + "raw_copy.sqlite3");
    raw.push_back(MsSince(start));

    start = Clock::now();
    restorePeak = std::max(restorePeak, PeakAbove([&] {
      const auto answer = manager.RestoreBackup(
          {{"passphrase", kPassphrase}, {"filePath", archivePath}}, "", true);
      if (answer.first != 200) std::fprintf(stderr, "bench_backup: %s\n", answer.second.c_str());
    }));
    oursRestore.push_back(MsSince(start));
    start = Clock::now();
    RawRestore(dbPath, dir + "raw_copy.sqlite3");
    rawRestore.push_back(MsSince(start));
    std::filesystem::remove(archivePath);
  }
  using tandaro::bench::BenchRow;
  tandaro::bench::PrintRow(BenchRow{"backup of the ledger (RunBackup)", tandaro::bench::Median(ours),
                                    tandaro::bench::Median(raw), "ms", false, "<=3"});
  tandaro::bench::PrintRow(BenchRow{"restore of the ledger (RestoreBackup)",
                                    tandaro::bench::Median(oursRestore),
                                    tandaro::bench::Median(rawRestore), "ms", false, "<=2"});
  // Peak memory above what the process held before, against the database's size (the ratio is
  // the multiple of the database that a backup or restore needs).
  tandaro::bench::PrintRow(BenchRow{"backup peak memory vs database size", backupPeak / 1e6,
                                    dbSize / 1e6, "MB", false, "<=6"});
  tandaro::bench::PrintRow(BenchRow{"restore peak memory vs database size", restorePeak / 1e6,
                                    dbSize / 1e6, "MB", false, "<=6"});
  return 0;
}
