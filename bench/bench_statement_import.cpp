// Importing a business portal statement on a large ledger: a 20,000-row portal CSV (half the
// payments naming a member number, a fifth showing a masked phone and the member's name, a tenth
// from payers who are no members, and charges and failed rows between them) previewed through
// /api/statement-preview and posted through /api/statement-import, answered in-process through
// HandleRequest. The baselines run the same work the plain way in the same run through the raw
// SQLite C API: for the preview, the register read once and each code looked up; for the import,
// the same inserts and updates in one transaction. Targets: 2 s for the preview, 5 s for the import.
//
// Usage: bench_statement_import [members=150000] [rows=20000] [ledger]
// `ledger`: a benchmark ledger made earlier (by make_ledger, or a run of this benchmark) to copy
// instead of generating one, which takes many minutes at this size.
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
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

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Member {
  std::string no, name, phone;  // phone in 254 form
};

std::vector<Member> ReadMembers(sqlite3_stmt* all) {
  std::vector<Member> members;
  while (sqlite3_step(all) == SQLITE_ROW)
    members.push_back({reinterpret_cast<const char*>(sqlite3_column_text(all, 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(all, 1)),
                       reinterpret_cast<const char*>(sqlite3_column_text(all, 2))});
  sqlite3_reset(all);
  return members;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The phone as the portal masks it: "254712***678".
std::string Masked(const std::string& phone) {
  return phone.size() == 12 ? phone.substr(0, 6) + "***" + phone.substr(9) : phone;
}

// One portal statement row per payment; every fifth payment is followed by its charge.
std::string PortalCsv(const std::vector<Member>& members, int rows) {
  std::string csv =
      "Organization Name:,BENCH GROUP\r\nShort Code:,600123\r\n\r\n"
      "Receipt No.,Completion Time,Initiation Time,Details,Transaction Status,Paid In,Withdrawn,"
      "Balance,Balance Confirmed,Reason Type,Other Party Info,Linked Transaction ID,A/C No.\r\n";
  char line[512];
  for (int i = 0; i < rows; ++i) {
    const Member& m = members[(static_cast<size_t>(i) * 7919u) % members.size()];
    const std::string code = "BS" + std::to_string(100000 + i);
    const char* time = "2026-12-05 10:00:00";
    std::string party = Masked(m.phone) + " - " + Upper(m.name), account, status = "Completed";
    switch (i % 10) {
      case 0: case 1: case 2: case 3: case 4: account = m.no; break;
      case 5: case 6: break;  // the masked phone and the name
      case 7: party = "254799***" + std::to_string(100 + i % 900) + " - ZAWADI OUTSIDER"; break;
      case 8:  // the charge of the payment before
        std::snprintf(line, sizeof line, "BS%d,%s,%s,Pay Bill Charge,Completed,,-12.00,,true,,,,\r\n",
                      100000 + i - 1, time, time);
        csv += line;
        continue;
      default: status = "Failed"; break;
    }
    std::snprintf(line, sizeof line,
                  "%s,%s,%s,Pay Bill Online,%s,\"1,250.00\",,,true,Pay Bill Online,%s,,%s\r\n",
                  code.c_str(), time, time, status.c_str(), party.c_str(), account.c_str());
    csv += line;
  }
  return csv;
}

// The preview's queries, raw: the register read once in member number order, then each payment's
// code looked up among everything recorded.
double RawPreview(tandaro::bench::RawSqlite& raw, int rows, size_t& sink) {
  sqlite3_stmt* registerRead = raw.Prep(
      "SELECT id, member_no, full_name, phone_no FROM members WHERE NOT EXISTS (SELECT 1 FROM "
      "member_departures d WHERE d.member_id = members.id) ORDER BY member_no;");
  sqlite3_stmt* recorded = raw.Prep(
      "SELECT 1 FROM member_receipts WHERE ref_code = ?1 UNION ALL SELECT 1 FROM mpesa_unmatched "
      "WHERE ref_code = ?1 UNION ALL SELECT 1 FROM corrections WHERE released_code = ?1 UNION "
      "ALL SELECT 1 FROM money_entries WHERE ref_code = ?1;");
  const auto start = Clock::now();
  while (sqlite3_step(registerRead) == SQLITE_ROW)
    for (int c = 0; c < 4; ++c) sink += static_cast<size_t>(sqlite3_column_bytes(registerRead, c));
  sqlite3_reset(registerRead);
  for (int i = 0; i < rows; ++i) {
    if (i % 10 >= 8) continue;  // charges and failed rows are judged from the row alone
    const std::string code = "BS" + std::to_string(100000 + i);
    sqlite3_bind_text(recorded, 1, code.data(), static_cast<int>(code.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(recorded) == SQLITE_ROW) ++sink;
    sqlite3_reset(recorded);
  }
  return MsSince(start);
}

// The import's writes, raw, in one transaction: each payment matched to its member is posted
// (the member read and updated, the receipt inserted), the outsiders parked, and every row kept
// with the import's record.
double RawImport(tandaro::bench::RawSqlite& raw, const std::vector<Member>& members, int rows) {
  sqlite3_stmt* begin = raw.Prep("BEGIN IMMEDIATE;");
  sqlite3_stmt* commit = raw.Prep("COMMIT;");
  sqlite3_stmt* member = raw.Prep("SELECT * FROM members WHERE member_no = ?1;");
  sqlite3_stmt* update = raw.Prep("UPDATE members SET shares_kes = shares_kes + 1250 WHERE member_no = ?1;");
  sqlite3_stmt* receipt = raw.Prep(
      "INSERT INTO member_receipts (receipt_no, member_id, payment_mode, ref_code, "
      "shares_paid_kes, total_paid_kes, notes, created_at) VALUES (?1, (SELECT id FROM members "
      "WHERE member_no = ?2), 'M-Pesa Paybill', ?3, 1250, 1250, 'bench', '2026-12-05 10:00:00');");
  sqlite3_stmt* park = raw.Prep(
      "INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint, "
      "amount_kes, tx_time, status) VALUES (?1, '254799***100', 'ZAWADI OUTSIDER', '', 1250, "
      "'2026-12-05 10:00:00', 'OPEN');");
  sqlite3_stmt* record = raw.Prep(
      "INSERT INTO statement_imports (file_name, period_from, period_to, imported_at, "
      "imported_by, rows_read, posted, posted_kes, parked, parked_kes, skipped, "
      "not_member_payment, already_imported, unreadable) VALUES ('raw.csv', '2026-12-05', "
      "'2026-12-05', '2026-12-18 10:00:00', 'Bench', 0, 0, 0, 0, 0, 0, 0, 0, 0);");
  sqlite3_stmt* kept = raw.Prep(
      "INSERT INTO statement_import_rows (import_id, line, receipt_no, completion_time, payer, "
      "amount_kes, outcome) VALUES ((SELECT MAX(id) FROM statement_imports), ?1, ?2, "
      "'2026-12-05 10:00:00', 'payer', 1250, 'posted');");
  auto bind = [](sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  };
  const auto start = Clock::now();
  tandaro::bench::RawSqlite::Run(begin);
  tandaro::bench::RawSqlite::Run(record);
  for (int i = 0; i < rows; ++i) {
    const Member& m = members[(static_cast<size_t>(i) * 7919u) % members.size()];
    const std::string code = "RB" + std::to_string(100000 + i);
    if (i % 10 < 7) {
      bind(member, 1, m.no);
      tandaro::bench::RawSqlite::Run(member);
      bind(update, 1, m.no);
      tandaro::bench::RawSqlite::Run(update);
      bind(receipt, 1, "BENCH-" + code);
      bind(receipt, 2, m.no);
      bind(receipt, 3, code);
      tandaro::bench::RawSqlite::Run(receipt);
    } else if (i % 10 == 7) {
      bind(park, 1, code);
      tandaro::bench::RawSqlite::Run(park);
    }
    sqlite3_bind_int(kept, 1, i);
    bind(kept, 2, code);
    tandaro::bench::RawSqlite::Run(kept);
  }
  tandaro::bench::RawSqlite::Run(commit);
  return MsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int memberCount = argc > 1 ? std::atoi(argv[1]) : 150000;
  const int rows = argc > 2 ? std::atoi(argv[2]) : 20000;
  const std::string dir = "/tmp/tandaro-bench-statement/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  try {
    std::filesystem::create_directories(dir + "data");
    if (argc > 3) std::filesystem::copy_file(argv[3], dir + "data/tandaro.sqlite3");
    TLedgerHost ledger(dir + "data/tandaro.sqlite3");
    if (argc <= 3) {
      tandaro::bench::LedgerShape shape;
      shape.members = memberCount;
      shape.receipts = memberCount;
      shape.loans = memberCount / 10;
      shape.meetingEntries = 0;
      tandaro::bench::GenerateLedger(ledger.Db(), shape, dir);
    }
    tandaro::bench::RawSqlite raw(ledger.DatabasePath());
    const std::vector<Member> members =
        ReadMembers(raw.Prep("SELECT member_no, full_name, phone_no FROM members ORDER BY id;"));
    const std::string csv = PortalCsv(members, rows);
    const std::string upload = nlohmann::json{{"fileName", "bench.csv"}, {"csvContent", csv}}.dump();
    TChamaApiThread server(ledger, dir, 0);  // not started: requests are answered in-process

    size_t sink = 0;
    const double rawPreview = RawPreview(raw, rows, sink);
    size_t bytes = 0;
    const double preview = tandaro::bench::TimedPost(server, "/api/statement-preview", upload, &bytes);
    const double rawImport = RawImport(raw, members, rows);
    const double import = tandaro::bench::TimedPost(server, "/api/statement-import", upload);
    std::printf("preview answer: %zu bytes (checksum %zu)\n", bytes, sink % 10);
    const std::string shape_text = " (" + std::to_string(rows) + " rows, " +
                                   std::to_string(memberCount) + " members) vs the same ";
    tandaro::bench::PrintRow({"statement preview" + shape_text + "queries raw", preview,
                              rawPreview, "ms", false, "<=2000ms"});
    tandaro::bench::PrintRow({"statement import" + shape_text + "writes raw", import, rawImport,
                              "ms", false, "<=5000ms"});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_statement_import: %s\n", e.what());
    return 1;
  }
  return 0;
}
