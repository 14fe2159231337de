// The group's money reports on a large ledger: one account's cash book of 100,000 entries paged
// through /api/list/cash-book (its first, middle and last page of 50), and the year's income and
// expenditure statement through /api/income-expenditure, both answered in-process through
// HandleRequest. The baselines are the same work the plain way in the same run: the account's
// entries counted and one page of them read in date order, and the year's entries summed by
// kind, category and month, through the raw SQLite C API. Targets: 50 ms a page, 200 ms for the
// statement.
//
// Usage: bench_money_reports [members=150000] [entries=100000] [rounds=11]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api/uapi.h"
#include "bench/lib/in_process.h"
#include "bench/lib/ledger_generator.h"
#include "bench/lib/raw_sqlite.h"
#include "bench/lib/report.h"
#include "ledger/ledger_host.h"

namespace {

using tandaro::bench::RawSqlite;

// The benchmark ledger with the bank account's entries added: expenses and income in every
// category spread over the year, and a transfer to the cash box now and then. Throws when the
// generator refuses a row.
void FillBooks(TLedgerHost& ledger, tandaro::bench::RawSqlite& raw, int members, int entries,
               const std::string& dir) {
  tandaro::bench::LedgerShape shape;
  shape.members = members;
  shape.receipts = members;
  shape.loans = members / 10;
  // The statement and the cash book read no meeting entries.
  shape.meetingEntries = 0;
  tandaro::bench::GenerateLedger(ledger.Db(), shape, dir);
  tandaro::bench::RawSqlite::Run(raw.Prep(
      "INSERT INTO money_accounts (name, kind, opening_kes, opening_date) VALUES ('Bench bank', "
      "'bank', 1000000, '2026-01-01');"));
  sqlite3_stmt* fill = raw.Prep(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1), cat(k, "
      "direction, name) AS (SELECT ROW_NUMBER() OVER (PARTITION BY direction ORDER BY id) - 1, "
      "direction, name FROM money_categories) "
      "INSERT INTO money_entries (kind, entry_date, account_id, to_account_id, category, "
      "amount_kes, made_by, created_at) SELECT CASE WHEN i % 10 = 0 THEN 'TRANSFER' WHEN i % 3 "
      "= 0 THEN 'INCOME' ELSE 'EXPENSE' END, date('2026-01-01', '+' || (i % 365) || ' days'), "
      "(SELECT MAX(id) FROM money_accounts), CASE WHEN i % 10 = 0 THEN 1 ELSE 0 END, CASE WHEN "
      "i % 10 = 0 THEN '' WHEN i % 3 = 0 THEN (SELECT name FROM cat WHERE direction = 'INCOME' "
      "AND k = i % 3) ELSE (SELECT name FROM cat WHERE direction = 'EXPENSE' AND k = i % 8) "
      "END, (i % 5000) + 0.25, 'Bench', '2026-01-01 08:00:00' FROM n;");
  sqlite3_bind_int(fill, 1, entries);
  tandaro::bench::RawSqlite::Run(fill);
}

}  // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 150000;
  const int entries = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 11;
  const std::string dir = "/tmp/tandaro-bench-money/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TLedgerHost ledger(dir + "data/tandaro.sqlite3");
  tandaro::bench::RawSqlite raw(ledger.DatabasePath());
  try {
    FillBooks(ledger, raw, members, entries, dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_money_reports: %s\n", e.what());
    return 1;
  }
  const std::string account = "2";
  TChamaApiThread server(ledger, dir, 0);  // not started: requests are answered in-process

  sqlite3_stmt* rawCount = raw.Prep(
      "SELECT COUNT(*) FROM money_entries WHERE account_id = 2 OR to_account_id = 2;");
  sqlite3_stmt* rawPage = raw.Prep(
      "SELECT * FROM money_entries WHERE account_id = 2 OR to_account_id = 2 ORDER BY "
      "entry_date, id LIMIT 50 OFFSET ?1;");
  sqlite3_stmt* rawYear = raw.Prep(
      "SELECT kind, category, substr(entry_date, 6, 2), SUM(amount_kes) FROM money_entries WHERE "
      "kind IN ('INCOME', 'EXPENSE') AND entry_date BETWEEN '2026-01-01' AND '2026-12-31' GROUP "
      "BY 1, 2, 3;");
  struct Case {
    std::string name, path;
    std::vector<std::pair<std::string, std::string>> query;
    int offset;  // the cash book page's offset; -1 for the statement
    const char* target;
  };
  const std::vector<Case> cases = {
      {"cash book first page", "/api/list/cash-book", {{"accountId", account}}, 0, "<=50ms"},
      {"cash book page at offset 50000", "/api/list/cash-book",
       {{"accountId", account}, {"offset", "50000"}}, 50000, "<=50ms"},
      {"cash book last page", "/api/list/cash-book",
       {{"accountId", account}, {"offset", std::to_string(entries - 50)}}, entries - 50,
       "<=50ms"},
      {"income and expenditure statement 2026", "/api/income-expenditure", {{"year", "2026"}},
       -1, "<=200ms"},
  };
  size_t sink = 0;
  for (const Case& c : cases) {
    std::vector<double> ours, base;
    for (int r = 0; r < rounds; ++r) {
      if (c.offset < 0) {
        base.push_back(RawSqlite::TimedReadAll(rawYear, sink));
      } else {
        sqlite3_bind_int(rawPage, 1, c.offset);
        base.push_back(RawSqlite::TimedReadAll(rawCount, sink) +
                       RawSqlite::TimedReadAll(rawPage, sink));
      }
      try {
        ours.push_back(tandaro::bench::TimedGet(server, c.path, c.query));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_money_reports: %s: %s\n", c.name.c_str(), e.what());
        return 1;
      }
    }
    tandaro::bench::PrintRow({c.name + " (" + std::to_string(entries) + " entries, " +
                                  std::to_string(members) + " members) vs the same rows raw",
                              tandaro::bench::Median(ours), tandaro::bench::Median(base), "ms",
                              false, c.target});
  }
  std::printf("(checksum %zu)\n", sink % 10);
  return 0;
}
