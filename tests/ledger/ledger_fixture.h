// Shared by the ledger tests: a fresh database in a temporary folder for each test, the clock
// fixed at a known moment, quick member set-up, and a dump of every table for checking that a
// refused operation changed nothing.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "ledger/account_movements.h"
#include "ledger/udb.h"
#include "platform/clock.h"
#include "tests/support/temp_dir.h"

namespace tandaro::test {

// Every row of every ledger table in the file, in a stable order, as text; read through its own
// connection (on the named VFS, or the default one), so it shows what is committed.
inline std::string DumpLedgerFile(const std::string& path, const char* vfs = nullptr) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, vfs);
  std::string out;
  for (const char* table : {"chama_settings", "members", "loans", "member_receipts",
                            "mpesa_unmatched", "merry_go_round", "meeting_fines",
                            "corrections", "loan_guarantees", "member_adjustments",
                            "member_departures", "money_accounts", "money_mode_accounts",
                            "money_categories", "money_entries", "money_reconciliations",
                            "statement_imports", "statement_import_rows",
                            "contribution_schedules", "schedule_versions",
                            "schedule_version_members", "schedule_meeting_dates",
                            "schedule_excusals", "account_movements"}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, (std::string("SELECT * FROM ") + table + " ORDER BY rowid;").c_str(),
                       -1, &st, nullptr);
    out += std::string("[") + table + "]\n";
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        out += t ? reinterpret_cast<const char*>(t) : "NULL";
        out += '|';
      }
      out += '\n';
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(raw);
  return out;
}

// Takes the stored book of account movements and its triggers out of the closed file at path,
// as files were before the book was kept.
inline void RemoveAccountMovements(const std::string& path) {
  sqlite3* raw = nullptr;
  sqlite3_open(path.c_str(), &raw);
  std::string drops;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                     "'account_movements_%';", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    drops += std::string("DROP TRIGGER ") + reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) + ";";
  sqlite3_finalize(st);
  sqlite3_exec(raw, (drops + "DROP TABLE account_movements;").c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(raw);
}

// The records that differ between the stored book and the book derived from the records, as
// "stored src:rid ..." and "derived src:rid ..."; "" when they agree.
inline std::string BookDifferences(TChamaDB& db) {
  const std::string columns = "acct, d, at, src, rid, details, in_kes, out_kes, by_default";
  const std::string stored = "SELECT " + columns + " FROM account_movements";
  const std::string derived = "SELECT * FROM derived";
  std::string out;
  for (const auto& [label, a, b] : {std::tuple{"stored", stored, derived},
                                    std::tuple{"derived", derived, stored}}) {
    auto q = db.OpenQuery("WITH derived(" + columns + ") AS (" + ledger::MovementsFromRecords() +
                          ") SELECT COALESCE(group_concat(src || ':' || rid, ' '), '') AS which"
                          " FROM (" + a + " EXCEPT " + b + ");");
    if (!q.Text("which").empty()) out += std::string(label) + " " + q.Text("which") + "\n";
  }
  return out;
}

class LedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tandaro::clock::SetNow(2026, 3, 15, 10, 30, 45);
    db_ = std::make_unique<TChamaDB>(dir_.File("data/tandaro.sqlite3"));
  }
  void TearDown() override {
    db_.reset();
    tandaro::clock::ResetNow();
  }

  TChamaDB& db() { return *db_; }

  int64_t AddMember(const std::string& no, const std::string& name, double shares = 0,
                    const std::string& phone = "", double welfare = 0) {
    int64_t id = 0;
    std::string msg;
    EXPECT_TRUE(db().SaveMember(no, name, "", phone, "", shares, welfare, id, msg)) << msg;
    return id;
  }

  // Records an expense, income or transfer (to `to`) paid to or by "Hall owner"; its id, or 0
  // with the refusal in *msg.
  int64_t MoneyEntry(const char* kind, int64_t account, double amount,
                     const std::string& category, const std::string& date = "",
                     const std::string& ref = "", int64_t to = 0, std::string* msg = nullptr) {
    TMoneyEntryInput in;
    in.kind = kind;
    in.accountId = account;
    in.toAccountId = to;
    in.amountKes = amount;
    in.category = category;
    in.entryDate = date;
    in.refCode = ref;
    in.party = "Hall owner";
    int64_t id = 0;
    std::string ignored;
    db().RecordMoneyEntry(in, id, msg ? *msg : ignored);
    return id;
  }

  // Every row of every table, in a stable order, as text.
  std::string Dump() { return DumpLedgerFile(db().DbPath()); }

  double MemberFloat(int64_t id, const char* column) {
    auto q = db().OpenQuery(std::string("SELECT ") + column + " AS v FROM members WHERE id = " +
                            std::to_string(id) + ";");
    return q.Eof() ? -1 : q.Float("v");
  }

  int64_t Count(const std::string& tableAndWhere) {
    return db().OpenQuery("SELECT COUNT(*) AS cnt FROM " + tableAndWhere + ";").Int("cnt");
  }

  TempDir dir_;
  std::unique_ptr<TChamaDB> db_;
};

}  // namespace tandaro::test
