// Opening and closing the ledger database: pragmas, the schema, the first-run settings and the
// shared read.
#include "ledger/settings_fields.h"
#include "ledger/udb.h"
#include "platform/paths.h"

namespace {

// The schema text is part of the file format (SQLite keeps it in the file): never reword it.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS chama_settings (  id INTEGER PRIMARY KEY CHECK (id = 1),  group_name TEXT NOT NULL,  group_type TEXT NOT NULL,  motto TEXT NOT NULL,  address_line TEXT NOT NULL,  phone_email TEXT NOT NULL,  paybill_account_info TEXT NOT NULL,  max_loan_multiplier REAL NOT NULL DEFAULT 3.0,  default_monthly_rate_pct REAL NOT NULL DEFAULT 5.0,  reserve_retain_pct REAL NOT NULL DEFAULT 10.0,  receipt_footer TEXT NOT NULL,  logo_data_uri TEXT NOT NULL DEFAULT '',  brand_color TEXT NOT NULL DEFAULT '#7c3aed',  member_singular TEXT NOT NULL,  member_plural TEXT NOT NULL,  shares_label TEXT NOT NULL,  welfare_label TEXT NOT NULL,  fine_label TEXT NOT NULL,  sign1_title TEXT NOT NULL,  sign2_title TEXT NOT NULL,  sign3_title TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS members (  id INTEGER PRIMARY KEY AUTOINCREMENT,  member_no TEXT NOT NULL UNIQUE,  full_name TEXT NOT NULL,  national_id TEXT NOT NULL DEFAULT '',  phone_no TEXT NOT NULL DEFAULT '',  next_of_kin TEXT NOT NULL DEFAULT '',  shares_kes REAL NOT NULL DEFAULT 0,  welfare_kes REAL NOT NULL DEFAULT 0,  fines_paid_kes REAL NOT NULL DEFAULT 0,  active_loan_bal_kes REAL NOT NULL DEFAULT 0,  joined_at TEXT NOT NULL);",
    "CREATE INDEX IF NOT EXISTS idx_members_phone ON members(phone_no);",
    "CREATE TABLE IF NOT EXISTS loans (  id INTEGER PRIMARY KEY AUTOINCREMENT,  loan_no TEXT NOT NULL UNIQUE,  member_id INTEGER NOT NULL REFERENCES members(id),  borrower_shares_kes REAL NOT NULL DEFAULT 0,  principal_kes REAL NOT NULL,  rate_pct_per_month REAL NOT NULL,  months_term INTEGER NOT NULL,  interest_kes REAL NOT NULL,  total_repayable_kes REAL NOT NULL,  amount_repaid_kes REAL NOT NULL DEFAULT 0,  balance_due_kes REAL NOT NULL,  guarantor1_id INTEGER NOT NULL DEFAULT 0,  guarantor2_id INTEGER NOT NULL DEFAULT 0,  combined_backing_kes REAL NOT NULL DEFAULT 0,  purpose_note TEXT NOT NULL DEFAULT '',  status TEXT NOT NULL DEFAULT 'ACTIVE',  issued_at TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS member_receipts (  id INTEGER PRIMARY KEY AUTOINCREMENT,  receipt_no TEXT NOT NULL UNIQUE,  member_id INTEGER NOT NULL REFERENCES members(id),  loan_id INTEGER NOT NULL DEFAULT 0,  payment_mode TEXT NOT NULL,  ref_code TEXT UNIQUE,  shares_paid_kes REAL NOT NULL DEFAULT 0,  welfare_paid_kes REAL NOT NULL DEFAULT 0,  loan_repaid_kes REAL NOT NULL DEFAULT 0,  interest_portion_kes REAL NOT NULL DEFAULT 0,  fines_paid_kes REAL NOT NULL DEFAULT 0,  total_paid_kes REAL NOT NULL,  shares_after_kes REAL NOT NULL DEFAULT 0,  loan_bal_after_kes REAL NOT NULL DEFAULT 0,  notes TEXT NOT NULL DEFAULT '',  created_at TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS mpesa_unmatched (  id INTEGER PRIMARY KEY AUTOINCREMENT,  ref_code TEXT NOT NULL UNIQUE,  sender_phone TEXT NOT NULL,  sender_name TEXT NOT NULL,  account_hint TEXT NOT NULL,  amount_kes REAL NOT NULL,  tx_time TEXT NOT NULL,  status TEXT NOT NULL DEFAULT 'OPEN',  matched_receipt_no TEXT NOT NULL DEFAULT '');",
    "CREATE TABLE IF NOT EXISTS merry_go_round (  id INTEGER PRIMARY KEY AUTOINCREMENT,  cycle_name TEXT NOT NULL,  turn_no INTEGER NOT NULL DEFAULT 1,  payout_date TEXT NOT NULL,  member_id INTEGER NOT NULL DEFAULT 0,  member_name TEXT NOT NULL,  pot_amount_kes REAL NOT NULL,  status TEXT NOT NULL DEFAULT 'Scheduled',  notes TEXT NOT NULL DEFAULT '');",
    "CREATE TABLE IF NOT EXISTS meeting_fines (  id INTEGER PRIMARY KEY AUTOINCREMENT,  meeting_date TEXT NOT NULL,  member_id INTEGER NOT NULL DEFAULT 0,  member_name TEXT NOT NULL,  entry_kind TEXT NOT NULL,  amount_kes REAL NOT NULL,  status TEXT NOT NULL DEFAULT 'Paid',  notes TEXT NOT NULL DEFAULT '');",
    // Corrections sit beside the ledger's own tables and change none of them: one row per
    // reversed receipt, cancelled loan or reversed meeting entry. original_ref and
    // correcting_ref are a receipt number, a loan number or a meeting entry id as text; a
    // receipt's released payment code is kept here once the receipt no longer holds it. Created
    // with IF NOT EXISTS like the rest, so a file from an earlier build gains it on opening.
    "CREATE TABLE IF NOT EXISTS corrections (  id INTEGER PRIMARY KEY AUTOINCREMENT,  kind TEXT NOT NULL,  original_ref TEXT NOT NULL,  correcting_ref TEXT NOT NULL DEFAULT '',  reason TEXT NOT NULL,  made_by TEXT NOT NULL,  made_at TEXT NOT NULL,  released_code TEXT NOT NULL DEFAULT '',  UNIQUE (kind, original_ref));",
    "CREATE INDEX IF NOT EXISTS idx_corrections_correcting ON corrections(kind, correcting_ref);",
    "CREATE INDEX IF NOT EXISTS idx_corrections_code ON corrections(released_code) WHERE released_code <> '';",
    // Guarantor pledges: per loan and guarantor, the part of the principal above the borrower's
    // own shares that the guarantor backs, as recorded at issue. A file from an earlier build
    // gains the table on opening; its loans have no pledges, so they hold no cover.
    "CREATE TABLE IF NOT EXISTS loan_guarantees (  id INTEGER PRIMARY KEY AUTOINCREMENT,  loan_id INTEGER NOT NULL REFERENCES loans(id),  guarantor_id INTEGER NOT NULL REFERENCES members(id),  pledged_kes REAL NOT NULL,  UNIQUE (loan_id, guarantor_id));",
    "CREATE INDEX IF NOT EXISTS idx_loan_guarantees_guarantor ON loan_guarantees(guarantor_id);",
    // When each meeting entry was typed in (its meeting_date is the meeting's), so that the same
    // entry typed twice within minutes can be caught. Entries from before this table have no row.
    "CREATE TABLE IF NOT EXISTS meeting_entry_times (  entry_id INTEGER PRIMARY KEY REFERENCES meeting_fines(id),  recorded_at TEXT NOT NULL);",
    // The receipt that paid an unpaid fine. A fine is paid while such a receipt stands; reversing
    // the receipt leaves the fine unpaid again, so an entry may have several rows over time.
    "CREATE TABLE IF NOT EXISTS fine_payments (  id INTEGER PRIMARY KEY AUTOINCREMENT,  entry_id INTEGER NOT NULL REFERENCES meeting_fines(id),  receipt_no TEXT NOT NULL UNIQUE REFERENCES member_receipts(receipt_no),  paid_at TEXT NOT NULL);",
    "CREATE INDEX IF NOT EXISTS idx_fine_payments_entry ON fine_payments(entry_id);",
    // Corrections of a member's balances typed at registration: each row a signed change to the
    // shares and the welfare, applied to the member's running totals when it was written, so the
    // figure first typed stays in view beside what corrected it.
    "CREATE TABLE IF NOT EXISTS member_adjustments (  id INTEGER PRIMARY KEY AUTOINCREMENT,  member_id INTEGER NOT NULL REFERENCES members(id),  shares_kes REAL NOT NULL DEFAULT 0,  welfare_kes REAL NOT NULL DEFAULT 0,  reason TEXT NOT NULL,  made_by TEXT NOT NULL,  made_at TEXT NOT NULL);",
    "CREATE INDEX IF NOT EXISTS idx_member_adjustments_member ON member_adjustments(member_id);",
    // Members who left the group: they stay on the register and in every history, marked by
    // this row, and take no part in new loans, turns or receipts.
    "CREATE TABLE IF NOT EXISTS member_departures (  member_id INTEGER PRIMARY KEY REFERENCES members(id),  left_on TEXT NOT NULL,  reason TEXT NOT NULL,  made_by TEXT NOT NULL,  made_at TEXT NOT NULL);",
    // The group's own money (accounts.cpp, money_entries.cpp): the accounts it keeps money in,
    // the account each payment mode's receipts land in, the categories of its expenses and other
    // income, and the entries themselves. An expense, income or transfer is never edited: a
    // reversal is a new entry with the negated amount, named in the corrections table as kind
    // 'MONEY' by the entries' ids.
    "CREATE TABLE IF NOT EXISTS money_accounts (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL UNIQUE COLLATE NOCASE,  kind TEXT NOT NULL,  opening_kes REAL NOT NULL DEFAULT 0,  opening_date TEXT NOT NULL,  status TEXT NOT NULL DEFAULT 'ACTIVE');",
    "CREATE TABLE IF NOT EXISTS money_mode_accounts (  payment_mode TEXT PRIMARY KEY,  account_id INTEGER NOT NULL REFERENCES money_accounts(id));",
    "CREATE TABLE IF NOT EXISTS money_categories (  id INTEGER PRIMARY KEY AUTOINCREMENT,  direction TEXT NOT NULL,  name TEXT NOT NULL COLLATE NOCASE,  UNIQUE (direction, name));",
    "CREATE TABLE IF NOT EXISTS money_entries (  id INTEGER PRIMARY KEY AUTOINCREMENT,  kind TEXT NOT NULL,  entry_date TEXT NOT NULL,  account_id INTEGER NOT NULL REFERENCES money_accounts(id),  to_account_id INTEGER NOT NULL DEFAULT 0,  category TEXT NOT NULL DEFAULT '',  amount_kes REAL NOT NULL,  party TEXT NOT NULL DEFAULT '',  ref_code TEXT UNIQUE,  notes TEXT NOT NULL DEFAULT '',  made_by TEXT NOT NULL,  created_at TEXT NOT NULL);",
    "CREATE INDEX IF NOT EXISTS idx_money_entries_account ON money_entries(account_id);",
    "CREATE INDEX IF NOT EXISTS idx_money_entries_to_account ON money_entries(to_account_id);",
    // The balances bank and M-Pesa statements showed, each with the ledger's balance that day.
    "CREATE TABLE IF NOT EXISTS money_reconciliations (  id INTEGER PRIMARY KEY AUTOINCREMENT,  account_id INTEGER NOT NULL REFERENCES money_accounts(id),  statement_date TEXT NOT NULL,  statement_kes REAL NOT NULL,  ledger_kes REAL NOT NULL,  agreed INTEGER NOT NULL,  made_by TEXT NOT NULL,  made_at TEXT NOT NULL);",
    // Each import of a previewed M-Pesa statement with the file's name, the days its rows span
    // and its counts, and what became of each of its rows, for the import's printed report.
    "CREATE TABLE IF NOT EXISTS statement_imports (  id INTEGER PRIMARY KEY AUTOINCREMENT,  file_name TEXT NOT NULL,  period_from TEXT NOT NULL,  period_to TEXT NOT NULL,  imported_at TEXT NOT NULL,  imported_by TEXT NOT NULL,  rows_read INTEGER NOT NULL,  posted INTEGER NOT NULL,  posted_kes REAL NOT NULL,  parked INTEGER NOT NULL,  parked_kes REAL NOT NULL,  skipped INTEGER NOT NULL,  not_member_payment INTEGER NOT NULL,  already_imported INTEGER NOT NULL,  unreadable INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS statement_import_rows (  import_id INTEGER NOT NULL REFERENCES statement_imports(id),  line INTEGER NOT NULL,  receipt_no TEXT NOT NULL,  completion_time TEXT NOT NULL,  payer TEXT NOT NULL,  amount_kes REAL NOT NULL,  outcome TEXT NOT NULL,  member_id INTEGER NOT NULL DEFAULT 0,  note TEXT NOT NULL DEFAULT '');",
    "CREATE INDEX IF NOT EXISTS idx_statement_import_rows_import ON statement_import_rows(import_id);",
    // Contribution schedules (schedules.cpp): a schedule names its fund and start; its terms are
    // versions, each from its effective date, never edited, so the dues before a change stay as
    // they were. A version lists its members (none: every member) and, when it falls due on
    // meeting days, the dates. An excusal frees one member from a schedule's dues for a stretch
    // of days. Dues themselves are worked out when read, not stored.
    "CREATE TABLE IF NOT EXISTS contribution_schedules (  id INTEGER PRIMARY KEY AUTOINCREMENT,  fund TEXT NOT NULL,  start_date TEXT NOT NULL,  made_by TEXT NOT NULL,  made_at TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS schedule_versions (  id INTEGER PRIMARY KEY AUTOINCREMENT,  schedule_id INTEGER NOT NULL REFERENCES contribution_schedules(id),  effective_from TEXT NOT NULL,  amount_kes REAL NOT NULL,  frequency TEXT NOT NULL,  due_day INTEGER NOT NULL DEFAULT 0,  end_date TEXT NOT NULL DEFAULT '',  made_by TEXT NOT NULL,  made_at TEXT NOT NULL,  UNIQUE (schedule_id, effective_from));",
    "CREATE TABLE IF NOT EXISTS schedule_version_members (  version_id INTEGER NOT NULL REFERENCES schedule_versions(id),  member_id INTEGER NOT NULL REFERENCES members(id),  PRIMARY KEY (version_id, member_id));",
    "CREATE TABLE IF NOT EXISTS schedule_meeting_dates (  version_id INTEGER NOT NULL REFERENCES schedule_versions(id),  meeting_date TEXT NOT NULL,  PRIMARY KEY (version_id, meeting_date));",
    "CREATE TABLE IF NOT EXISTS schedule_excusals (  id INTEGER PRIMARY KEY AUTOINCREMENT,  member_id INTEGER NOT NULL REFERENCES members(id),  schedule_id INTEGER NOT NULL REFERENCES contribution_schedules(id),  from_date TEXT NOT NULL,  to_date TEXT NOT NULL,  reason TEXT NOT NULL,  made_by TEXT NOT NULL,  made_at TEXT NOT NULL);",
};

// Columns added to a table after files of it were in use: a file without one gains it on opening
// (SQLite then keeps the table's text with the column appended, the same for a new file and an
// old one). Rows written before the column was kept hold its default.
struct AddedColumn {
  const char* table;
  const char* column;
  const char* definition;
};
const AddedColumn kAddedColumns[] = {
    // Who recorded the money: a staff member's name, "Treasurer" without Staff Access.
    {"member_receipts", "made_by", "made_by TEXT NOT NULL DEFAULT ''"},
    {"loans", "made_by", "made_by TEXT NOT NULL DEFAULT ''"},
    {"meeting_fines", "made_by", "made_by TEXT NOT NULL DEFAULT ''"},
    // The account a loan, welfare payout or merry-go-round turn was paid from; NULL for the
    // default cash account, as every payout written before accounts were kept.
    {"loans", "account_id", "account_id INTEGER REFERENCES money_accounts(id)"},
    {"meeting_fines", "account_id", "account_id INTEGER REFERENCES money_accounts(id)"},
    {"merry_go_round", "account_id", "account_id INTEGER REFERENCES money_accounts(id)"},
    // Whether the share-out pool is net of the group's other income and expenses; off for a
    // file from before the setting, as for a new one.
    {"chama_settings", "dividend_net_of_costs", "dividend_net_of_costs REAL NOT NULL DEFAULT 0"},
};

const char* const kPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA temp_store=MEMORY; "
    "PRAGMA cache_size=-8000; PRAGMA mmap_size=33554432; PRAGMA busy_timeout=5000; "
    "PRAGMA foreign_keys=ON;";

// Creates the folder that holds the file before the connection opens it.
const std::string& WithFolderReady(const std::string& dbPath) {
  tandaro::paths::CreateFolderChain(tandaro::paths::ParentFolder(dbPath));
  return dbPath;
}

}  // namespace

TChamaDB::TChamaDB(const std::string& dbPath, Durability durability)
    : conn_(WithFolderReady(dbPath)), dbPath_(dbPath) {
  conn_.ExecIgnoringResult(kPragmas);
  conn_.ExecIgnoringResult(durability == Durability::kFull ? "PRAGMA synchronous=FULL;"
                                                           : "PRAGMA synchronous=NORMAL;");
  EnsureSchema();
  EnsureDefaultSettings();
  EnsureMoneyDefaults();
  EnsureAccountMovements();
}

TChamaDB::~TChamaDB() {
  if (conn_.InTransaction()) conn_.ExecIgnoringResult("COMMIT;");
  conn_.ExecIgnoringResult("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA optimize;");
}

void TChamaDB::EnsureSchema() {
  tandaro::sql::WriteTransaction txn(conn_);
  for (const char* statement : kSchema) conn_.Exec(statement);
  for (const AddedColumn& added : kAddedColumns) {
    bool missing = false;
    {
      auto has = conn_.Prepare("SELECT 1 FROM pragma_table_info(:t) WHERE name = :c;");
      missing = has.Bind(":t", added.table).Bind(":c", added.column).Open().Eof();
    }
    if (missing)
      conn_.Exec(std::string("ALTER TABLE ") + added.table + " ADD COLUMN " + added.definition + ";");
  }
  txn.Commit();
}

void TChamaDB::EnsureDefaultSettings() {
  if (OpenQuery("SELECT COUNT(*) AS cnt FROM chama_settings;").Int("cnt") != 0) return;
  TChamaSettings s;
  s.group_name = "Our Chama & Investment Group";
  s.motto = "Unity, Savings & Shared Prosperity";
  s.address_line = "P.O. Box, Kenya";
  s.phone_email = "Treasurer Tel | Group Email";
  s.paybill_account_info = "Paybill / Till | Account: Member No";
  s.reserve_retain_pct = 10.0;
  s.receipt_footer =
      "Keep this official Chama passbook receipt safely for AGM dividend verification.";
  s.brand_color = tandaro::ledger::kDefaultBrandColor;
  ApplyGroupPreset("table_banking", s);
  std::string ignored;
  SaveSettings(s, ignored);
}

tandaro::sql::Statement TChamaDB::OpenQuery(const std::string& sql) {
  tandaro::sql::Statement query = conn_.Prepare(sql);
  OpenRead(query);
  return query;
}

void TChamaDB::OpenRead(tandaro::sql::Statement& query) {
  try {
    query.Open();
  } catch (const tandaro::sql::Error&) {
    // Roll back whatever transaction is open and try once more; a second failure reaches the
    // caller. A write operation whose inner read fails this way then fails its commit, so it
    // still leaves nothing behind.
    if (conn_.InTransaction()) conn_.ExecIgnoringResult("ROLLBACK;");
    query.Open();
  }
}
