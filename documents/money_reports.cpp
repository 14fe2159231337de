// The group's money reports on A4 and as CSV: an account's cash book and the year's income and
// expenditure statement.
#include "documents/doc_text.h"
#include "documents/report_bodies.h"
#include "documents/ureceipt.h"
#include "ledger/money_tolerance.h"
#include "ledger/udb.h"
#include "platform/clock.h"

using namespace tandaro::documents;

namespace {

// Calendar order, January at index 0. The head row and the CSV header loop over this array while
// the rows print months_kes by position, so both must keep the same order or amounts land under
// the wrong month.
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* const kHeadCell = "<th style=\"text-align:%s;padding:8px 8px\">%s</th>";
// Slots: the alignment word, extra style, content. The extra style follows the alignment word
// directly, so it must be empty or begin with a semicolon, as kAmountStyle does. Content goes in
// as markup, so callers escape text from the store first.
const char* const kCell =
    "<td style=\"padding:6px 8px;border-bottom:1px solid #e2e8f0;text-align:%s%s\">%s</td>";
const char* const kAmountStyle = ";font-family:monospace;white-space:nowrap";

// An amount cell; blank for nothing, so a sparse table reads at a glance.
void AmountCell(std::string& out, double kes, const char* weight = "") {
  // Half a cent either way counts as nothing: 0.004 and -0.004 give an empty cell, while 0.01 and
  // -0.01 are printed. weight is joined to kAmountStyle, so it too needs its leading semicolon.
  Fill(out, kCell, {"right", std::string(kAmountStyle) + weight,
                    kes > -0.005 && kes < 0.005 ? "" : Money(kes)});
}

// The account the filter names, or false when there is none.
bool FindAccount(TChamaDB& db, int64_t id, TMoneyAccount& account) {
  // A plain search through the accounts. The match is copied into the caller's record; with no
  // match that record keeps what it held, so callers must test the result before using it.
  for (const TMoneyAccount& a : db.MoneyAccounts()) {
    if (a.id == id) {
      account = a;
      return true;
    }
  }
  return false;
}

// The period a cash book covers, as its title says it.
std::string PeriodText(const TCashBookFilter& f, const TMoneyAccount& a) {
  // The later of the filter's start and the opening date wins: a filter from January on an account
  // opened in March is titled from March. The dates are compared as text, which gives the right
  // order for dates written year first with padded months.
  const std::string from = f.fromDate.empty() || f.fromDate < a.opening_date ? a.opening_date
                                                                             : f.fromDate;
  return from + " to " + (f.toDate.empty() ? "date" : f.toDate);
}

// Every row of the account's cash book, handed to `row` after the balance brought forward.
template <typename BroughtFn, typename RowFn>
bool WalkCashBook(TChamaDB& db, const TCashBookFilter& f, BroughtFn brought, RowFn row) {
  // The listing call wants a place for its row count, which this walk does not use; broughtForward
  // is set by the same call.
  int64_t total = 0;
  double broughtForward = 0;
  auto rows = db.ListCashBook(f, {0, TChamaDB::kAllRows}, total, broughtForward);
  // Without a cursor neither callback runs. Otherwise brought runs once, before the first row and
  // even when there are no rows, so an idle period still shows its opening balance.
  if (!rows) return false;
  brought(broughtForward);
  // The same cursor object is handed over for each row and then moved on, so a callback must take
  // its values during the call and not keep the reference.
  for (; !rows->Eof(); rows->Next()) row(*rows);
  return true;
}

// One statement row: the category, its twelve months and its year.
void StatementRow(std::string& out, const TCategoryByMonth& r, const char* weight) {
  // Makes fourteen cells: the category, twelve months and the year. The head row and the section
  // bands in IncomeExpenditureHtml span the same fourteen.
  out += "<tr>";
  Fill(out, kCell, {"left", weight, Esc(r.category)});
  for (double kes : r.months_kes) AmountCell(out, kes, weight);
  AmountCell(out, r.total_kes, weight);
  out += "</tr>";
}

void StatementCsvRow(std::string& csv, const std::string& side, const TCategoryByMonth& r) {
  csv += TReceiptFormatter::CsvText(side) + "," + TReceiptFormatter::CsvText(r.category);
  // Amounts are written in full here, so a month without movement is 0.00 where the HTML cell
  // would be blank.
  for (double kes : r.months_kes) csv += "," + Fixed(kes, 2);
  csv += "," + Fixed(r.total_kes, 2) + "\r\n";
}

// Income less expenditure, month by month and over the year.
TCategoryByMonth Surplus(const TIncomeExpenditure& s) {
  // The months and the year are each taken from their own totals and rounded to cents, which drops
  // the tiny remainders of binary subtraction. Income of 1200.10 against spending of 1500.35 gives
  // -300.25; a deficit stays negative.
  TCategoryByMonth net{"Surplus / (deficit)"};
  for (int m = 0; m < 12; ++m)
    net.months_kes[m] =
        tandaro::ledger::RoundToCents(s.income_total.months_kes[m] - s.expense_total.months_kes[m]);
  net.total_kes = tandaro::ledger::RoundToCents(s.income_total.total_kes - s.expense_total.total_kes);
  return net;
}

}  // namespace

std::string TReceiptFormatter::CashBookHtml(TChamaDB& db, const TCashBookFilter& filter) {
  TMoneyAccount account;
  // An unknown account ends the report here with an empty text, before any markup is made.
  if (!FindAccount(db, filter.accountId, account)) return "";
  TChamaSettings settings;
  db.LoadSettings(settings);
  const std::tm now = tandaro::clock::Now();
  std::string out = kReportPaper;
  out += ReportHeaderHtml(settings, "CBK-" + std::to_string(account.id) + "-" +
                                        CompactDateText(now),
                          "Cash Book: " + account.name + ", " + PeriodText(filter, account));
  std::string head;
  // The first entry names std::pair to fix the element type of the list; the plain braces after it
  // are converted to that type.
  for (const auto& [align, name] : {std::pair{"left", "DATE"}, {"left", "DETAILS"},
                                    {"right", "IN (KES)"}, {"right", "OUT (KES)"},
                                    {"right", "BALANCE (KES)"}})
    Fill(head, kHeadCell, {align, name});
  OpenTable(out, head);
  // in and outTotal add up the listed rows and leave out the balance brought forward; balance
  // holds the latest one seen.
  double balance = 0, in = 0, outTotal = 0;
  WalkCashBook(
      db, filter,
      [&](double broughtForward) {
        // Kept as the closing balance too, so a period without entries carries forward what it
        // brought in.
        balance = broughtForward;
        out += "<tr>";
        Fill(out, kCell, {"left", "", ""});
        Fill(out, kCell, {"left", ";font-weight:700", "Balance brought forward"});
        out += "<td></td><td></td>";
        Fill(out, kCell, {"right", kAmountStyle, Money(balance)});
        out += "</tr>";
      },
      [&](const TRowCursor& row) {
        // The balance is read from the row and not worked out here, so the last row decides the
        // foot. With 200 in, 50 out and a last balance of 650, the foot shows 200, 50 and 650.
        balance = row.Float("balance");
        in += row.Float("money_in");
        outTotal += row.Float("money_out");
        out += "<tr>";
        Fill(out, kCell, {"left", ";white-space:nowrap", Esc(row.Text("entry_date"))});
        Fill(out, kCell, {"left", "", Esc(row.Text("details"))});
        AmountCell(out, row.Float("money_in"));
        AmountCell(out, row.Float("money_out"));
        // Money is used directly because AmountCell would leave a zero balance blank.
        Fill(out, kCell, {"right", kAmountStyle, Money(balance)});
        out += "</tr>";
      });
  std::string foot = "<tr style=\"background:#f1f5f9;font-weight:800\">";
  Fill(foot, kCell, {"left", "", ""});
  Fill(foot, kCell, {"left", "", "Totals and balance carried forward"});
  Fill(foot, kCell, {"right", kAmountStyle, Money(in)});
  Fill(foot, kCell, {"right", kAmountStyle, Money(outTotal)});
  Fill(foot, kCell, {"right", kAmountStyle, Money(balance)});
  foot += "</tr>";
  CloseTable(out, foot);
  out += SignatureBlockHtml(settings, DateText(now));
  out += "</div>";
  return out;
}

std::string TReceiptFormatter::CashBookCsv(TChamaDB& db, const TCashBookFilter& filter) {
  std::string csv = "Date,Details,InKES,OutKES,BalanceKES\r\n";
  const bool known = WalkCashBook(
      db, filter,
      [&](double broughtForward) {
        // The leading comma is the empty date and the commas after the text leave both amounts
        // empty, which puts the balance in the fifth column.
        csv += ",\"Balance brought forward\",,," + Fixed(broughtForward, 2) + "\r\n";
      },
      [&](const TRowCursor& row) {
        csv += CsvText(row.Text("entry_date")) + "," + CsvText(row.Text("details")) + "," +
               Fixed(row.Float("money_in"), 2) + "," + Fixed(row.Float("money_out"), 2) + "," +
               Fixed(row.Float("balance"), 2) + "\r\n";
      });
  // An empty text, not a lone header, tells the caller that the cash book could not be listed. A
  // listed book without entries still has its header and brought forward line.
  return known ? csv : "";
}

std::string TReceiptFormatter::IncomeExpenditureHtml(TChamaDB& db, int year) {
  const TIncomeExpenditure s = db.IncomeExpenditure(year);
  TChamaSettings settings;
  db.LoadSettings(settings);
  const std::tm now = tandaro::clock::Now();
  const std::string y = std::to_string(year);
  std::string out = kReportPaper;
  out += ReportHeaderHtml(settings, "IES-" + y + "-" + CompactDateText(now),
                          "Income and Expenditure Statement for " + y);
  std::string head;
  Fill(head, kHeadCell, {"left", "CATEGORY"});
  for (const char* month : kMonthNames) Fill(head, kHeadCell, {"right", month});
  Fill(head, kHeadCell, {"right", "YEAR"});
  OpenTable(out, head);
  const char* const band =
      "<tr style=\"background:#f1f5f9\"><td colspan=\"14\" style=\"padding:7px 8px;"
      "font-weight:900\">%s</td></tr>";
  Fill(out, band, {"INCOME"});
  for (const TCategoryByMonth& r : s.income) StatementRow(out, r, "");
  StatementRow(out, s.income_total, ";font-weight:800");
  Fill(out, band, {"EXPENDITURE"});
  for (const TCategoryByMonth& r : s.expenses) StatementRow(out, r, "");
  StatementRow(out, s.expense_total, ";font-weight:800");
  std::string foot;
  // The surplus goes through StatementRow like the others, so its cells line up with the columns,
  // but into its own text because CloseTable takes the foot row separately.
  StatementRow(foot, Surplus(s), ";font-weight:900");
  CloseTable(out, foot);
  out += SignatureBlockHtml(settings, DateText(now));
  out += "</div>";
  return out;
}

std::string TReceiptFormatter::IncomeExpenditureCsv(TChamaDB& db, int year) {
  const TIncomeExpenditure s = db.IncomeExpenditure(year);
  std::string csv = "Section,Category";
  for (const char* month : kMonthNames) csv += std::string(",") + month + "KES";
  csv += ",YearKES\r\n";
  for (const TCategoryByMonth& r : s.income) StatementCsvRow(csv, "Income", r);
  // The total follows the rows of its section under the same section name, so anyone summing the
  // column by section has to leave this line out.
  StatementCsvRow(csv, "Income", s.income_total);
  for (const TCategoryByMonth& r : s.expenses) StatementCsvRow(csv, "Expenditure", r);
  StatementCsvRow(csv, "Expenditure", s.expense_total);
  StatementCsvRow(csv, "Net", Surplus(s));
  return csv;
}
