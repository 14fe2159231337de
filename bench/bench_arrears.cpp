// The arrears list on a large ledger: 150,000 members under a monthly shares schedule over two
// years (24 dues each), each member having paid a different part of it in four receipts, one
// every six months (600,000 receipts besides the generator's 150,000). Timed through
// /api/list/arrears answered in-process through HandleRequest: its first page by amount and by
// age, and a page deep in the list. The baseline is the same read done the plain way in the
// same run: every member with the day they joined and the sums their receipts paid to each
// fund, stepped through the raw SQLite C API; the dues are worked out from that on every
// request. Target: the first page within 100 ms.
//
// Usage: bench_arrears [members=150000] [rounds=11]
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
#include "ledger/udb.h"
#include "platform/clock.h"

using tandaro::bench::RawSqlite;

namespace {

// The benchmark ledger (written without a flush at every commit, which only the making of it
// would wait for), its members joined at the start of 2025 and paying 0 to 6 months' worth every
// six months, under KES 1,000 of shares due on the 5th of each month from January 2025. Throws
// when the generator or the schedule is refused.
void MakeLedger(const std::string& path, int members, const std::string& dir) {
  TChamaDB db(path, TChamaDB::Durability::kNormal);
  tandaro::bench::LedgerShape shape;
  shape.members = members;
  shape.receipts = members;
  shape.loans = 0;  // the arrears read no loans
  tandaro::bench::GenerateLedger(db, shape, dir);
  RawSqlite raw(path);
  RawSqlite::Run(raw.Prep("UPDATE members SET joined_at = '2025-01-01';"));
  RawSqlite::Run(raw.Prep(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3) "
      "INSERT INTO member_receipts (receipt_no, member_id, payment_mode, shares_paid_kes, "
      "total_paid_kes, created_at, made_by) SELECT 'BENCH-' || m.id || '-' || n.i, m.id, 'Cash', "
      "(m.id % 7) * 1000, (m.id % 7) * 1000, date('2025-01-10', '+' || (n.i * 6) || ' months') "
      "|| ' 10:00:00', 'Bench' FROM members m, n;"));
  TScheduleInput in;
  in.fund = "shares";
  in.amountKes = 1000;
  in.frequency = "monthly";
  in.dueDay = 5;
  in.fromDate = "2025-01-01";
  int64_t id = 0;
  std::string msg;
  if (!db.SaveSchedule(in, id, msg)) throw std::runtime_error(msg);
}

}  // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 150000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  const std::string dir = "/tmp/tandaro-bench-arrears/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "data/tandaro.sqlite3";
  try {
    MakeLedger(path, members, dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_arrears: %s\n", e.what());
    return 1;
  }
  TLedgerHost ledger(path);
  RawSqlite raw(path);
  // Two years of dues: January 2025 to December 2026.
  tandaro::clock::SetNow(2026, 12, 20, 9, 0, 0);
  TChamaApiThread server(ledger, dir, 0);  // not started: requests are answered in-process

  sqlite3_stmt* rawRead = raw.Prep(
      "SELECT m.id, m.member_no, m.full_name, m.joined_at, COALESCE(d.left_on, ''), "
      "COALESCE(p.shares, 0), COALESCE(p.welfare, 0) FROM members m LEFT JOIN member_departures "
      "d ON d.member_id = m.id LEFT JOIN (SELECT member_id, SUM(shares_paid_kes) AS shares, "
      "SUM(welfare_paid_kes) AS welfare FROM member_receipts GROUP BY member_id) p ON "
      "p.member_id = m.id;");
  struct Case {
    std::string name;
    tandaro::bench::QueryPairs query;
    const char* target;
  };
  const std::vector<Case> cases = {
      {"arrears list first page by amount", {{"sort", "amount"}}, "<=100ms"},
      {"arrears list first page by age", {{"sort", "age"}}, "<=100ms"},
      {"arrears list page at offset 60000", {{"sort", "amount"}, {"offset", "60000"}}, "-"},
  };
  size_t sink = 0;
  for (const Case& c : cases) {
    std::vector<double> ours, base;
    for (int r = 0; r < rounds; ++r) {
      base.push_back(RawSqlite::TimedReadAll(rawRead, sink));
      try {
        ours.push_back(tandaro::bench::TimedGet(server, "/api/list/arrears", c.query));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_arrears: %s: %s\n", c.name.c_str(), e.what());
        return 1;
      }
    }
    tandaro::bench::PrintRow({c.name + " (" + std::to_string(members) +
                                  " members, 24 monthly dues) vs members and paid sums raw",
                              tandaro::bench::Median(ours), tandaro::bench::Median(base), "ms",
                              false, c.target});
  }
  std::printf("(checksum %zu)\n", sink % 10);
  return 0;
}
