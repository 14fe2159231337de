// Build time of the state document for a large group (10,000 members, 60+ loans, 50+ receipts,
// 500 merry-go-round turns, 100+ meeting entries), next to stepping the same six list queries
// through the raw SQLite C API and reading every column the document uses, in the same run.
//
// Usage: bench_state [members=10000] [rounds=15]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api/uapi.h"
#include "bench/lib/report.h"
#include "ledger/ledger_host.h"
#include "ledger/udb.h"

namespace {

using Clock = std::chrono::steady_clock;

// RawQueries runs these in array order, and Fill is shaped to them: 80 loans against the limit of
// 60, 80 receipts against 50 and 150 fines against 100, so each limit cuts. The other three lists
// have no limit and are read to the end.
const char* const kQueries[] = {
    "SELECT * FROM members ORDER BY shares_kes DESC, member_no ASC;",
    "SELECT l.*, m.member_no, m.full_name,  COALESCE((SELECT full_name FROM members g1 WHERE "
    "g1.id = l.guarantor1_id), 'Self-Backed') AS g1_nm,  COALESCE((SELECT full_name FROM members "
    "g2 WHERE g2.id = l.guarantor2_id), '') AS g2_nm FROM loans l JOIN members m ON m.id = "
    "l.member_id ORDER BY l.id DESC LIMIT 60;",
    "SELECT r.*, m.member_no, m.full_name FROM member_receipts r JOIN members m ON m.id = "
    "r.member_id ORDER BY r.id DESC LIMIT 50;",
    "SELECT * FROM mpesa_unmatched WHERE status = 'OPEN' ORDER BY id DESC;",
    "SELECT * FROM merry_go_round ORDER BY cycle_name DESC, turn_no ASC, id ASC;",
    "SELECT * FROM meeting_fines ORDER BY id DESC LIMIT 100;",
};

// Fills the ledger with plain SQL in one transaction (the shape matters here, not the rules).
void Fill(TChamaDB& db, int members) {
  sqlite3* raw = nullptr;
  sqlite3_open(db.DbPath().c_str(), &raw);
  // Without the explicit transaction each INSERT would commit by itself, and 10,000 members would
  // cost 10,000 commits.
  sqlite3_exec(raw, "BEGIN;", nullptr, nullptr, nullptr);
  auto run = [&](const std::string& sql) { sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr); };
  for (int i = 1; i <= members; ++i) {
    char sql[512];
    // For i = 1 this gives M00001, phone 254700000001 and shares 1037.5; for i = 10000, 370000 %
    // 90000 = 10000 gives 11000.5. As 37 has no factor in common with 90000, the shares stay
    // distinct for the first 90,000 members.
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO members (member_no, full_name, national_id, phone_no, next_of_kin,"
                  " shares_kes, welfare_kes, fines_paid_kes, active_loan_bal_kes, joined_at)"
                  " VALUES ('M%05d', 'Member Number %d', 'ID%d', '2547%08d', 'Kin of %d', %d.5,"
                  " %d, 50, 0, '2026-01-01');",
                  i, i, i, i, i, 1000 + (i * 37) % 90000, i % 500);
    run(sql);
  }
  // Member ids are taken to run from 1, so loan i belongs to member i and is guaranteed by member
  // i + 1. The figures agree with each other: 5% of 10000 over 3 months is 1500, which makes 11500
  // to repay.
  for (int i = 1; i <= 80; ++i)
    run("INSERT INTO loans (loan_no, member_id, principal_kes, rate_pct_per_month, months_term,"
        " interest_kes, total_repayable_kes, balance_due_kes, guarantor1_id, issued_at) VALUES"
        " ('LN-2026-" + std::to_string(i) + "', " + std::to_string(i) + ", 10000, 5, 3, 1500,"
        " 11500, 11500, " + std::to_string(i + 1) + ", '2026-01-01 10:00');");
  for (int i = 1; i <= 80; ++i)
    run("INSERT INTO member_receipts (receipt_no, member_id, payment_mode, ref_code,"
        " shares_paid_kes, total_paid_kes, created_at) VALUES ('CHM-2026-" + std::to_string(i) +
        "', " + std::to_string(i) + ", 'M-Pesa Paybill', 'QK" + std::to_string(i) +
        "', 500, 500, '2026-01-01 10:00:00');");
  // i % 5 spreads the turns over Cycle 0 to Cycle 4, 100 in each; Cycle 0 holds turns 5, 10 and so
  // on up to 500.
  for (int i = 1; i <= 500; ++i)
    run("INSERT INTO merry_go_round (cycle_name, turn_no, payout_date, member_id, member_name,"
        " pot_amount_kes) VALUES ('Cycle " + std::to_string(i % 5) + "', " + std::to_string(i) +
        ", '2026-02-01', " + std::to_string(i) + ", 'Member', 20000);");
  for (int i = 1; i <= 150; ++i)
    run("INSERT INTO meeting_fines (meeting_date, member_id, member_name, entry_kind, amount_kes)"
        " VALUES ('2026-02-01', " + std::to_string(i) + ", 'Member', 'Late Arrival Fine', 200);");
  for (int i = 1; i <= 40; ++i)
    run("INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint,"
        " amount_kes, tx_time) VALUES ('QU" + std::to_string(i) + "', '254700', 'X', 'Y', 100,"
        " 't');");
  // Other connections see none of the rows until this commit, so it has to come before the timed
  // reads.
  sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
}

// The baseline: the same six queries stepped raw, every column read by position.
double RawQueries(sqlite3* raw, size_t& sink) {
  auto start = Clock::now();
  for (const char* sql : kQueries) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < n; ++c) {
        // The type is checked first because asking for the byte length of a number would make
        // SQLite convert it to text. Text adds its length, a number its value cut to a whole
        // number, and NULL adds 0.
        if (sqlite3_column_type(st, c) == SQLITE_TEXT)
          sink += static_cast<size_t>(sqlite3_column_bytes(st, c));
        else
          sink += static_cast<size_t>(sqlite3_column_double(st, c));
      }
    }
    sqlite3_finalize(st);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

using tandaro::bench::Median;

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  const std::string dir = "/tmp/tandaro-bench-state/";
  // A ledger left by an earlier run would add its rows to this one's. A directory that does not
  // exist yet is no error here.
  std::filesystem::remove_all(dir);
  TLedgerHost ledger(dir + "data/tandaro.sqlite3");
  TChamaDB& db = ledger.Db();
  Fill(db, members);
  TChamaApiThread server(ledger, dir, 0);  // not started: the document is built in-process

  sqlite3* raw = nullptr;
  sqlite3_open_v2(db.DbPath().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::vector<double> ours, base;
  size_t sink = 0, bytes = 0;
  // Both sides run once in each round, so a slow spell of the machine falls on both rather than on
  // one.
  for (int r = 0; r < rounds; ++r) {
    base.push_back(RawQueries(raw, sink));
    auto start = Clock::now();
    bytes = server.BuildStateJson().size();
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  sqlite3_close(raw);
  const double o = Median(ours), b = Median(base);
  tandaro::bench::PrintRow({"state document (" + std::to_string(members) +
                                " members) vs its six queries raw",
                            o, b, "ms", false, "<=2.00"});
  // Printing a digit of sink makes the sums from RawQueries count as used.
  std::printf("(document %zu bytes; checksum %zu)\n", bytes, sink % 10);
  return 0;
}
