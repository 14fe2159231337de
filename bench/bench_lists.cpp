// The paged list endpoints on a ledger of 50,000 members (100,000 receipts, 5,000 loans, 2,000
// meeting entries, 500 merry-go-round turns): each list's first page of 50, and its filtered,
// searched and deep pages, answered in-process through HandleRequest (routing, request lock,
// count, page and JSON). The baseline is the same table's unfiltered first page read the plain
// way in the same run: its COUNT(*) and its 50 newest rows stepped through the raw SQLite C API.
// The target is an answer within 50 ms.
//
// Usage: bench_lists [members=50000] [rounds=21]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/uapi.h"
#include "bench/lib/in_process.h"
#include "bench/lib/ledger_generator.h"
#include "bench/lib/raw_sqlite.h"
#include "bench/lib/report.h"
#include "ledger/ledger_host.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Case {
  const char* name;
  const char* path;
  std::vector<std::pair<std::string, std::string>> query;
  const char* table;  // the table whose plain first page is the baseline
};

// The plain first page of a table: its row count and its 50 newest rows, every column read.
double RawFirstPage(tandaro::bench::RawSqlite& raw, const std::string& table, size_t& sink) {
  sqlite3_stmt* count = raw.Prep(("SELECT COUNT(*) FROM " + table + ";").c_str());
  sqlite3_stmt* page = raw.Prep(("SELECT * FROM " + table + " ORDER BY id DESC LIMIT 50;").c_str());
  const auto start = Clock::now();
  while (sqlite3_step(count) == SQLITE_ROW) sink += static_cast<size_t>(sqlite3_column_int64(count, 0));
  sqlite3_reset(count);
  const int columns = sqlite3_column_count(page);
  while (sqlite3_step(page) == SQLITE_ROW)
    for (int c = 0; c < columns; ++c) sink += static_cast<size_t>(sqlite3_column_bytes(page, c));
  sqlite3_reset(page);
  return MsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 21;
  const std::string dir = "/tmp/tandaro-bench-lists/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TLedgerHost ledger(dir + "data/tandaro.sqlite3");
  tandaro::bench::LedgerShape shape;
  shape.members = members;
  shape.receipts = members * 2;
  shape.loans = members / 10;
  shape.merryGoRoundTurns = 500;
  shape.meetingEntries = 2000;
  try {
    tandaro::bench::GenerateLedger(ledger.Db(), shape, dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_lists: %s\n", e.what());
    return 1;
  }
  TChamaApiThread server(ledger, dir, 0);  // not started: requests are answered in-process
  tandaro::bench::RawSqlite raw(ledger.DatabasePath());

  const std::vector<Case> cases = {
      {"receipts first page", "/api/list/receipts", {}, "member_receipts"},
      {"receipts q=QG1X5 (number or code contains)", "/api/list/receipts", {{"q", "QG1X5"}},
       "member_receipts"},
      {"receipts refCode=qg1x777 (any case)", "/api/list/receipts", {{"refCode", "qg1x777"}},
       "member_receipts"},
      {"receipts of one member", "/api/list/receipts", {{"memberId", "4242"}},
       "member_receipts"},
      {"receipts in a date range", "/api/list/receipts",
       {{"from", "2000-01-01"}, {"to", "2099-12-31"}}, "member_receipts"},
      {"receipts page at offset 90000", "/api/list/receipts", {{"offset", "90000"}},
       "member_receipts"},
      {"loans first page", "/api/list/loans", {}, "loans"},
      {"loans status=active q=kamau", "/api/list/loans", {{"status", "active"}, {"q", "kamau"}},
       "loans"},
      {"meeting entries first page", "/api/list/meeting-entries", {}, "meeting_fines"},
      {"meeting entries q=payout", "/api/list/meeting-entries", {{"q", "payout"}},
       "meeting_fines"},
      {"merry-go-round first page", "/api/list/merry-rounds", {}, "merry_go_round"},
      {"members first page (by shares)", "/api/list/members", {}, "members"},
      {"members first page (by number)", "/api/list/members", {{"sort", "memberNo"}}, "members"},
      {"members q=kamau", "/api/list/members", {{"q", "kamau"}}, "members"},
      {"members q=0700 012 345 (phone)", "/api/list/members", {{"q", "0700 012 345"}},
       "members"},
      {"members by shares at offset 49900", "/api/list/members", {{"offset", "49900"}},
       "members"},
  };
  size_t sink = 0;
  for (const Case& c : cases) {
    std::vector<double> ours, base;
    size_t bytes = 0;
    for (int r = 0; r < rounds; ++r) {
      base.push_back(RawFirstPage(raw, c.table, sink));
      try {
        ours.push_back(tandaro::bench::TimedGet(server, c.path, c.query, &bytes));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_lists: %s: %s\n", c.name, e.what());
        return 1;
      }
    }
    tandaro::bench::PrintRow({std::string("list ") + c.name + " (" + std::to_string(members) +
                                  " members) vs plain first page raw",
                              tandaro::bench::Median(ours), tandaro::bench::Median(base), "ms",
                              false, "<=50ms"});
    std::printf("(answer %zu bytes, slowest %.2f ms)\n", bytes,
                *std::max_element(ours.begin(), ours.end()));
  }
  std::printf("(checksum %zu)\n", sink % 10);
  return 0;
}
