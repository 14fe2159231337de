// The stored book of account movements: its table and indexes, the triggers that keep it in step
// with the records that move money, and building it from those records.
#include "ledger/account_movements.h"

#include <set>
#include <vector>

#include "ledger/meeting_entry_rules.h"
#include "ledger/udb.h"

namespace {

#define DEFAULT_MONEY_ACCOUNT "(SELECT MIN(id) FROM money_accounts WHERE kind = 'cash')"
#define MAPPED_ACCOUNT                                                                          \
  "(SELECT ma.account_id FROM money_mode_accounts ma WHERE ma.payment_mode ="                    \
  " UPPER(TRIM(r.payment_mode)))"

// One kind of movement: the table whose rows make it, that table's alias in `select`, and the
// SELECT of its movements, which ends in a WHERE clause a row's condition is added to. The kinds
// are listed in the order of their number (src), the third column of each SELECT.
struct MovementKind {
  const char* table;
  const char* alias;
  const char* select;
};

const MovementKind kKinds[] = {
    {"member_receipts", "r",
     "SELECT COALESCE(" MAPPED_ACCOUNT ", " DEFAULT_MONEY_ACCOUNT "), substr(r.created_at, 1,"
     " 10), r.created_at, 1, r.id, 'Receipt ' || r.receipt_no || ' (' || r.payment_mode || ')',"
     " r.total_paid_kes, 0, " MAPPED_ACCOUNT " IS NULL FROM member_receipts r WHERE 1"},
    {"money_entries", "e",
     "SELECT e.account_id, e.entry_date, e.created_at, 2, e.id, 'Income: ' || e.category || CASE"
     " WHEN e.party <> '' THEN ' from ' || e.party ELSE '' END, e.amount_kes, 0, 0 FROM"
     " money_entries e WHERE e.kind = 'INCOME'"},
    {"money_entries", "e",
     "SELECT e.to_account_id, e.entry_date, e.created_at, 3, e.id, 'Transfer from ' || (SELECT"
     " name FROM money_accounts WHERE id = e.account_id), e.amount_kes, 0, 0 FROM money_entries"
     " e WHERE e.kind = 'TRANSFER'"},
    {"money_entries", "e",
     "SELECT e.account_id, e.entry_date, e.created_at, 4, e.id, 'Expense: ' || e.category || CASE"
     " WHEN e.party <> '' THEN ' to ' || e.party ELSE '' END, 0, e.amount_kes, 0 FROM"
     " money_entries e WHERE e.kind = 'EXPENSE'"},
    {"money_entries", "e",
     "SELECT e.account_id, e.entry_date, e.created_at, 5, e.id, 'Transfer to ' || (SELECT name"
     " FROM money_accounts WHERE id = e.to_account_id), 0, e.amount_kes, 0 FROM money_entries e"
     " WHERE e.kind = 'TRANSFER'"},
    {"loans", "l",
     "SELECT COALESCE(l.account_id, " DEFAULT_MONEY_ACCOUNT "), substr(l.issued_at, 1, 10),"
     " l.issued_at, 6, l.id, 'Loan ' || l.loan_no || ' issued', 0, l.principal_kes, l.account_id"
     " IS NULL FROM loans l WHERE l.status <> 'CANCELLED'"},
    {"meeting_fines", "f",
     "SELECT COALESCE(f.account_id, " DEFAULT_MONEY_ACCOUNT "), f.meeting_date, f.meeting_date,"
     " 7, f.id, f.entry_kind || ': ' || f.member_name, 0, f.amount_kes, f.account_id IS NULL"
     " FROM meeting_fines f WHERE " IS_WELFARE_PAYOUT_SQL("f.entry_kind")},
    // The members pay a turn's pot in at the meeting where it is paid out, outside any receipt:
    // it passes through the account, in and then out, and leaves its balance as it was.
    {"merry_go_round", "t",
     "SELECT COALESCE(t.account_id, " DEFAULT_MONEY_ACCOUNT "), t.payout_date, t.payout_date,"
     " 8, t.id, 'Merry-go-round pot collected for turn ' || t.turn_no || ' of ' || t.cycle_name,"
     " t.pot_amount_kes, 0, t.account_id IS NULL FROM merry_go_round t WHERE t.status ="
     " 'Paid Out'"},
    {"merry_go_round", "t",
     "SELECT COALESCE(t.account_id, " DEFAULT_MONEY_ACCOUNT "), t.payout_date, t.payout_date,"
     " 9, t.id, 'Merry-go-round turn ' || t.turn_no || ' of ' || t.cycle_name || ': ' ||"
     " t.member_name, 0, t.pot_amount_kes, t.account_id IS NULL FROM merry_go_round t WHERE"
     " t.status = 'Paid Out'"},
};

const char* const kCreateBook =
    "CREATE TABLE account_movements (  id INTEGER PRIMARY KEY,  acct INTEGER,  d TEXT,  at TEXT,"
    "  src INTEGER NOT NULL,  rid INTEGER NOT NULL,  details TEXT,  in_kes REAL,  out_kes REAL,"
    "  by_default INTEGER);"
    "CREATE UNIQUE INDEX idx_account_movements_record ON account_movements(src, rid);"
    // The cash book's order, carrying the amounts so a balance is summed from the index alone.
    "CREATE INDEX idx_account_movements_book ON account_movements(acct, d, at, src, rid, in_kes,"
    " out_kes);"
    "CREATE INDEX idx_account_movements_by_default ON account_movements(acct) WHERE by_default"
    " = 1;";

const char* const kInsert =
    "INSERT INTO account_movements (acct, d, at, src, rid, details, in_kes, out_kes, by_default) ";

// The kinds of movement `table`'s rows make, as an SQL list: "2, 3, 4, 5".
std::string KindsOf(const std::string& table) {
  std::string list;
  for (size_t k = 0; k < std::size(kKinds); ++k)
    if (table == kKinds[k].table) list += (list.empty() ? "" : ", ") + std::to_string(k + 1);
  return list;
}

struct Trigger {
  std::string name, sql;
};

Trigger MakeTrigger(const std::string& name, const std::string& event, const std::string& body) {
  return {name, "CREATE TRIGGER " + name + " AFTER " + event + " FOR EACH ROW BEGIN " + body +
                    " END"};
}

// Every trigger that keeps the book in step, in the text sqlite_master keeps of it.
std::vector<Trigger> BookTriggers() {
  using tandaro::ledger::MovementsOfRows;
  std::vector<Trigger> triggers;
  std::set<std::string> done;
  for (const MovementKind& kind : kKinds) {
    const std::string table = kind.table;
    if (!done.insert(table).second) continue;
    const std::string drop = "DELETE FROM account_movements WHERE src IN (" + KindsOf(table) +
                             ") AND rid = OLD.id;";
    const std::string add =
        kInsert + MovementsOfRows(table, std::string(kind.alias) + ".id = NEW.id") + ";";
    const std::string prefix = "account_movements_of_" + table;
    triggers.push_back(MakeTrigger(prefix + "_insert", "INSERT ON " + table, add));
    triggers.push_back(MakeTrigger(prefix + "_update", "UPDATE ON " + table, drop + " " + add));
    triggers.push_back(MakeTrigger(prefix + "_delete", "DELETE ON " + table, drop));
  }
  // A payment mode mapped elsewhere moves every receipt of that mode.
  const std::pair<const char*, const char*> modeEvents[] = {
      {"INSERT", "NEW.payment_mode"},
      {"UPDATE", "OLD.payment_mode, NEW.payment_mode"},
      {"DELETE", "OLD.payment_mode"}};
  for (const auto& [event, modes] : modeEvents) {
    const std::string mode = std::string("UPPER(TRIM(r.payment_mode)) IN (") + modes + ")";
    triggers.push_back(MakeTrigger(
        std::string("account_movements_of_mode_") + event, std::string(event) +
            " ON money_mode_accounts",
        "DELETE FROM account_movements WHERE src = 1 AND rid IN (SELECT r.id FROM"
        " member_receipts r WHERE " + mode + "); " + kInsert +
            MovementsOfRows("member_receipts", mode) + ";"));
  }
  // A renamed account renames the transfers that name it.
  const std::string transfers = "e.kind = 'TRANSFER' AND NEW.id IN (e.account_id, e.to_account_id)";
  triggers.push_back(MakeTrigger(
      "account_movements_of_account_name", "UPDATE OF name ON money_accounts",
      "DELETE FROM account_movements WHERE src IN (" + KindsOf("money_entries") +
          ") AND rid IN (SELECT e.id FROM money_entries e WHERE " + transfers + "); " + kInsert +
          MovementsOfRows("money_entries", transfers) + ";"));
  // Any change to the cash accounts may change which one is the default.
  for (const char* event : {"INSERT", "DELETE", "UPDATE OF kind"}) {
    std::string name = std::string("account_movements_of_default_") + event;
    for (char& c : name)
      if (c == ' ') c = '_';
    triggers.push_back(MakeTrigger(
        name, std::string(event) + " ON money_accounts",
        "UPDATE account_movements SET acct = " DEFAULT_MONEY_ACCOUNT " WHERE by_default = 1 AND"
        " acct IS NOT " DEFAULT_MONEY_ACCOUNT ";"));
  }
  return triggers;
}

}  // namespace

namespace tandaro::ledger {

std::string MovementsOfRows(const std::string& table, const std::string& row) {
  std::string sql;
  for (const MovementKind& kind : kKinds)
    if (table == kind.table)
      sql += (sql.empty() ? "" : " UNION ALL ") + std::string(kind.select) + " AND (" + row + ")";
  return sql;
}

std::string MovementsFromRecords() {
  std::string sql;
  for (const MovementKind& kind : kKinds)
    sql += (sql.empty() ? "" : " UNION ALL ") + std::string(kind.select);
  return sql;
}

}  // namespace tandaro::ledger

void TChamaDB::EnsureAccountMovements() {
  const std::vector<Trigger> triggers = BookTriggers();
  bool current = true;
  for (const Trigger& t : triggers) {
    auto stored = conn_.Prepare("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = :n;");
    stored.Bind(":n", t.name);
    OpenRead(stored);
    current = current && !stored.Eof() && stored.Text("sql") == t.sql;
  }
  if (current) return;
  // A file from before the book was kept, or one whose book was derived otherwise: build it
  // afresh from the records, with this program's triggers.
  tandaro::sql::WriteTransaction txn(conn_);
  std::vector<std::string> kept;
  for (auto q = OpenQuery("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE"
                          " 'account\\_movements\\_%' ESCAPE '\\';");
       !q.Eof(); q.Next())
    kept.push_back(q.Text("name"));
  for (const std::string& name : kept) conn_.Exec("DROP TRIGGER \"" + name + "\";");
  conn_.Exec("DROP TABLE IF EXISTS account_movements;");
  conn_.Exec(kCreateBook);
  conn_.Exec(std::string(kInsert) + tandaro::ledger::MovementsFromRecords() + ";");
  for (const Trigger& t : triggers) conn_.Exec(t.sql + ";");
  txn.Commit();
}
