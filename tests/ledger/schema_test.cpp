// Opening, seeding, reopening and closing the ledger database, and the transaction rules every
// write operation relies on.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "ledger/udb.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/file_modes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

using tandaro::test::ReadWholeFile;
using tandaro::test::TempDir;

namespace {

std::string MasterSchemaFile() {
  return tandaro::test::SourceDir() + "/tests/ledger/golden/schema_master.sql";
}

int64_t Count(TChamaDB& db, const std::string& table) {
  return db.OpenQuery("SELECT COUNT(*) AS cnt FROM " + table + ";").Int("cnt");
}

// The schema as SQLite keeps it in the file, one statement a line; SQLite's own tables (the
// statistics a reopened file may hold) left out.
std::string SchemaText(TChamaDB& db) {
  std::string stored;
  auto q = db.OpenQuery(
      "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT IN ('sqlite_sequence', "
      "'sqlite_stat1') ORDER BY rowid;");
  for (; !q.Eof(); q.Next()) stored += q.Text("sql") + "\n";
  return stored;
}

}  // namespace

TEST(LedgerSchema, CreatesFolderFileAndExactSchemaText) {
  TempDir dir;
  const std::string path = dir.path() + "nested/data/tandaro.sqlite3";
  TChamaDB db(path);
  EXPECT_TRUE(std::filesystem::exists(path));

  EXPECT_EQ(SchemaText(db), ReadWholeFile(MasterSchemaFile()));
}

TEST(LedgerSchema, TheDatabaseItsLogsAndItsFolderAreThisUsersOnly) {
  TempDir dir;
  const std::string data = dir.path() + "data";
  {
    TChamaDB db(data + "/tandaro.sqlite3");
    db.OpenQuery("SELECT COUNT(*) AS cnt FROM members;");
    // The write-ahead log and its index exist while the database is open.
    EXPECT_TRUE(std::filesystem::exists(data + "/tandaro.sqlite3-wal"));
    EXPECT_TRUE(std::filesystem::exists(data + "/tandaro.sqlite3-shm"));
    EXPECT_EQ(tandaro::test::NotPrivate(data), std::vector<std::string>{});
  }
  EXPECT_EQ(tandaro::test::NotPrivate(data), std::vector<std::string>{});
}

TEST(LedgerSchema, PragmasAreInForce) {
  TempDir dir;
  TChamaDB db(dir.File("t.sqlite3"));
  EXPECT_EQ(db.OpenQuery("PRAGMA journal_mode;").Text("journal_mode"), "wal");
  EXPECT_EQ(db.OpenQuery("PRAGMA foreign_keys;").Int("foreign_keys"), 1);
  EXPECT_EQ(db.OpenQuery("PRAGMA synchronous;").Int("synchronous"), 2);  // FULL
  EXPECT_EQ(db.OpenQuery("PRAGMA busy_timeout;").Int("timeout"), 5000);
  TChamaDB fast(dir.File("n.sqlite3"), TChamaDB::Durability::kNormal);
  EXPECT_EQ(fast.OpenQuery("PRAGMA synchronous;").Int("synchronous"), 1);
}

TEST(LedgerSchema, FirstRunSeedsDefaultsWithTableBankingPreset) {
  TempDir dir;
  TChamaDB db(dir.File("t.sqlite3"));
  TChamaSettings s;
  db.LoadSettings(s);
  EXPECT_EQ(s.group_name, "Our Chama & Investment Group");
  EXPECT_EQ(s.group_type, "table_banking");
  EXPECT_EQ(s.motto, "Unity, Savings & Shared Prosperity");
  EXPECT_EQ(s.address_line, "P.O. Box, Kenya");
  EXPECT_EQ(s.phone_email, "Treasurer Tel | Group Email");
  EXPECT_EQ(s.paybill_account_info, "Paybill / Till | Account: Member No");
  EXPECT_EQ(s.max_loan_multiplier, 3.0);
  EXPECT_EQ(s.default_monthly_rate_pct, 5.0);
  EXPECT_EQ(s.reserve_retain_pct, 10.0);
  EXPECT_EQ(s.receipt_footer,
            "Keep this official Chama passbook receipt safely for AGM dividend verification.");
  EXPECT_EQ(s.logo_data_uri, "");
  EXPECT_EQ(s.brand_color, "#7c3aed");
  EXPECT_EQ(s.member_singular, "Chama Member");
  EXPECT_EQ(s.member_plural, "Chama Members");
  EXPECT_EQ(s.shares_label, "Monthly Table Shares");
  EXPECT_EQ(s.welfare_label, "Welfare & Emergency Kitty");
  EXPECT_EQ(s.fine_label, "Meeting Fines & Reg Fee");
  EXPECT_EQ(s.sign1_title, "Chairperson / Chairlady");
  EXPECT_EQ(s.sign2_title, "Chama Secretary");
  EXPECT_EQ(s.sign3_title, "Chama Treasurer");
}

// A file written before the ledger kept who recorded the money, the account a payout left and
// the dividend setting gains the columns on opening, with the same schema text as a new file; its rows keep their values and read "" for them.
TEST(LedgerSchema, AFileWithoutTheMadeByColumnsGainsThemOnOpening) {
  TempDir dir;
  const std::string path = dir.File("t.sqlite3");
  std::string receiptNo;
  {
    TChamaDB db(path);
    int64_t id = 0;
    std::string msg;
    ASSERT_TRUE(db.SaveMember("CHM001", "Wanjiku Kamau", "", "", "", 5000, 0, id, msg)) << msg;
    TChamaReceiptRecord r;
    ASSERT_TRUE(db.PostReceipt(id, "Cash", "", 100, 0, 0, 0, "", r, msg, "Mary")) << msg;
    EXPECT_EQ(r.made_by, "Mary");
    receiptNo = r.receipt_no;
  }
  tandaro::test::RemoveAccountMovements(path);
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "ALTER TABLE member_receipts DROP COLUMN made_by; ALTER TABLE loans DROP "
                           "COLUMN made_by; ALTER TABLE meeting_fines DROP COLUMN made_by; ALTER "
                           "TABLE loans DROP COLUMN account_id; ALTER TABLE meeting_fines DROP "
                           "COLUMN account_id; ALTER TABLE merry_go_round DROP COLUMN account_id; ALTER TABLE "
                           "chama_settings DROP COLUMN dividend_net_of_costs;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  TChamaDB db(path);
  EXPECT_EQ(SchemaText(db), ReadWholeFile(MasterSchemaFile()));
  TChamaReceiptRecord old;
  ASSERT_TRUE(db.LoadReceipt(receiptNo, old));
  EXPECT_EQ(old.total_paid_kes, 100);
  EXPECT_EQ(old.made_by, "");
}

TEST(LedgerSchema, ReopeningAnExistingFileChangesNoRow) {
  TempDir dir;
  const std::string path = dir.File("t.sqlite3");
  std::string before;
  {
    TChamaDB db(path);
    TChamaSettings s;
    db.LoadSettings(s);
    s.group_name = "Umoja Women Group";
    s.max_loan_multiplier = 2.0;
    s.brand_color = "#112233";
    std::string msg;
    ASSERT_TRUE(db.SaveSettings(s, msg)) << msg;
    db.Prepare("INSERT INTO members (member_no, full_name, joined_at) VALUES ('M1', 'A', '2026-01-01');")
        .Execute();
    before = tandaro::test::DumpLedgerFile(path);
  }
  TChamaDB db(path);
  EXPECT_EQ(tandaro::test::DumpLedgerFile(path), before);
  EXPECT_EQ(Count(db, "chama_settings"), 1);
}

TEST(LedgerSchema, SettingsRowIdIsFixedAtOne) {
  TempDir dir;
  TChamaDB db(dir.File("t.sqlite3"));
  auto insert = db.Prepare(
      "INSERT INTO chama_settings (id, group_name, group_type, motto, address_line, phone_email, "
      "paybill_account_info, receipt_footer, member_singular, member_plural, shares_label, "
      "welfare_label, fine_label, sign1_title, sign2_title, sign3_title) VALUES (2, 'x', 'x', "
      "'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x');");
  try {
    insert.Execute();
    FAIL() << "a second settings row was accepted";
  } catch (const tandaro::sql::Error& e) {
    EXPECT_NE(std::string(e.what()).find("CHECK constraint failed"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Count(db, "chama_settings"), 1);
}

TEST(LedgerSchema, ReceiptCodesAreUniqueButNullsCoexist) {
  TempDir dir;
  TChamaDB db(dir.File("t.sqlite3"));
  db.Prepare("INSERT INTO members (member_no, full_name, joined_at) VALUES ('M1', 'A', '2026-01-01');")
      .Execute();
  const std::string sql =
      "INSERT INTO member_receipts (receipt_no, member_id, payment_mode, ref_code, total_paid_kes, "
      "created_at) VALUES (:rno, 1, 'CASH', :rf, 10, '2026-01-01 10:00:00');";
  db.Prepare(sql).Bind(":rno", "R1").BindNull(":rf").Execute();
  db.Prepare(sql).Bind(":rno", "R2").BindNull(":rf").Execute();
  db.Prepare(sql).Bind(":rno", "R3").Bind(":rf", "QK1").Execute();
  EXPECT_THROW(db.Prepare(sql).Bind(":rno", "R4").Bind(":rf", "QK1").Execute(),
               tandaro::sql::Error);
  EXPECT_EQ(Count(db, "member_receipts"), 3);
}

TEST(LedgerSchema, FailedWriteLeavesNothingBehind) {
  TempDir dir;
  const std::string path = dir.File("t.sqlite3");
  { TChamaDB seed(path); }
  tandaro::sql::Connection conn(path);
  const std::string sql =
      "INSERT INTO members (member_no, full_name, joined_at) VALUES (:mno, 'A', '2026-01-01');";
  try {
    tandaro::sql::WriteTransaction txn(conn);
    conn.Prepare(sql).Bind(":mno", "M1").Execute();
    conn.Prepare(sql).Bind(":mno", "M1").Execute();  // UNIQUE member_no fails here
    txn.Commit();
    FAIL() << "the duplicate member number was accepted";
  } catch (const tandaro::sql::Error& e) {
    EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed: members.member_no"),
              std::string::npos);
  }
  EXPECT_FALSE(conn.InTransaction());
  TChamaDB db(path);
  EXPECT_EQ(Count(db, "members"), 0);
}

TEST(LedgerSchema, ReadsSeeCommittedWritesAndCloseEmptiesTheLog) {
  TempDir dir;
  const std::string path = dir.File("t.sqlite3");
  {
    TChamaDB db(path);
    TChamaSettings s;
    db.LoadSettings(s);
    s.group_name = "Harambee Savers";
    std::string msg;
    ASSERT_TRUE(db.SaveSettings(s, msg));
    TChamaSettings back;
    db.LoadSettings(back);
    EXPECT_EQ(back.group_name, "Harambee Savers");
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
  }
  const std::string wal = path + "-wal";
  EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);

  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "SELECT group_name FROM chama_settings;", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "Harambee Savers");
  sqlite3_finalize(st);
  sqlite3_close(raw);
}
