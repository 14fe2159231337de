// M-Pesa statement import: a generated statement (half the lines matching members by number, a
// quarter by phone, a quarter unmatched) into a ledger of 5,000 members, next to a raw SQLite
// baseline that runs the same statements per line with one commit per line (both with the
// program's synchronous=FULL), and next to the import into the ledger opened with
// synchronous=NORMAL. Also reports the import's peak memory (the process's peak resident size is
// reset just before the import).
//
// Usage: bench_mpesa_import [lines=10000] [members=5000]
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/lib/raw_sqlite.h"
#include "bench/lib/report.h"
#include "ledger/udb.h"
#include "platform/clock.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seed and WriteStatement both build numbers here, so the account references in the statement
// equal the stored ones. Member 7 becomes CHM00007, and numbers above 99999 simply grow wider.
std::string MemberNo(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "CHM%05d", i);
  return b;
}
// Gives the stored, international form: member 839 becomes 254700000839. The reader in Raw::Import
// must turn a local number into exactly this form to find the member.
std::string Phone(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "2547%08d", i);
  return b;
}

// The ledger object is local, so it is destroyed before main copies the file by its path.
void Seed(const std::string& path, int members) {
  TChamaDB db(path);
  for (int i = 1; i <= members; ++i) {
    int64_t id = 0;
    std::string msg;
    if (!db.SaveMember(MemberNo(i), "Member " + std::to_string(i), "", Phone(i), "", 1000, 0, id, msg))
      throw std::runtime_error(msg);
  }
}

void WriteStatement(const std::string& path, int lines, int members, const std::string& prefix) {
  std::ofstream out(path, std::ios::binary);
  out << "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference,PaidInKES\r\n";
  for (int i = 0; i < lines; ++i) {
    const int m = 1 + (i * 7919) % members;
    std::string phone = "0799" + std::to_string(100000 + i), account;
    switch (i % 4) {
      case 0:
        account = MemberNo(m);
        break;
      case 1:
        account = MemberNo(m) + (i % 8 == 1 ? "-LOAN" : "");
        break;
      case 2:
        account = "PAYBILL";
        // Drops the 254 and puts a 0 in front, so member 839 sends from 0700000839. PAYBILL is no
        // member number, which leaves the phone as the only way to match.
        phone = "0" + Phone(m).substr(3);
        break;
      default:
        account = "UNKNOWN" + std::to_string(i);
        break;
    }
    // The name and the amount hold commas inside quotes, so a plain split on commas would give too
    // many fields. The prefix and line number keep receipt codes distinct, as in R0Q0 and R0Q1.
    out << prefix << i << ",2026-03-01 10:00:00," << phone << ",\"Sender, " << i << "\","
        << account << ",\"1,250.00\"\r\n";
  }
}

// Reads the highest resident size the kernel has recorded. Skipping the six characters of the
// label leaves blanks, the number and its unit, and atol takes just the number. The result is -1
// if the file can't be opened or has no such line.
long PeakRssKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}
// The same scan for the present resident size instead of the peak, with the same -1 on failure.
long CurrentRssKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}
// Writing 5 makes Linux set the recorded peak back to the present size. The temporary stream
// closes at the end of the statement, which flushes the write before the import starts.
void ResetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The baseline: the same per-line statements with raw prepared statements, one commit per line.
struct Raw {
  tandaro::bench::RawSqlite conn;
  // Prepared once and reused for every line. A statement that is stepped by hand must be reset
  // before its next bind, because SQLite refuses to bind to one that is still running.
  sqlite3_stmt *begin, *commit, *rollback, *seen, *lookup, *park, *dup, *member, *loan, *next,
      *updMember, *insert;
  explicit Raw(const std::string& path) : conn(path) {
    // IMMEDIATE takes the write lock at once, so no other writer can change the ledger between the
    // reads of a line and its updates.
    begin = Prep("BEGIN IMMEDIATE;");
    commit = Prep("COMMIT;");
    rollback = Prep("ROLLBACK;");
    // Looks in both tables, so a receipt counts as seen whether it was posted or parked. The
    // single bind of ?1 serves both halves.
    seen = Prep("SELECT 1 FROM member_receipts WHERE ref_code = ?1 UNION ALL SELECT 1 FROM mpesa_unmatched WHERE ref_code = ?1;");
    // If the account names one member and the phone belongs to another, the CASE sorts the member
    // number first and LIMIT 1 keeps it. The test for '' stops an empty phone from matching
    // members without one.
    lookup = Prep("SELECT id FROM members WHERE member_no = ?1 OR (phone_no <> '' AND phone_no = ?2) ORDER BY CASE WHEN member_no = ?1 THEN 0 ELSE 1 END LIMIT 1;");
    park = Prep("INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint, amount_kes, tx_time, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'OPEN');");
    dup = Prep("SELECT receipt_no FROM member_receipts WHERE ref_code = ?1 LIMIT 1;");
    member = Prep("SELECT * FROM members WHERE id = ?1;");
    loan = Prep("SELECT * FROM loans WHERE member_id = ?1 AND status = 'ACTIVE' ORDER BY id ASC LIMIT 1;");
    // MAX over an empty table is NULL, so COALESCE makes the first number 1.
    next = Prep("SELECT COALESCE(MAX(id), 0) + 1 AS nxt FROM member_receipts;");
    updMember = Prep("UPDATE members SET shares_kes = ?1, welfare_kes = ?2, fines_paid_kes = ?3, active_loan_bal_kes = ?4 WHERE id = ?5;");
    insert = Prep("INSERT INTO member_receipts ( receipt_no, member_id, loan_id, payment_mode, ref_code, shares_paid_kes, welfare_paid_kes, loan_repaid_kes, interest_portion_kes, fines_paid_kes, total_paid_kes, shares_after_kes, loan_bal_after_kes, notes, created_at) VALUES (?1,?2,0,'M-Pesa Paybill',?3,?4,0,0,0,0,?5,?6,0,?7,?8);");
  }
  sqlite3_stmt* Prep(const char* sql) { return conn.Prep(sql); }
  static void Run(sqlite3_stmt* s) { tandaro::bench::RawSqlite::Run(s); }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which is what lets callers pass temporaries such
  // as the joined note or the time stamp.
  static void Text(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }

  // A minimal reader: getline, split on commas outside quotes, no other checks.
  void Import(const std::string& path, long& matched, long& unmatched) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::vector<std::string> f;
    while (std::getline(in, line)) {
      // getline removes only the newline, so the carriage return of a CRLF ending would otherwise
      // stay on the last field.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      f.clear();
      std::string cur;
      bool q = false;
      for (char c : line) {
        // A quote flips the state and is itself dropped, so "Sender, 4" arrives as one field with
        // its comma kept.
        if (c == '"') q = !q;
        else if (c == ',' && !q) { f.push_back(cur); cur.clear(); }
        else cur.push_back(c);
      }
      // No comma follows the last field, so it is added after the loop.
      f.push_back(cur);
      // The header, blank lines and short lines are passed over before a transaction starts, and
      // enter neither count.
      if (f.size() < 6 || f[0] == "ReceiptNo") continue;
      std::string amt;
      // strtod stops at the first comma and would read 1,250.00 as 1; without the comma it reads
      // 1250.
      for (char c : f[5]) if (c != ',') amt.push_back(c);
      const double amount = std::strtod(amt.c_str(), nullptr);
      std::string phone = f[2];
      // Turns 0700000839 into 254700000839, the form Seed stored. Numbers of another shape stay as
      // they are.
      if (phone.size() == 10 && phone[0] == '0') phone = "254" + phone.substr(1);
      // CHM02920-LOAN is cut to CHM02920. Without a dash, find returns npos and substr keeps the
      // whole text.
      std::string mno = f[4].substr(0, f[4].find('-'));
      Run(begin);
      Text(seen, 1, f[0]);
      const bool isSeen = sqlite3_step(seen) == SQLITE_ROW;
      sqlite3_reset(seen);
      // Nothing has been written yet, so the rollback only ends the transaction. A repeated line
      // raises neither count.
      if (isSeen) { Run(rollback); continue; }
      Text(lookup, 1, mno);
      Text(lookup, 2, phone);
      int64_t id = sqlite3_step(lookup) == SQLITE_ROW ? sqlite3_column_int64(lookup, 0) : 0;
      sqlite3_reset(lookup);
      if (id == 0) {
        // The row keeps the converted phone but the full account text, suffix included, and is
        // committed on its own like a matched line.
        Text(park, 1, f[0]); Text(park, 2, phone); Text(park, 3, f[3]); Text(park, 4, f[4]);
        sqlite3_bind_double(park, 5, amount); Text(park, 6, f[1]);
        Run(park);
        Run(commit);
        ++unmatched;
        continue;
      }
      // The earlier check has already ruled out a posted receipt with this code. The query is run
      // for its cost alone, and so is the loan query below, whose result is not read either.
      Text(dup, 1, f[0]);
      Run(dup);
      sqlite3_bind_int64(member, 1, id);
      sqlite3_step(member);
      // Columns are taken by position from SELECT *, so these indexes depend on the column order
      // of the members table. The values must be read before the reset.
      const double sh = sqlite3_column_double(member, 6), wf = sqlite3_column_double(member, 7),
                   fn = sqlite3_column_double(member, 8);
      sqlite3_reset(member);
      sqlite3_bind_int64(loan, 1, id);
      Run(loan);
      sqlite3_step(next);
      const int64_t nxt = sqlite3_column_int64(next, 0);
      sqlite3_reset(next);
      char rno[64];
      // Four digits is a minimum width: number 7 in 2026 gives CHM-2026-0007, and 12345 is printed
      // in full.
      std::snprintf(rno, sizeof rno, "CHM-%s-%04lld", tandaro::clock::NowText("%Y").c_str(),
                    static_cast<long long>(nxt));
      sqlite3_bind_double(updMember, 1, sh + amount);
      sqlite3_bind_double(updMember, 2, wf);
      sqlite3_bind_double(updMember, 3, fn);
      // Seed issues no loans here, so the whole amount goes to shares and the loan balance is
      // written as 0.
      sqlite3_bind_double(updMember, 4, 0);
      sqlite3_bind_int64(updMember, 5, id);
      Run(updMember);
      Text(insert, 1, rno); sqlite3_bind_int64(insert, 2, id); Text(insert, 3, f[0]);
      sqlite3_bind_double(insert, 4, amount); sqlite3_bind_double(insert, 5, amount);
      sqlite3_bind_double(insert, 6, sh + amount);
      Text(insert, 7, "M-Pesa Auto-Match (" + f[4] + ")");
      Text(insert, 8, tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"));
      Run(insert);
      Run(commit);
      ++matched;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int members = argc > 2 ? std::atoi(argv[2]) : 5000;
  char tmpl[] = "/tmp/tandaro-bench-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable array and not a string
  // literal.
  const std::string dir = mkdtemp(tmpl);
  const std::string seed = dir + "/seed.sqlite3";
  Seed(seed, members);

  double oursSec = 0, rawSec = 0, normalSec = 0;
  long oursLines = 0, rawLines = 0, peakKb = 0, baseKb = 0;
  for (int round = 0; round < 2; ++round) {
    const std::string csv = dir + "/statement" + std::to_string(round) + ".csv";
    WriteStatement(csv, lines, members, "R" + std::to_string(round) + "Q");
    const std::string ours = dir + "/ours" + std::to_string(round) + ".sqlite3";
    const std::string raw = dir + "/raw" + std::to_string(round) + ".sqlite3";
    const std::string normal = dir + "/normal" + std::to_string(round) + ".sqlite3";
    // Each round starts from new copies of the seeded ledger, so no run meets receipts posted by
    // an earlier one.
    std::filesystem::copy_file(seed, ours);
    std::filesystem::copy_file(seed, raw);
    std::filesystem::copy_file(seed, normal);
    auto runOurs = [&] {
      TChamaDB db(ours);
      int64_t m = 0, u = 0, d = 0;
      std::string msg;
      // Taken after the ledger is open and just before the reset, so the printed pair brackets the
      // import itself. This value is overwritten each round, while the peak keeps the larger of
      // the two rounds.
      baseKb = CurrentRssKb();
      ResetPeakRss();
      const auto t0 = Clock::now();
      if (!db.ImportMpesaCsv(csv, m, u, d, msg)) throw std::runtime_error(msg);
      oursSec += std::chrono::duration<double>(Clock::now() - t0).count();
      peakKb = std::max(peakKb, PeakRssKb());
      oursLines += lines;
      if (round == 0) std::printf("import: %lld matched, %lld unmatched, %lld duplicates\n",
                                  static_cast<long long>(m), static_cast<long long>(u),
                                  static_cast<long long>(d));
    };
    auto runNormal = [&] {
      TChamaDB db(normal, TChamaDB::Durability::kNormal);
      int64_t m = 0, u = 0, d = 0;
      std::string msg;
      const auto t0 = Clock::now();
      if (!db.ImportMpesaCsv(csv, m, u, d, msg)) throw std::runtime_error(msg);
      normalSec += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto runRaw = [&] {
      Raw r(raw);
      long m = 0, u = 0;
      const auto t0 = Clock::now();
      r.Import(csv, m, u);
      rawSec += std::chrono::duration<double>(Clock::now() - t0).count();
      rawLines += lines;
    };
    // The second round reverses the order. The raw run stays in the middle and the other two swap
    // ends, so a steady drift weighs equally on all three.
    if (round == 0) { runOurs(); runRaw(); runNormal(); } else { runNormal(); runRaw(); runOurs(); }
  }
  const double ours = static_cast<double>(oursLines) / oursSec;
  const double raw = static_cast<double>(rawLines) / rawSec;
  // runNormal keeps no line count of its own; it imports the same files as runOurs, so that count
  // serves for both.
  const double normalRate = static_cast<double>(oursLines) / normalSec;
  std::printf("ImportMpesaCsv:                %8.0f lines/s  (%d lines x 2, %d members)\n", ours,
              lines, members);
  std::printf("raw sqlite3, per-line commit:  %8.0f lines/s\n", raw);
  std::printf("ImportMpesaCsv, synchronous=NORMAL: %8.0f lines/s\n", normalRate);
  tandaro::bench::PrintRow({"M-Pesa import vs raw per-line commits", ours, raw, "lines/s", true,
                            ">=0.70"});
  tandaro::bench::PrintRow({"M-Pesa import synchronous=FULL vs NORMAL", ours, normalRate,
                            "lines/s", true, ">=0.33"});
  std::printf("peak resident memory during the import: %ld KiB (%ld KiB before it)\n", peakKb,
              baseKb);
  std::filesystem::remove_all(dir);
  return 0;
}
