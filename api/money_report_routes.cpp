// Endpoints of the group's money reports: an account's cash book paged like the registers, the
// year's income and expenditure statement, and both as the printable A4 fragment or as CSV.
// Every figure here is an amount, so the routes need the right to see the group's totals.
#include "api/endpoint_support.h"
#include "api/uapi.h"
#include "base/text_util.h"
#include "documents/ureceipt.h"
#include "ledger/input_rules.h"
#include "ledger/udb.h"
#include "platform/clock.h"

using namespace tandaro::api;

namespace {

const char* const kNoAccount = "Please choose one of the group's accounts.";

// The cash book's account and days from the query; false with the refusal when a day is not
// written YYYY-MM-DD or no account is named.
bool ReadCashBookQuery(const THttpRequest& request, TCashBookFilter& filter, std::string& msg) {
  filter.accountId = QueryInt(request.QueryValue("accountId"));
  if (filter.accountId <= 0) {
    msg = kNoAccount;
    return false;
  }
  for (auto [name, date] : {std::pair{"from", &filter.fromDate}, {"to", &filter.toDate}}) {
    const std::string typed = tandaro::text::Trim(request.QueryValue(name));
    if (!typed.empty() && !tandaro::ledger::ReadCalendarDate(typed, *date)) {
      msg = "Please enter dates as YYYY-MM-DD.";
      return false;
    }
  }
  return true;
}

// The statement's year from the query, this year when none is given; false when it is not a
// year of four digits.
bool ReadYear(const THttpRequest& request, int& year) {
  const std::string typed = tandaro::text::Trim(request.QueryValue("year"));
  if (typed.empty()) {
    year = std::stoi(tandaro::clock::NowText("%Y"));
    return true;
  }
  year = static_cast<int>(QueryInt(typed));
  return typed.size() == 4 && year >= 1000;
}

void WriteCategoryRow(TJsonWriter& out, const TCategoryByMonth& r) {
  out.BeginObject().Member("category", r.category).Key("monthsKES").BeginArray();
  for (double kes : r.months_kes) out.Number(kes);
  out.EndArray().Member("totalKES", r.total_kes).EndObject();
}

void WriteCategoryRows(TJsonWriter& out, const char* key,
                       const std::vector<TCategoryByMonth>& rows) {
  out.Key(key).BeginArray();
  for (const TCategoryByMonth& r : rows) WriteCategoryRow(out, r);
  out.EndArray();
}

const char* const kBadYear = "Please enter the year as YYYY.";

}  // namespace

void TChamaApiThread::HandleCashBook(const THttpRequest& request, THttpResponse& response) {
  TCashBookFilter filter;
  std::string msg;
  if (!ReadCashBookQuery(request, filter, msg)) return Refuse(msg, response);
  const TListPage page = ReadListPage(request);
  int64_t total = 0;
  double broughtForward = 0;
  auto rows = db_.ListCashBook(filter, page, total, broughtForward);
  if (!rows) return Refuse(kNoAccount, response);
  TJsonWriter out;
  out.BeginObject()
      .Member("ok", true)
      .Member("accountId", filter.accountId)
      .Member("total", total)
      .Member("offset", page.offset)
      .Member("limit", page.limit)
      .Member("broughtForwardKES", broughtForward);
  out.Key("rows").BeginArray();
  for (; !rows->Eof(); rows->Next()) {
    out.BeginObject()
        .Member("date", rows->Text("entry_date"))
        .Member("kind", rows->Text("kind"))
        .Member("recordId", rows->Int("record_id"))
        .Member("details", rows->Text("details"))
        .Member("moneyInKES", rows->Float("money_in"))
        .Member("moneyOutKES", rows->Float("money_out"))
        .Member("balanceKES", rows->Float("balance"))
        .EndObject();
  }
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}

void TChamaApiThread::HandleIncomeExpenditure(const THttpRequest& request,
                                              THttpResponse& response) {
  int year = 0;
  if (!ReadYear(request, year)) return Refuse(kBadYear, response);
  const TIncomeExpenditure s = db_.IncomeExpenditure(year);
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Member("year", static_cast<int64_t>(year));
  WriteCategoryRows(out, "income", s.income);
  WriteCategoryRows(out, "expenses", s.expenses);
  out.Key("incomeTotal");
  WriteCategoryRow(out, s.income_total);
  out.Key("expenseTotal");
  WriteCategoryRow(out, s.expense_total);
  out.EndObject();
  SendJson(out.Take(), 200, response);
}

// report=cash-book or income-expenditure, format=html (the default) or csv; the cash book's or
// the statement's query beside them. Answers {"ok":true,"html":…} or {"ok":true,"fileName":…,
// "csv":…}.
void TChamaApiThread::HandleMoneyReport(const THttpRequest& request, THttpResponse& response) {
  const std::string report = request.QueryValue("report");
  const std::string format = request.QueryValue("format");
  if (format != "" && format != "html" && format != "csv")
    return Refuse("Please choose the html or csv format.", response);
  const bool csv = format == "csv";
  std::string document, fileName;
  if (report == "cash-book") {
    TCashBookFilter filter;
    std::string msg;
    if (!ReadCashBookQuery(request, filter, msg)) return Refuse(msg, response);
    document = csv ? TReceiptFormatter::CashBookCsv(db_, filter)
                   : TReceiptFormatter::CashBookHtml(db_, filter);
    if (document.empty()) return Refuse(kNoAccount, response);
    fileName = "cash_book_" + std::to_string(filter.accountId) + ".csv";
  } else if (report == "income-expenditure") {
    int year = 0;
    if (!ReadYear(request, year)) return Refuse(kBadYear, response);
    document = csv ? TReceiptFormatter::IncomeExpenditureCsv(db_, year)
                   : TReceiptFormatter::IncomeExpenditureHtml(db_, year);
    fileName = "income_expenditure_" + std::to_string(year) + ".csv";
  } else {
    return Refuse("Please choose the cash-book or income-expenditure report.", response);
  }
  TJsonWriter out;
  out.BeginObject().Member("ok", true);
  if (csv) {
    out.Member("fileName", fileName).Member("csv", document);
  } else {
    out.Member("html", document);
  }
  out.EndObject();
  SendJson(out.Take(), 200, response);
}
