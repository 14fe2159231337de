// PostReceipt throughput in-process, next to the same statements run through the raw SQLite C
// API with cached prepared statements on a copy of the same ledger (same pragmas, one write
// transaction per receipt, the receipt read back after each commit), and next to the ledger
// opened with synchronous=NORMAL (commits not flushed to the disk one by one), which shows what
// the program's synchronous=FULL costs. Rounds rotate the order so that drift of the machine
// hits all alike.
//
// Usage: bench_post_receipt [receipts_per_round=4000] [rounds=4]
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/lib/raw_sqlite.h"
#include "bench/lib/report.h"
#include "ledger/udb.h"
#include "platform/clock.h"

namespace {

// Seed and MakePayments share this bound. Payments use the numbers 1 to 1000 directly as member
// ids, which relies on the new ledger handing out ids in that order.
constexpr int kMembers = 1000;

using Clock = std::chrono::steady_clock;

void Seed(const std::string& path) {
  TChamaDB db(path);
  for (int i = 1; i <= kMembers; ++i) {
    int64_t id = 0;
    std::string msg;
    char no[16];
    std::snprintf(no, sizeof no, "M%05d", i);
    if (!db.SaveMember(no, "Member " + std::to_string(i), "", "", "", 100000, 0, id, msg))
      throw std::runtime_error(msg);
    if (i % 2 == 0) {  // half the members repay a loan
      TLoanRecord loan;
      if (!db.IssueLoan(id, 50000, 1, 12, 0, 0, "", loan, msg)) throw std::runtime_error(msg);
    }
  }
}

// Holds one connection and its prepared statements for the whole run. Post carries out one
// receipt, from the duplicate check to reading the stored row back, and leaves no statement open
// between calls.
struct Raw {
  tandaro::bench::RawSqlite conn;
  sqlite3_stmt *begin, *commit, *rollback, *dup, *member, *loan, *next, *updLoan, *updMember,
      *insert, *load;

  explicit Raw(const std::string& path) : conn(path) {
    begin = Prep("BEGIN IMMEDIATE;");
    commit = Prep("COMMIT;");
    rollback = Prep("ROLLBACK;");
    dup = Prep("SELECT receipt_no FROM member_receipts WHERE ref_code = ?1 LIMIT 1;");
    member = Prep("SELECT * FROM members WHERE id = ?1;");
    loan = Prep("SELECT * FROM loans WHERE member_id = ?1 AND status = 'ACTIVE' ORDER BY id ASC LIMIT 1;");
    next = Prep("SELECT COALESCE(MAX(id), 0) + 1 AS nxt FROM member_receipts;");
    updLoan = Prep("UPDATE loans SET amount_repaid_kes = ?1, balance_due_kes = ?2, status = ?3 WHERE id = ?4;");
    updMember = Prep(
        "UPDATE members SET shares_kes = ?1, welfare_kes = ?2, fines_paid_kes = ?3, "
        "active_loan_bal_kes = ?4 WHERE id = ?5;");
    insert = Prep(
        "INSERT INTO member_receipts ( receipt_no, member_id, loan_id, payment_mode, ref_code,  "
        "shares_paid_kes, welfare_paid_kes, loan_repaid_kes, interest_portion_kes, "
        "fines_paid_kes,  total_paid_kes, shares_after_kes, loan_bal_after_kes, notes, "
        "created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15);");
    // The join adds the member's number and name to the receipt row, so the read covers both
    // tables.
    load = Prep(
        "SELECT r.*, m.member_no, m.full_name FROM member_receipts r JOIN members m ON m.id = "
        "r.member_id WHERE r.receipt_no = ?1 LIMIT 1;");
  }
  sqlite3_stmt* Prep(const char* sql) { return conn.Prep(sql); }
  // For queries whose row is still needed: the caller reads the columns and then resets the
  // statement itself.
  static int Step(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    return rc;
  }
  static void Run(sqlite3_stmt* s) { tandaro::bench::RawSqlite::Run(s); }
  static double Col(sqlite3_stmt* s, int i) { return sqlite3_column_double(s, i); }

  // The same reads and writes as posting one receipt.
  bool Post(int64_t memberId, const std::string& code, double shares, double loanPart) {
    // The write lock is taken before the first read, so the balances and the next receipt number
    // can't change until the commit.
    Run(begin);
    sqlite3_bind_text(dup, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    bool isDup = Step(dup) == SQLITE_ROW;
    sqlite3_reset(dup);
    // A repeated code leaves the ledger untouched and returns false, which main turns into an
    // exception.
    if (isDup) {
      Run(rollback);
      return false;
    }
    sqlite3_bind_int64(member, 1, memberId);
    Step(member);
    // Positions in SELECT * follow the column order of the members table. The old values are
    // needed because the update writes new totals, not increments.
    const double oldShares = Col(member, 6), oldWelfare = Col(member, 7), oldFines = Col(member, 8);
    sqlite3_reset(member);
    sqlite3_bind_int64(loan, 1, memberId);
    // Stays 0 when the member has no active loan. The code below tests for it, and the receipt
    // stores it as its loan id.
    int64_t loanId = 0;
    double total = 0, interest = 0, repaid = 0, balance = 0;
    if (Step(loan) == SQLITE_ROW) {
      loanId = sqlite3_column_int64(loan, 0);
      interest = Col(loan, 7);
      total = Col(loan, 8);
      repaid = Col(loan, 9);
      balance = Col(loan, 10);
    }
    sqlite3_reset(loan);
    // newBal starts at the present balance, so a payment with no loan part writes the member's
    // loan balance back unchanged.
    double applied = 0, excess = 0, newBal = balance, intp = 0;
    // Splits the loan part into what the loan takes and what is left for shares. The margins of
    // less than one cent absorb rounding in doubles.
    if (loanPart > 0.009) {
      if (loanId == 0) {
        excess = loanPart;
      } else if (loanPart <= balance + 0.009) {
        // With a balance of 1499.995 and a payment of 1500, the margin lets the whole payment
        // count as applied. The balance becomes -0.005, and the next test sets it to 0.
        applied = loanPart;
        newBal = balance - loanPart;
        if (newBal < 0.01) newBal = 0;
      } else {
        // Overpayment: with 1000 due and 1500 paid, 1000 is applied, the loan ends at 0 and 500
        // moves on to shares.
        applied = balance;
        excess = loanPart - balance;
        newBal = 0;
      }
    }
    // Interest is counted in proportion to its part of the full debt. For 6000 interest in a total
    // of 56000, a payment of 1500 holds about 160.71. The test on total keeps the division away
    // from zero.
    if (applied > 0.001 && total > 0.01) intp = interest / total * applied;
    Step(next);
    const int64_t nxt = sqlite3_column_int64(next, 0);
    sqlite3_reset(next);
    char rno[64];
    std::snprintf(rno, sizeof rno, "CHM-%s-%04lld", tandaro::clock::NowText("%Y").c_str(),
                  static_cast<long long>(nxt));
    const std::string stamp = tandaro::clock::NowText("%Y-%m-%d %H:%M:%S");
    // The loan row is written only if some money reached it, so a receipt for shares alone costs
    // one update less.
    if (loanId != 0 && applied > 0.001) {
      sqlite3_bind_double(updLoan, 1, repaid + applied);
      sqlite3_bind_double(updLoan, 2, newBal);
      // Once CLEARED, the loan no longer meets the ACTIVE filter, so later receipts for this
      // member skip it. The literals live as long as the program, so SQLite need not copy them.
      sqlite3_bind_text(updLoan, 3, newBal <= 0.009 ? "CLEARED" : "ACTIVE", -1, SQLITE_STATIC);
      sqlite3_bind_int64(updLoan, 4, loanId);
      Run(updLoan);
    }
    // In the overpayment example, 500 for shares plus 500 left over gives 1000.
    const double sharesPart = shares + excess;
    sqlite3_bind_double(updMember, 1, oldShares + sharesPart);
    sqlite3_bind_double(updMember, 2, oldWelfare);
    sqlite3_bind_double(updMember, 3, oldFines);
    sqlite3_bind_double(updMember, 4, newBal);
    sqlite3_bind_int64(updMember, 5, memberId);
    Run(updMember);
    // rno is a local buffer while the statement outlives this call, hence the copy.
    sqlite3_bind_text(insert, 1, rno, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, memberId);
    sqlite3_bind_int64(insert, 3, loanId);
    sqlite3_bind_text(insert, 4, "M-Pesa", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 6, sharesPart);
    sqlite3_bind_double(insert, 7, 0);
    sqlite3_bind_double(insert, 8, applied);
    sqlite3_bind_double(insert, 9, intp);
    sqlite3_bind_double(insert, 10, 0);
    // The total is what was paid in. It equals the shares and loan columns together: 500 + 1500 is
    // the same 2000 as 1000 + 1000.
    sqlite3_bind_double(insert, 11, shares + loanPart);
    sqlite3_bind_double(insert, 12, oldShares + sharesPart);
    sqlite3_bind_double(insert, 13, newBal);
    sqlite3_bind_text(insert, 14, "bench", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 15, stamp.c_str(), -1, SQLITE_TRANSIENT);
    Run(insert);
    Run(commit);
    sqlite3_bind_text(load, 1, rno, -1, SQLITE_TRANSIENT);
    Step(load);
    // The volatile target keeps the compiler from dropping the read.
    volatile double sink = sqlite3_column_double(load, 0);
    (void)sink;
    // Ends the read that the stepped SELECT holds open before the next receipt begins its
    // transaction.
    sqlite3_reset(load);
    return true;
  }
};

struct Payment {
  int64_t member;
  std::string code;
  double shares, loan;
};

// The round is part of each code (R0X0, R1X0) because the ledgers live through all rounds, and a
// code used twice would be rejected as a duplicate.
std::vector<Payment> MakePayments(int round, int count) {
  std::vector<Payment> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Payment 1 gives 7919 % 1000 = 919, so member 920, who is even and therefore also pays 1500
    // towards the loan Seed issued. 7919 shares no factor with 1000, so 1000 payments in a row
    // reach each member once.
    const int64_t m = 1 + (i * 7919) % kMembers;
    out.push_back({m, "R" + std::to_string(round) + "X" + std::to_string(i), 500,
                   (m % 2 == 0) ? 1500.0 : 0.0});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int perRound = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 4;
  char tmpl[] = "/tmp/tandaro-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string oursPath = dir + "/ours.sqlite3", rawPath = dir + "/raw.sqlite3",
                    normalPath = dir + "/normal.sqlite3";
  // The copies are made after seeding, so all three contenders start from the same members and
  // loans.
  Seed(oursPath);
  std::filesystem::copy_file(oursPath, rawPath);
  std::filesystem::copy_file(oursPath, normalPath);

  double oursSec = 0, rawSec = 0, normalSec = 0;
  long oursN = 0, rawN = 0, normalN = 0;
  {
    // All three connections stay open across the rounds, so opening and preparing fall outside the
    // timed parts. The enclosing block closes them before the directory is removed.
    TChamaDB db(oursPath);
    TChamaDB normal(normalPath, TChamaDB::Durability::kNormal);
    Raw raw(rawPath);
    for (int r = 0; r < rounds; ++r) {
      // Built before any clock starts and shared by the three runs of the round.
      const std::vector<Payment> pays = MakePayments(r, perRound);
      auto post = [&](TChamaDB& ledger, double& seconds, long& count) {
        const auto t0 = Clock::now();
        for (const Payment& p : pays) {
          TChamaReceiptRecord rec;
          std::string msg;
          // One failure ends the benchmark, so the rate counts only receipts that were really
          // posted.
          if (!ledger.PostReceipt(p.member, "M-Pesa", p.code, p.shares, 0, p.loan, 0, "bench", rec,
                                  msg))
            throw std::runtime_error(msg);
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        count += static_cast<long>(pays.size());
      };
      auto runRaw = [&] {
        const auto t0 = Clock::now();
        for (const Payment& p : pays)
          if (!raw.Post(p.member, p.code, p.shares, p.loan)) throw std::runtime_error("raw dup");
        rawSec += std::chrono::duration<double>(Clock::now() - t0).count();
        rawN += static_cast<long>(pays.size());
      };
      // The indirect call through std::function happens once per batch, not per receipt, so it
      // doesn't weigh on the rates.
      const std::function<void()> runs[] = {[&] { post(db, oursSec, oursN); }, runRaw,
                                            [&] { post(normal, normalSec, normalN); }};
      // Round 0 runs ours, raw, normal; round 1 raw, normal, ours; round 2 normal, ours, raw; then
      // the cycle repeats.
      for (int i = 0; i < 3; ++i) runs[(r + i) % 3]();
    }
  }
  const double ours = static_cast<double>(oursN) / oursSec;
  const double rawRate = static_cast<double>(rawN) / rawSec;
  const double normalRate = static_cast<double>(normalN) / normalSec;
  std::printf("PostReceipt (TChamaDB):      %8.0f receipts/s  (%ld receipts)\n", ours, oursN);
  std::printf("raw sqlite3, same statements: %8.0f receipts/s  (%ld receipts)\n", rawRate, rawN);
  std::printf("PostReceipt, synchronous=NORMAL: %8.0f receipts/s\n", normalRate);
  tandaro::bench::PrintRow({"PostReceipt in-process vs raw SQLite, same statements", ours,
                            rawRate, "receipts/s", true, ">=0.80"});
  tandaro::bench::PrintRow({"PostReceipt synchronous=FULL vs NORMAL (FULL >= 200/s)", ours,
                            normalRate, "receipts/s", true, "-"});
  std::filesystem::remove_all(dir);
  return 0;
}
