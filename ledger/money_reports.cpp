// The group's money reports: an account's cash book, paged with its running balance, and the
// year's income and expenditure statement.
#include <algorithm>

#include "ledger/money_tolerance.h"
#include "ledger/udb.h"

using tandaro::ledger::RoundToCents;

namespace {

// The account's movements between :from and :to, in the cash book's order (the stored book's
// index, see account_movements.h).
#define WINDOW " FROM account_movements WHERE acct = :acct AND d BETWEEN :from AND :to"
#define BOOK_ORDER " ORDER BY d, at, src, rid"

const char* const kCashBookCount = "SELECT COUNT(*) AS cnt" WINDOW ";";

// The movements before the window (from the opening date) and those of the window before the
// page: what the balance brought forward adds to the opening balance.
const char* const kBroughtForward =
    "SELECT COALESCE(SUM(in_kes - out_kes), 0) AS moved FROM (SELECT in_kes, out_kes FROM"
    " account_movements WHERE acct = :acct AND d >= :opened AND d < :from UNION ALL SELECT"
    " in_kes, out_kes FROM (SELECT in_kes, out_kes" WINDOW BOOK_ORDER " LIMIT :off));";

// A reversal shows on the other side, so every figure in the book reads positive.
const char* const kCashBookPage =
    "SELECT d AS entry_date, CASE src WHEN 1 THEN 'RECEIPT' WHEN 2 THEN 'INCOME' WHEN 3 THEN"
    " 'TRANSFER_IN' WHEN 4 THEN 'EXPENSE' WHEN 5 THEN 'TRANSFER_OUT' WHEN 6 THEN 'LOAN' WHEN 7"
    " THEN 'WELFARE_PAYOUT' WHEN 8 THEN 'MERRY_GO_ROUND_POT' ELSE 'MERRY_GO_ROUND' END AS kind, rid AS record_id, details,"
    " MAX(in_kes, 0) + MAX(-out_kes, 0) AS money_in, MAX(out_kes, 0) + MAX(-in_kes, 0) AS"
    " money_out, ROUND(:bf + SUM(in_kes - out_kes) OVER (" BOOK_ORDER
    " ROWS UNBOUNDED PRECEDING), 2) AS balance FROM (SELECT *" WINDOW BOOK_ORDER
    " LIMIT :lim OFFSET :off)" BOOK_ORDER ";";
#undef BOOK_ORDER
#undef WINDOW

const char* const kYearByCategory =
    "SELECT kind, category, CAST(substr(entry_date, 6, 2) AS INTEGER) AS month,"
    " SUM(amount_kes) AS amount FROM money_entries WHERE kind IN ('INCOME', 'EXPENSE') AND"
    " entry_date BETWEEN :first AND :last GROUP BY kind, category, month;";

// Adds `amount` to the category's month and to the side's total row.
void AddToMonth(TCategoryByMonth& row, TCategoryByMonth& side, int month, double amount) {
  row.months_kes[month - 1] = RoundToCents(row.months_kes[month - 1] + amount);
  row.total_kes = RoundToCents(row.total_kes + amount);
  side.months_kes[month - 1] = RoundToCents(side.months_kes[month - 1] + amount);
  side.total_kes = RoundToCents(side.total_kes + amount);
}

}  // namespace

std::optional<TRowCursor> TChamaDB::ListCashBook(const TCashBookFilter& f, const TListPage& page,
                                                 int64_t& total, double& broughtForward) {
  total = 0;
  broughtForward = 0;
  std::string opened;
  {
    auto a = conn_.Prepare("SELECT opening_kes, opening_date FROM money_accounts WHERE id = :id;");
    a.Bind(":id", f.accountId);
    OpenRead(a);
    if (a.Eof()) return std::nullopt;
    broughtForward = a.Float("opening_kes");
    opened = a.Text("opening_date");
  }
  const std::string from = std::max(f.fromDate, opened);
  const std::string to = f.toDate.empty() ? "9999-12-31" : f.toDate;
  auto window = [&](tandaro::sql::Statement& q) {
    q.Bind(":acct", f.accountId).Bind(":from", from).Bind(":to", to);
  };
  {
    auto count = conn_.Prepare(kCashBookCount);
    window(count);
    OpenRead(count);
    total = count.Int("cnt");
  }
  {
    auto before = conn_.Prepare(kBroughtForward);
    window(before);
    before.Bind(":opened", opened).Bind(":off", page.offset);
    OpenRead(before);
    broughtForward = RoundToCents(broughtForward + before.Float("moved"));
  }
  auto rows = conn_.Prepare(kCashBookPage);
  window(rows);
  rows.Bind(":bf", broughtForward).Bind(":lim", page.limit).Bind(":off", page.offset);
  return OpenRows(std::move(rows));
}

TIncomeExpenditure TChamaDB::IncomeExpenditure(int year) {
  TIncomeExpenditure statement;
  statement.year = year;
  statement.income_total.category = "Total income";
  statement.expense_total.category = "Total expenditure";
  for (const std::string& name : MoneyCategories(kIncomeKind))
    statement.income.push_back({name});
  for (const std::string& name : MoneyCategories(kExpenseKind))
    statement.expenses.push_back({name});
  const std::string y = std::to_string(year);
  auto q = conn_.Prepare(kYearByCategory);
  q.Bind(":first", y + "-01-01").Bind(":last", y + "-12-31");
  for (OpenRead(q); !q.Eof(); q.Next()) {
    const bool income = q.Text("kind") == kIncomeKind;
    auto& rows = income ? statement.income : statement.expenses;
    const std::string category = q.Text("category");
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const TCategoryByMonth& r) { return r.category == category; });
    if (row == rows.end()) row = rows.insert(rows.end(), TCategoryByMonth{category});
    AddToMonth(*row, income ? statement.income_total : statement.expense_total,
               static_cast<int>(q.Int("month")), q.Float("amount"));
  }
  return statement;
}
