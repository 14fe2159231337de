// The two reports that read the whole register -- the AGM dividend share-out and the loan book --
// on a ledger of 10,000 members and 10,000 loans, next to the same queries stepped through the
// raw SQLite C API on their own connection (the settings read, the five totals queries and the
// report's list query, every column the report prints read once per row). Rounds alternate
// between the two so that drift of the machine hits both alike; the median of each is printed
// with the ratio.
//
// Usage: bench_reports [members=10000] [rounds=15]
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/lib/report.h"
#include "documents/ureceipt.h"
#include "ledger/udb.h"
#include "platform/clock.h"

namespace {

using Clock = std::chrono::steady_clock;

// Steps that insert a row pass SQLITE_DONE as the expected code. The message is the connection's
// latest error, so the check must come straight after the call it guards.
void Check(int rc, sqlite3* db, int want = SQLITE_OK) {
  if (rc != want) throw std::runtime_error(sqlite3_errmsg(db));
}

// Members with varied shares and one loan each (every fifth one cleared), written in one
// transaction on a raw connection after the store has created the schema.
void Seed(const std::string& path, int members) {
  { TChamaDB create(path); }
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db);
  // Without this transaction every insert would be committed, and flushed, on its own.
  Check(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* m = nullptr;
  sqlite3_stmt* l = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO members (member_no, full_name, phone_no, shares_kes, "
                           "welfare_kes, fines_paid_kes, active_loan_bal_kes, joined_at) VALUES "
                           "(?1, ?2, ?3, ?4, ?5, ?6, ?7, '2026-01-10');",
                           -1, &m, nullptr),
        db);
  // ?3 is used twice: the borrower's shares also serve as the combined backing. The rate of 5 and
  // the term of 6 are fixed here and must agree with the 0.30 interest factor below.
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO loans (loan_no, member_id, borrower_shares_kes, "
                           "principal_kes, rate_pct_per_month, months_term, interest_kes, "
                           "total_repayable_kes, amount_repaid_kes, balance_due_kes, "
                           "guarantor1_id, combined_backing_kes, purpose_note, status, issued_at) "
                           "VALUES (?1, ?2, ?3, ?4, 5, 6, ?5, ?6, ?7, ?8, ?9, ?3, 'Stock', ?10, "
                           "'2026-02-01 09:00');",
                           -1, &l, nullptr),
        db);
  // One buffer serves all the texts of a row. Each bind copies it, so it can be refilled before
  // the statement is stepped.
  char text[64];
  for (int i = 1; i <= members; ++i) {
    // Shares run from 1000 to 97000 in steps of 1000. Member 1 gets 7919 % 97 = 62, so 63000. With
    // more than 97 members some amounts are equal, and the dividend query then falls back on its
    // second sort key.
    const double shares = 1000.0 * (1 + (i * 7919) % 97);
    const double principal = shares * 2;
    // Five percent a month for six months. Member 1 borrows 126000 and owes 37800 interest, 163800
    // in all.
    const double interest = principal * 0.30;
    const bool cleared = i % 5 == 0;
    // A cleared loan is repaid in full. Otherwise a tenth of the principal is in: 12600 for member
    // 1, which leaves 151200.
    const double repaid = cleared ? principal + interest : principal * 0.1;
    std::snprintf(text, sizeof text, "CHM%05d", i);
    sqlite3_bind_text(m, 1, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "Member Number %d Wanjiru & Sons", i);
    sqlite3_bind_text(m, 2, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "2547%08d", i);
    sqlite3_bind_text(m, 3, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(m, 4, shares);
    sqlite3_bind_double(m, 5, 500);
    sqlite3_bind_double(m, 6, i % 3 == 0 ? 200 : 0);
    // The same balance goes into the loan row below, so the two tables agree.
    sqlite3_bind_double(m, 7, cleared ? 0 : principal + interest - repaid);
    Check(sqlite3_step(m), db, SQLITE_DONE);
    sqlite3_reset(m);

    std::snprintf(text, sizeof text, "LN-2026-%04d", i);
    sqlite3_bind_text(l, 1, text, -1, SQLITE_TRANSIENT);
    // Uses the loop counter as the member id, which holds because the rows go into a new, empty
    // table in this order.
    sqlite3_bind_int(l, 2, i);
    sqlite3_bind_double(l, 3, shares);
    sqlite3_bind_double(l, 4, principal);
    sqlite3_bind_double(l, 5, interest);
    sqlite3_bind_double(l, 6, principal + interest);
    sqlite3_bind_double(l, 7, repaid);
    sqlite3_bind_double(l, 8, principal + interest - repaid);
    // The modulo keeps the guarantor within 1 to members: loan 3 is backed by member 4, and a last
    // member with a guarantor wraps round to member 1.
    sqlite3_bind_int(l, 9, i % 4 == 0 ? 0 : (i % members) + 1);  // some have no guarantor
    sqlite3_bind_text(l, 10, cleared ? "CLEARED" : "ACTIVE", -1, SQLITE_STATIC);
    Check(sqlite3_step(l), db, SQLITE_DONE);
    sqlite3_reset(l);
  }
  // Statements have to be finalized before the close, because sqlite3_close refuses a connection
  // that still has some.
  sqlite3_finalize(m);
  sqlite3_finalize(l);
  Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

// The queries a report runs, stepped raw: every row visited, the named columns read.
struct RawQuery {
  const char* sql;
  // Result columns by name; RawRunner::Step turns them into positions.
  std::vector<const char*> columns;
};

const std::vector<RawQuery> kCommon = {
    {"SELECT * FROM chama_settings WHERE id = 1;", {"group_name", "brand_color"}},
    {"SELECT COUNT(*) AS cnt, COALESCE(SUM(shares_kes),0) AS sh, COALESCE(SUM(welfare_kes),0) AS "
     "wf, COALESCE(SUM(fines_paid_kes),0) AS fn FROM members;",
     {"cnt", "sh", "wf", "fn"}},
    {"SELECT COALESCE(SUM(CASE WHEN UPPER(entry_kind) LIKE '%WELFARE%' OR UPPER(entry_kind) LIKE "
     "'%PAYOUT%' THEN amount_kes ELSE 0 END), 0) AS wf_out FROM meeting_fines;",
     {"wf_out"}},
    {"SELECT  COALESCE(SUM(CASE WHEN status='ACTIVE' THEN 1 ELSE 0 END),0) AS act_cnt, "
     "COALESCE(SUM(CASE WHEN status='CLEARED' THEN 1 ELSE 0 END),0) AS clr_cnt, "
     "COALESCE(SUM(CASE WHEN status='ACTIVE' THEN principal_kes ELSE 0 END),0) AS act_pr, "
     "COALESCE(SUM(CASE WHEN status='ACTIVE' THEN balance_due_kes ELSE 0 END),0) AS act_bal FROM "
     "loans;",
     {"act_cnt", "clr_cnt", "act_pr", "act_bal"}},
    {"SELECT COUNT(*) AS cnt, COALESCE(SUM(total_paid_kes),0) AS tot, "
     "COALESCE(SUM(interest_portion_kes),0) AS int_in, COALESCE(SUM(CASE WHEN UPPER(payment_mode) "
     "LIKE '%M-PESA%' THEN total_paid_kes ELSE 0 END),0) AS mp, COALESCE(SUM(CASE WHEN "
     "UPPER(payment_mode) NOT LIKE '%M-PESA%' THEN total_paid_kes ELSE 0 END),0) AS bk FROM "
     "member_receipts;",
     {"cnt", "tot", "int_in", "mp", "bk"}},
    {"SELECT COUNT(*) AS cnt FROM mpesa_unmatched WHERE status = 'OPEN';", {"cnt"}},
};

const RawQuery kDividendList = {"SELECT * FROM members ORDER BY shares_kes DESC, member_no ASC;",
                                {"member_no", "full_name", "shares_kes"}};
// Two subqueries per loan look up the guarantors' names. Where no member has the id, COALESCE
// gives 'Self' for the first and an empty text for the second.
const RawQuery kLoanList = {
    "SELECT l.*, m.member_no, m.full_name,  COALESCE((SELECT full_name FROM members g1 WHERE "
    "g1.id = l.guarantor1_id), 'Self') AS g1_nm, COALESCE((SELECT full_name FROM members g2 "
    "WHERE g2.id = l.guarantor2_id), '') AS g2_nm FROM loans l JOIN members m ON m.id = "
    "l.member_id ORDER BY l.id DESC;",
    {"loan_no", "full_name", "member_no", "g1_nm", "g2_nm", "principal_kes", "interest_kes",
     "amount_repaid_kes", "balance_due_kes", "status"}};

// Owns a connection of its own and every statement it prepares, and finalizes them before closing.
class RawRunner {
 public:
  // Read-only, so the ledger file must already exist and can't be changed from here.
  explicit RawRunner(const std::string& path) {
    Check(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), db_);
  }
  ~RawRunner() {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  // Steps one query to the end; returns a checksum so the reads cannot be optimised away.
  size_t Step(const RawQuery& q) {
    // The first use of a query inserts a null pointer, and the prepare below fills it through this
    // reference. Later calls find the statement ready.
    sqlite3_stmt*& st = cache_[q.sql];
    if (!st) Check(sqlite3_prepare_v2(db_, q.sql, -1, &st, nullptr), db_);
    // Names are resolved once per call, before the first row, so the string comparisons don't grow
    // with the number of rows.
    std::vector<int> idx;
    for (const char* c : q.columns)
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        if (std::string(sqlite3_column_name(st, i)) == c) idx.push_back(i);
    size_t sum = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      for (int i : idx) {
        // Text adds its length plus its first character, so Self adds 4 + 83 = 87. Other values
        // are added as whole numbers, and NULL reads as 0.
        if (sqlite3_column_type(st, i) == SQLITE_TEXT)
          sum += static_cast<size_t>(sqlite3_column_bytes(st, i)) +
                 reinterpret_cast<const char*>(sqlite3_column_text(st, i))[0];
        else
          sum += static_cast<size_t>(sqlite3_column_double(st, i));
      }
    }
    // The loop also ends on an error; only SQLITE_DONE means that every row was visited.
    Check(rc, db_, SQLITE_DONE);
    // Ends the read and makes the cached statement ready for the next round.
    sqlite3_reset(st);
    return sum;
  }

 private:
  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> cache_;  // keyed by the constant SQL's address
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

using tandaro::bench::Median;

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  char tmpl[] = "/tmp/tandaro-bench-reports-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string path = dir + "/tandaro.sqlite3";
  tandaro::clock::SetNow(2026, 3, 15, 10, 30, 0);
  try {
    // Seeding comes first because the read-only connection can't create the file.
    Seed(path, members);
    TChamaDB db(path);
    RawRunner raw(path);
    std::printf("bench_reports: %d members, %d loans, %d rounds (median)\n", members, members,
                rounds);
    size_t sink = 0;
    for (const auto& [key, list] :
         {std::pair{"dividends", &kDividendList}, std::pair{"loans", &kLoanList}}) {
      // The untimed pass also prepares the raw statements, so the timed rounds find them in the
      // cache.
      sink += TReceiptFormatter::ReportHtml(db, key, 0).size();  // warm both paths
      for (const auto& q : kCommon) sink += raw.Step(q);
      sink += raw.Step(*list);
      std::vector<double> reportMs, rawMs, listMs;
      size_t bytes = 0;
      for (int r = 0; r < rounds; ++r) {
        // Four time points give three figures: t0 to t1 is the report, t1 to t3 all raw queries,
        // and t2 to t3 the list query alone. The page stays alive until the round ends, so freeing
        // it is not timed.
        auto t0 = Clock::now();
        std::string html = TReceiptFormatter::ReportHtml(db, key, 0);
        auto t1 = Clock::now();
        for (const auto& q : kCommon) sink += raw.Step(q);
        auto t2 = Clock::now();
        sink += raw.Step(*list);
        auto t3 = Clock::now();
        bytes = html.size();
        reportMs.push_back(Ms(t1 - t0));
        rawMs.push_back(Ms(t3 - t1));
        listMs.push_back(Ms(t3 - t2));
      }
      // The ratio is report time over raw time, so 30 ms against 10 ms prints as 3.00x, exactly on
      // the target.
      const double rep = Median(reportMs), base = Median(rawMs);
      std::printf(
          "  %-9s ReportHtml %7.2f ms (%zu KiB of HTML) | raw queries %7.2f ms (list query alone "
          "%6.2f ms) | ratio %.2fx (target <= 3x)\n",
          key, rep, bytes / 1024, base, Median(listMs), rep / base);
      tandaro::bench::PrintRow({std::string("ReportHtml \"") + key + "\" vs its queries raw", rep,
                                base, "ms", false, "<=3.00"});
    }
    // Printing the sum gives every raw read a visible use.
    std::printf("  (checksum %zu)\n", sink);
  } catch (const std::exception& e) {
    // Both connections were local to the try block and are already destroyed here, so the
    // directory can be removed on this path too.
    std::fprintf(stderr, "bench_reports failed: %s\n", e.what());
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
