// The group's accounts: creating and changing them, the account each payment mode's receipts
// land in, the categories of expenses and other income, and every account's balance on a day.
#include <algorithm>

#include "base/text_util.h"
#include "ledger/amount_limit.h"
#include "ledger/input_rules.h"
#include "ledger/money_tolerance.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::ledger::RoundToCents;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

// Used only while money_categories is empty, so a change here does not reach a ledger that already
// has categories. The order matters: rows are inserted in it, and MoneyCategories lists them by
// id.
const char* const kStartingExpenseCategories[] = {
    "Venue and refreshments", "Bank and M-Pesa charges", "Stationery and printing",
    "Transport",              "AGM and events",          "Professional fees",
    "Investment purchase",    "Other"};
const char* const kStartingIncomeCategories[] = {"Bank interest", "Investment income", "Other"};

// The account every ledger starts with.
const char* const kCashBoxName = "Cash box";

// Each account's money in and out from its opening date to :asof. Entries are never dated
// before their account's opening date; receipts dated earlier are in the opening balance.
const char* const kBalances =
    "SELECT a.*, COALESCE(SUM(mv.in_kes), 0) AS money_in, COALESCE(SUM(mv.out_kes), 0) AS"
    " money_out, COALESCE((SELECT MAX(c.statement_date) FROM money_reconciliations c WHERE"
    " c.account_id = a.id AND c.agreed = 1 AND c.statement_date <= :asof), '') AS reconciled_on"
    " FROM money_accounts a LEFT JOIN account_movements mv ON mv.acct = a.id AND mv.d"
    " BETWEEN a.opening_date AND :asof GROUP BY a.id ORDER BY a.id;";

// The query must supply all six columns under these names; MoneyAccounts does so with "*" and
// kBalances with "a.*", whose extra columns are ignored here.
TMoneyAccount ReadAccount(const tandaro::sql::Statement& q) {
  TMoneyAccount a;
  a.id = q.Int("id");
  a.name = q.Text("name");
  a.kind = q.Text("kind");
  a.opening_kes = q.Float("opening_kes");
  a.opening_date = q.Text("opening_date");
  a.status = q.Text("status");
  return a;
}

bool IsAccountKind(const std::string& kind) {
  return std::find_if(std::begin(kAccountKinds), std::end(kAccountKinds),
                      [&](const char* known) { return kind == known; }) != std::end(kAccountKinds);
}

// An exact comparison, without trimming or a change of case, so callers must pass the stored form.
bool IsDirection(const std::string& direction) {
  return direction == kExpenseKind || direction == kIncomeKind;
}

// Checks what the treasurer typed for an account; `account` receives it as stored.
bool ReadAccountInput(const TMoneyAccount& typed, TMoneyAccount& account, std::string& msg) {
  // Copies everything first, the id included, so SaveAccount can tell a new account from a change;
  // the fields below are then replaced by their cleaned forms.
  account = typed;
  account.name = Trim(typed.name);
  account.kind = Trim(typed.kind);
  account.status = UpperAscii(Trim(typed.status));
  if (account.status.empty()) account.status = "ACTIVE";
  if (account.name.empty()) {
    msg = "Please enter the account's name.";
    return false;
  }
  if (!IsAccountKind(account.kind)) {
    msg = "Please choose the account's kind: cash, bank, mobile_money, petty_cash or other.";
    return false;
  }
  // Written as a negated ">=" so that a NaN, for which every such comparison is false, is refused
  // along with negative amounts.
  if (!(account.opening_kes >= 0) || !tandaro::ledger::WithinAmountLimit(account.opening_kes)) {
    msg = "Please enter an opening balance of KES 0 or more.";
    return false;
  }
  if (!tandaro::ledger::HasWholeCents(account.opening_kes)) {
    msg = tandaro::ledger::CentsRefusal("Opening balance (KES)");
    return false;
  }
  if (account.status != "ACTIVE" && account.status != "CLOSED") {
    msg = "An account is either ACTIVE or CLOSED.";
    return false;
  }
  return tandaro::ledger::ReadPaymentDate(typed.opening_date, "", account.opening_date, msg);
}

}  // namespace

// Gives an empty ledger its cash box and starting categories. Each table is filled only when it
// has no rows, so calling this again adds nothing, and both counts and their inserts share one
// transaction.
void TChamaDB::EnsureMoneyDefaults() {
  tandaro::sql::WriteTransaction txn(conn_);
  if (OpenQuery("SELECT COUNT(*) AS cnt FROM money_accounts;").Int("cnt") == 0) {
    // Receipts already on the file were cash until now: the cash box opens with the first.
    const std::string today = tandaro::clock::NowText("%Y-%m-%d");
    // The opening date is the earlier of today and the first receipt's day, because kBalances
    // counts movements only from that date on: a first receipt ten days old opens the box ten days
    // ago. COALESCE covers a file without receipts, since SQLite's two-argument MIN gives NULL
    // when either argument is NULL. The kind 'cash' makes this account eligible as the default for
    // movements that name no account.
    conn_.Prepare(
             "INSERT INTO money_accounts (name, kind, opening_kes, opening_date) VALUES (:n, "
             "'cash', 0, MIN(:today, COALESCE((SELECT MIN(substr(created_at, 1, 10)) FROM "
             "member_receipts), :today)));")
        .Bind(":n", kCashBoxName)
        .Bind(":today", today)
        .Execute();
  }
  if (OpenQuery("SELECT COUNT(*) AS cnt FROM money_categories;").Int("cnt") == 0) {
    auto add = [&](const char* direction, const char* name) {
      conn_.Prepare("INSERT INTO money_categories (direction, name) VALUES (:d, :n);")
          .Bind(":d", direction)
          .Bind(":n", name)
          .Execute();
    };
    for (const char* name : kStartingExpenseCategories) add(kExpenseKind, name);
    for (const char* name : kStartingIncomeCategories) add(kIncomeKind, name);
  }
  txn.Commit();
}

// An id of 0 in `typed` creates an account; any other id changes that account. On a refusal or a
// failed write, `id` is 0.
bool TChamaDB::SaveAccount(const TMoneyAccount& typed, int64_t& id, std::string& msg) {
  id = 0;
  msg.clear();
  TMoneyAccount account;
  if (!ReadAccountInput(typed, account, msg)) return false;
  int64_t savedId = 0;
  const bool saved = tandaro::ledger::RunWrite(conn_, msg, [&] {
    {
      // Leaving out the account's own id lets a change keep its name; without that, every save
      // under an unchanged name would be refused.
      auto same = conn_.Prepare("SELECT id FROM money_accounts WHERE name = :n AND id <> :id;");
      same.Bind(":n", account.name).Bind(":id", account.id).Open();
      if (!same.Eof()) {
        msg = "An account named \"" + account.name + "\" exists already.";
        return false;
      }
    }
    // The account's columns, bound alike for a new account and a change.
    auto write = [&](const char* sql) {
      conn_.Prepare(sql)
          .Bind(":n", account.name)
          .Bind(":k", account.kind)
          .Bind(":o", account.opening_kes)
          .Bind(":d", account.opening_date)
          .Bind(":s", account.status)
          .Bind(":id", account.id)
          .Execute();
    };
    if (account.id == 0) {
      // NULLIF turns the id 0 into NULL, so that SQLite assigns the id. Keeping :id in this
      // statement lets the same six bindings serve both the insert and the update.
      write(
          "INSERT INTO money_accounts (id, name, kind, opening_kes, opening_date, status) "
          "VALUES (NULLIF(:id, 0), :n, :k, :o, :d, :s);");
      // Read straight after the insert, since a later insert on this connection would change it.
      savedId = conn_.LastInsertRowId();
      return true;
    }
    {
      // An UPDATE that matches no row is not an error in SQL, so without this lookup a change to
      // an unknown id would be reported as saved.
      auto known = conn_.Prepare("SELECT id FROM money_accounts WHERE id = :id;");
      known.Bind(":id", account.id).Open();
      if (known.Eof()) {
        msg = "Account not found.";
        return false;
      }
    }
    // Its entries must stay on or after its opening date.
    auto first = conn_.Prepare(
        "SELECT MIN(entry_date) AS d FROM money_entries WHERE account_id = :id OR to_account_id "
        "= :id;");
    first.Bind(":id", account.id).Open();
    // The dates are yyyy-mm-dd, so comparing them as text orders them by day; an empty one means
    // that the account has no entries. A later opening date would drop those entries from the
    // balance, as kBalances starts counting there. Receipts are not checked, because earlier ones
    // belong to the opening balance.
    if (const std::string d = first.Text("d"); !d.empty() && d < account.opening_date) {
      msg = "The account has entries from " + d + ": its opening date cannot be later.";
      return false;
    }
    // The statement sets name and kind even when they are unchanged, and SQLite fires an UPDATE OF
    // trigger for each column named in SET. The book's triggers therefore rewrite the descriptions
    // of this account's transfers and work out the default account again, so nothing here needs to
    // touch account_movements.
    write(
        "UPDATE money_accounts SET name = :n, kind = :k, opening_kes = :o, opening_date = :d, "
        "status = :s WHERE id = :id;");
    savedId = account.id;
    return true;
  });
  // The id is handed out only after RunWrite reports success, because the callback sets savedId
  // before the outcome of the whole write is known.
  if (saved) id = savedId;
  return saved;
}

// Closed accounts are included, so a caller that offers accounts to choose from must look at the
// status.
std::vector<TMoneyAccount> TChamaDB::MoneyAccounts() {
  std::vector<TMoneyAccount> accounts;
  for (auto q = OpenQuery("SELECT * FROM money_accounts ORDER BY id;"); !q.Eof(); q.Next())
    accounts.push_back(ReadAccount(q));
  return accounts;
}

bool TChamaDB::MapPaymentMode(const std::string& paymentMode, int64_t accountId,
                              std::string& msg) {
  msg.clear();
  // The mode is stored trimmed and in upper case because the book looks it up by
  // UPPER(TRIM(r.payment_mode)): " Cheque " is kept as "CHEQUE" and matches receipts written
  // either way.
  const std::string mode = UpperAscii(Trim(paymentMode));
  if (mode.empty()) {
    msg = "Please enter the payment mode.";
    return false;
  }
  return tandaro::ledger::RunWrite(conn_, msg, [&] {
    auto a = conn_.Prepare("SELECT name, status FROM money_accounts WHERE id = :id;");
    a.Bind(":id", accountId).Open();
    if (a.Eof()) {
      msg = "Please choose one of the group's accounts.";
      return false;
    }
    if (a.Text("status") != "ACTIVE") {
      msg = "The account \"" + a.Text("name") + "\" is closed.";
      return false;
    }
    // A mode has one account, so mapping it again replaces the old one. The triggers on this table
    // then rebuild the movements of every receipt with that mode, past ones included, so earlier
    // balances of both accounts can change.
    conn_.Prepare(
             "INSERT INTO money_mode_accounts (payment_mode, account_id) VALUES (:m, :a) ON "
             "CONFLICT (payment_mode) DO UPDATE SET account_id = excluded.account_id;")
        .Bind(":m", mode)
        .Bind(":a", accountId)
        .Execute();
    return true;
  });
}

// Lists only modes that have been mapped; receipts of any other mode count in the default account.
std::vector<TModeAccount> TChamaDB::PaymentModeAccounts() {
  std::vector<TModeAccount> modes;
  for (auto q = OpenQuery("SELECT * FROM money_mode_accounts ORDER BY payment_mode;"); !q.Eof();
       q.Next())
    modes.push_back({q.Text("payment_mode"), q.Int("account_id")});
  return modes;
}

// Ordered by id, so the starting categories keep the order of their arrays.
std::vector<std::string> TChamaDB::MoneyCategories(const std::string& direction) {
  std::vector<std::string> names;
  auto q = conn_.Prepare("SELECT name FROM money_categories WHERE direction = :d ORDER BY id;");
  q.Bind(":d", direction);
  for (OpenRead(q); !q.Eof(); q.Next()) names.push_back(q.Text("name"));
  return names;
}

bool TChamaDB::AddMoneyCategory(const std::string& direction, const std::string& typed,
                                std::string& msg) {
  msg.clear();
  const std::string name = Trim(typed);
  if (!IsDirection(direction)) {
    msg = "A category is for an EXPENSE or an INCOME.";
    return false;
  }
  if (name.empty()) {
    msg = "Please enter the category's name.";
    return false;
  }
  return tandaro::ledger::RunWrite(conn_, msg, [&] {
    // The name needs to be new only within its direction: "Other" is a starting category of both
    // expenses and income.
    auto same = conn_.Prepare("SELECT 1 FROM money_categories WHERE direction = :d AND name = :n;");
    same.Bind(":d", direction).Bind(":n", name).Open();
    if (!same.Eof()) {
      msg = "The category \"" + name + "\" exists already.";
      return false;
    }
    conn_.Prepare("INSERT INTO money_categories (direction, name) VALUES (:d, :n);")
        .Bind(":d", direction)
        .Bind(":n", name)
        .Execute();
    return true;
  });
}

// Every account gets an entry, even one without movements, thanks to the LEFT JOIN in kBalances.
// The totals are read separately from money_entries, so receipts, loans and payouts are not part
// of them.
std::vector<TAccountBalance> TChamaDB::AccountBalances(const std::string& asOf,
                                                       TMoneyTotals& totals) {
  std::vector<TAccountBalance> balances;
  {
    auto q = conn_.Prepare(kBalances);
    q.Bind(":asof", asOf);
    for (OpenRead(q); !q.Eof(); q.Next()) {
      TAccountBalance b;
      b.account = ReadAccount(q);
      b.reconciled_on = q.Text("reconciled_on");
      // An account opened after the day held nothing yet.
      if (b.account.opening_date <= asOf) {
        b.money_in_kes = RoundToCents(q.Float("money_in"));
        b.money_out_kes = RoundToCents(q.Float("money_out"));
        // Worked from the rounded sums, so the balance agrees with the amounts shown beside it:
        // 1000 opening, 250.50 in and 100.25 out give 1150.25.
        b.balance_kes = RoundToCents(b.account.opening_kes + b.money_in_kes - b.money_out_kes);
      }
      balances.push_back(b);
    }
  }
  // Transfers match neither CASE and give NULL, which SUM skips, so moving money between accounts
  // is neither income nor expense. COALESCE turns the NULL sum of no matching entries into 0.
  // Unlike the balances, these sums have no lower date limit.
  auto t = conn_.Prepare(
      "SELECT COALESCE(SUM(CASE WHEN kind = 'INCOME' THEN amount_kes END), 0) AS income, "
      "COALESCE(SUM(CASE WHEN kind = 'EXPENSE' THEN amount_kes END), 0) AS expenses FROM "
      "money_entries WHERE entry_date <= :asof;");
  t.Bind(":asof", asOf);
  OpenRead(t);
  totals.income_kes = RoundToCents(t.Float("income"));
  totals.expenses_kes = RoundToCents(t.Float("expenses"));
  return balances;
}
