// Endpoints of the group's own money: its accounts with their balances, the account each
// payment mode's receipts land in, the categories, recording and reversing expenses, other
// income and transfers, and reconciling an account with its statement. Amounts are shown only
// to a caller who may see the group's totals.
#include <cmath>

#include "api/endpoint_support.h"
#include "api/row_fields.h"
#include "api/uapi.h"
#include "base/text_util.h"
#include "ledger/input_rules.h"
#include "ledger/udb.h"
#include "platform/clock.h"

using namespace tandaro::api;

namespace {

// Turns requests about the group's money into calls on db_ and writes the results as JSON. The
// handlers that change something share one path: RequireObject yields the body or the handler
// stops, the members are read into an input, and a false return from db_ sends its message back
// through Refuse. Expenses, income and transfers all run through RecordMoneyEntry and differ only
// in the kind passed to it. Whether a caller sees account balances, group totals and entry amounts
// follows from request.may.
void WriteTextArray(TJsonWriter& out, const std::vector<std::string>& items) {
  out.BeginArray();
  for (const std::string& item : items) out.String(item);
  out.EndArray();
}

// The opening date, status and last reconciled day go to every caller; only the figures depend on
// the amounts flag.
void WriteAccount(TJsonWriter& out, const TAccountBalance& b, bool amounts) {
  const TMoneyAccount& a = b.account;
  out.BeginObject()
      .Member("id", a.id)
      .Member("name", a.name)
      .Member("kind", a.kind)
      .Member("openingDate", a.opening_date)
      .Member("status", a.status)
      .Member("reconciledOn", b.reconciled_on);
  // The four figures are left out rather than written as 0, so the page can tell a hidden balance
  // from an empty account.
  if (amounts) {
    out.Member("openingKES", a.opening_kes)
        .Member("moneyInKES", b.money_in_kes)
        .Member("moneyOutKES", b.money_out_kes)
        .Member("balanceKES", b.balance_kes);
  }
  out.EndObject();
}

}  // namespace

void TChamaApiThread::HandleAccounts(const THttpRequest& request, THttpResponse& response) {
  std::string asOf = tandaro::clock::NowText("%Y-%m-%d");
  // Trim only decides whether a date was sent at all: a blank asOf keeps today's date, while any
  // other text must pass ReadCalendarDate, which puts the day into asOf.
  if (const std::string typed = request.QueryValue("asOf"); !tandaro::text::Trim(typed).empty()) {
    if (!tandaro::ledger::ReadCalendarDate(typed, asOf))
      return Refuse("Please enter dates as YYYY-MM-DD.", response);
  }
  TMoneyTotals totals;
  // One call gives both the balances and the group totals, for the same day. The totals are always
  // worked out here and held back further down when the caller may not see them.
  const std::vector<TAccountBalance> balances = db_.AccountBalances(asOf, totals);
  const bool amounts = request.may.totals;
  TJsonWriter out;
  out.BeginObject().Member("ok", true).Member("asOf", asOf);
  out.Key("accounts").BeginArray();
  for (const TAccountBalance& b : balances) WriteAccount(out, b, amounts);
  out.EndArray();
  out.Key("paymentModes").BeginArray();
  for (const TModeAccount& m : db_.PaymentModeAccounts())
    out.BeginObject()
        .Member("paymentMode", m.payment_mode)
        .Member("accountId", m.account_id)
        .EndObject();
  out.EndArray();
  out.Key("expenseCategories");
  WriteTextArray(out, db_.MoneyCategories(kExpenseKind));
  out.Key("incomeCategories");
  WriteTextArray(out, db_.MoneyCategories(kIncomeKind));
  if (amounts) {
    out.Key("totals")
        .BeginObject()
        .Member("incomeKES", totals.income_kes)
        .Member("expensesKES", totals.expenses_kes)
        .EndObject();
  }
  out.EndObject();
  SendJson(out.Take(), 200, response);
}

// Creates an account when id is 0 and changes a stored one otherwise. Either way the whole account
// goes to SaveAccount, which makes the decision to accept it.
void TChamaApiThread::HandleAccount(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  // A change starts from the account as stored: only the members sent change.
  TMoneyAccount account;
  account.id = IntMember(*body, "id");
  if (account.id != 0) {
    bool found = false;
    // The copy also replaces account.id, but with the same value, so the comparison stays correct
    // for the rest of the loop.
    for (const TMoneyAccount& stored : db_.MoneyAccounts()) {
      if (stored.id == account.id) {
        account = stored;
        found = true;
      }
    }
    if (!found) return Refuse("Account not found.", response);
  }
  // The third argument is the value kept when the member was not sent. A body of
  // {"id":3,"name":"Bank"} renames account 3 and leaves its kind, opening amount, opening date and
  // status as stored.
  account.name = TextMember(*body, "name", account.name);
  account.kind = TextMember(*body, "kind", account.kind);
  account.opening_kes = NumberMember(*body, "openingKES", account.opening_kes);
  account.opening_date = TextMember(*body, "openingDate", account.opening_date);
  account.status = TextMember(*body, "status", account.status);
  int64_t id = 0;
  std::string msg;
  // The answer carries the id SaveAccount fills in, not account.id, which is still 0 for a new
  // account.
  if (!db_.SaveAccount(account, id, msg)) return Refuse(msg, response);
  SendOkWithId("id", id, response);
}

void TChamaApiThread::HandleAccountMap(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  std::string msg;
  // Read once because it serves twice: as the account to map to, and as the id in the answer.
  const int64_t accountId = IntMember(*body, "accountId");
  if (!db_.MapPaymentMode(TextMember(*body, "paymentMode"), accountId, msg))
    return Refuse(msg, response);
  SendOkWithId("accountId", accountId, response);
}

void TChamaApiThread::HandleMoneyCategory(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  std::string msg;
  // The direction is normalised before the ledger sees it, so " expense " arrives as "EXPENSE".
  // The name is passed on as typed.
  const std::string direction =
      tandaro::text::UpperAscii(tandaro::text::Trim(TextMember(*body, "direction")));
  if (!db_.AddMoneyCategory(direction, TextMember(*body, "name"), msg))
    return Refuse(msg, response);
  TJsonWriter out;
  out.BeginObject().Member("ok", true).EndObject();
  SendJson(out.Take(), 200, response);
}

// The kind comes from the calling handler and not from the body, so a "kind" member sent by the
// page has no effect on what is recorded.
void TChamaApiThread::RecordMoneyEntry(const char* kind, const THttpRequest& request,
                                       THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  TMoneyEntryInput in;
  in.kind = kind;
  in.entryDate = TextMember(*body, "date");
  in.accountId = IntMember(*body, "accountId");
  // The destination account and the category are read for all three kinds without a check here.
  // The ledger's RecordMoneyEntry receives them as sent, and its refusal is what the caller sees.
  in.toAccountId = IntMember(*body, "toAccountId");
  in.category = TextMember(*body, "category");
  in.amountKes = NumberMember(*body, "amountKES");
  in.party = TextMember(*body, "party");
  in.refCode = TextMember(*body, "refCode");
  in.notes = TextMember(*body, "notes");
  // The name is taken from the request's staff and not from the body, so an entry can't be
  // recorded under a name typed into the form.
  in.who = request.staffName;
  int64_t id = 0;
  std::string msg;
  if (!db_.RecordMoneyEntry(in, id, msg)) return Refuse(msg, response);
  SendOkWithId("id", id, response);
}

void TChamaApiThread::HandleExpense(const THttpRequest& request, THttpResponse& response) {
  RecordMoneyEntry(kExpenseKind, request, response);
}

void TChamaApiThread::HandleIncome(const THttpRequest& request, THttpResponse& response) {
  RecordMoneyEntry(kIncomeKind, request, response);
}

void TChamaApiThread::HandleTransfer(const THttpRequest& request, THttpResponse& response) {
  RecordMoneyEntry(kTransferKind, request, response);
}

// The answer's id is the one ReverseMoneyEntry puts in newId, not the id of the entry that was
// sent for reversal.
void TChamaApiThread::HandleMoneyReverse(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  int64_t newId = 0;
  std::string msg;
  if (!db_.ReverseMoneyEntry(IntMember(*body, "id"), TextMember(*body, "kind"),
                             TextMember(*body, "reason"), request.staffName, newId, msg))
    return Refuse(msg, response);
  SendOkWithId("id", newId, response);
}

void TChamaApiThread::HandleReconcile(const THttpRequest& request, THttpResponse& response) {
  auto body = RequireObject(request, response);
  if (!body) return;
  // A missing balance is not a statement showing nothing: it would mark an account agreed.
  const double statementKes = NumberMember(*body, "statementKES", std::nan(""));
  // NaN serves as the "not sent" mark because 0 is a valid statement balance: {"statementKES":0}
  // goes on to the ledger, and a body without the member stops here.
  if (std::isnan(statementKes)) return Refuse("Enter the balance the statement shows.", response);
  TReconciliation r;
  std::string msg;
  if (!db_.ReconcileAccount(IntMember(*body, "accountId"), TextMember(*body, "date"),
                            statementKes, request.staffName, r, msg))
    return Refuse(msg, response);
  TJsonWriter out;
  out.BeginObject()
      .Member("ok", true)
      .Member("accountId", r.account_id)
      .Member("date", r.date)
      .Member("statementKES", r.statement_kes)
      .Member("ledgerKES", r.ledger_kes)
      .Member("differenceKES", r.difference_kes)
      .Member("reconciled", r.reconciled)
      .Member("since", r.since);
  // The entries to look through for a difference: those since the books last agreed.
  TMoneyEntryFilter filter;
  // The filter is built from the result r and not from the body, so the entries listed match the
  // account and dates the reconciliation reports.
  filter.accountId = r.account_id;
  filter.fromDate = r.since;
  filter.toDate = r.date;
  int64_t total = 0;
  out.Key("entries").BeginArray();
  // All the entries in the range are asked for, not one page, as the treasurer needs the full list
  // to find a difference. The call also fills total, which the answer does not use.
  for (TRowCursor rows = db_.ListMoneyEntries(filter, {0, TChamaDB::kAllRows}, total);
       !rows.Eof(); rows.Next())
    WriteMoneyEntryRow(out, rows, request.may);
  out.EndArray().EndObject();
  SendJson(out.Take(), 200, response);
}
