// The group's accounts, expenses, other income and transfers over HTTP: the main flow from
// opening an account to a reversal, the refusals, and what a caller without the right to see
// the group's totals is shown; payouts from a chosen account and the money reports.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/api/api_client.h"
#include "tests/api/staff_team.h"
#include "tests/support/gate_messages.h"

using namespace tandaro::test;
using Names = std::vector<std::string>;

namespace {

// Posts money entries over HTTP and reads them back through the accounts list, the entry list, the
// cash book and the reports. A test works on its own server, so entry ids start at 1 and can be
// checked as plain numbers. The fixtures add a member and a bank account through the API before
// the test body runs. Balances are checked as opening amount plus money in minus money out.
// Account 1 is the cash box, present before the fixtures add anything; the bank account comes
// after it, at index 1 of the accounts array.
constexpr int64_t kCashBox = 1;

class MoneyEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    member_ = AddMember(ts_, "CHM001", "Wanjiku Kamau", 0);
    // The opening 10,000 is the base of the bank balances worked out in the tests, so changing it
    // shifts their expected figures. The opening date matters too: reconciling a day before it is
    // refused.
    const ApiAnswer a = ApiPost(ts_, "/api/account",
                                {{"name", "Equity Bank"}, {"kind", "bank"},
                                 {"openingKES", 10000}, {"openingDate", "2026-01-01"}});
    ASSERT_EQ(a.status, 200) << a.raw;
    bank_ = a.json["id"];
  }
  // The query is appended as it stands, so it must bring its own question mark. The status is
  // checked with EXPECT because ASSERT cannot be used in a function that returns a value; after a
  // failure the test goes on with whatever came back.
  OJson Accounts(const std::string& query = "") {
    const ApiAnswer a = ApiGet(ts_, "/api/accounts" + query);
    EXPECT_EQ(a.status, 200) << a.raw;
    return a.json;
  }
  TestServer ts_;
  int64_t member_ = 0, bank_ = 0;
};

TEST_F(MoneyEndpoints, RecordsMoneyInAndOutAndReversesIt) {
  // The receipt below names a payment mode and no account. This mapping is what brings its 700
  // into the bank account's balance.
  ASSERT_EQ(ApiPost(ts_, "/api/account-map",
                    {{"paymentMode", "Bank Deposit"}, {"accountId", bank_}})
                .status,
            200);
  ASSERT_EQ(ApiPost(ts_, "/api/receipt",
                    {{"memberId", member_}, {"paymentMode", "Bank Deposit"}, {"refCode", "EQ1"},
                     {"sharesKES", 700}})
                .status,
            200);
  const ApiAnswer expense = ApiPost(
      ts_, "/api/expense",
      {{"accountId", bank_}, {"category", "Bank and M-Pesa charges"}, {"amountKES", 35.5},
       {"party", "Equity Bank"}, {"refCode", "chq1"}, {"notes", "ledger fee"}});
  // Expenses, income and transfers share one run of ids: this is 1, the income 2 and the transfer
  // 3, which is why the reversal further down gets 4.
  ASSERT_EQ(expense.raw, "{\"ok\":true,\"id\":1}");
  ASSERT_EQ(ApiPost(ts_, "/api/income",
                    {{"accountId", kCashBox}, {"category", "Bank interest"}, {"amountKES", 120}})
                .status,
            200);
  ASSERT_EQ(ApiPost(ts_, "/api/transfer",
                    {{"accountId", kCashBox}, {"toAccountId", bank_}, {"amountKES", 100}})
                .status,
            200);

  OJson answer = Accounts();
  EXPECT_EQ(Keys(answer), (Names{"ok", "asOf", "accounts", "paymentModes", "expenseCategories",
                                 "incomeCategories", "totals"}));
  // Without an asOf in the query the balances are those of today.
  EXPECT_EQ(answer["asOf"], tandaro::clock::NowText("%Y-%m-%d"));
  const OJson bank = answer["accounts"][1];
  EXPECT_EQ(Keys(bank), (Names{"id", "name", "kind", "openingDate", "status", "reconciledOn",
                               "openingKES", "moneyInKES", "moneyOutKES", "balanceKES"}));
  EXPECT_EQ(bank["balanceKES"], 10764.5);  // 10,000 + 700 + 100 - 35.50
  EXPECT_EQ(answer["accounts"][0]["balanceKES"], 20);  // 120 - 100
  // The totals hold other income and expenses alone. The receipt of 700 and the transfer of 100
  // moved balances but are in neither figure.
  EXPECT_EQ(answer["totals"], (OJson{{"incomeKES", 120}, {"expensesKES", 35.5}}));
  // The mode was sent as "Bank Deposit" and comes back in capitals.
  EXPECT_EQ(answer["paymentModes"],
            OJson::array({{{"paymentMode", "BANK DEPOSIT"}, {"accountId", bank_}}}));
  // Before the bank account opened it held nothing.
  EXPECT_EQ(Accounts("?asOf=2025-12-31")["accounts"][1]["balanceKES"], 0);

  // The kind filter leaves one of the three entries made so far. The reference sent as "chq1" is
  // stored in capitals, like the payment mode.
  ApiAnswer list = ApiGet(ts_, "/api/list/money-entries?kind=expense");
  ASSERT_EQ(list.json["total"], 1);
  const OJson row = list.json["rows"][0];
  EXPECT_EQ(row["accountName"], "Equity Bank");
  EXPECT_EQ(row["category"], "Bank and M-Pesa charges");
  EXPECT_EQ(row["refCode"], "CHQ1");
  EXPECT_EQ(row["madeBy"], "Treasurer");
  EXPECT_EQ(row["amountKES"], 35.5);

  const ApiAnswer reversal = ApiPost(ts_, "/api/money-reverse",
                                     {{"kind", "expense"}, {"id", 1}, {"reason", "bank refunded"}});
  ASSERT_EQ(reversal.raw, "{\"ok\":true,\"id\":4}");
  // Three entries touch the bank account: the expense, the transfer in and the reversal. The
  // income went to the cash box, and the receipt is not in this list. The newest entry comes
  // first, so row 0 is the reversal and row 2 the expense it undoes.
  list = ApiGet(ts_, "/api/list/money-entries?accountId=" + std::to_string(bank_));
  ASSERT_EQ(list.json["total"], 3);
  EXPECT_EQ(list.json["rows"][0]["reversalOf"], "1");
  // A reversal is a further entry with the opposite sign, not a deletion. The original stays
  // listed, and the two rows name each other by id, given as text.
  EXPECT_EQ(list.json["rows"][0]["amountKES"], -35.5);
  EXPECT_EQ(list.json["rows"][2]["reversedBy"], "4");
  EXPECT_EQ(list.json["rows"][2]["reversedReason"], "bank refunded");
  EXPECT_EQ(list.json["rows"][2]["refCode"], "CHQ1");  // shown after its release
  answer = Accounts();
  // 10,764.50 plus the 35.50 handed back. The expense total nets to 0 because the reversal counts
  // as a negative expense.
  EXPECT_EQ(answer["accounts"][1]["balanceKES"], 10800);
  EXPECT_EQ(answer["totals"]["expensesKES"], 0);
}

TEST_F(MoneyEndpoints, BadRequestsAreRefusedAndStoreNothing) {
  // Puts the reference QK1 in use on a receipt. The expense case that sends "qk1" must then be
  // refused, which shows that the check ignores case and reaches from expenses across to receipts.
  ASSERT_EQ(ApiPost(ts_, "/api/receipt",
                    {{"memberId", member_}, {"paymentMode", "M-Pesa Paybill"}, {"refCode", "QK1"},
                     {"sharesKES", 50}})
                .status,
            200);
  struct Case {
    const char* path;
    OJson body;
    std::string error;
  };
  // Each case breaks one rule, with the other fields good enough to reach that check. An amount
  // sent as the text "12" is refused like a negative one, 42 is an id no account has, and a
  // category that differs from an existing one only in case is a duplicate, quoted back as it was
  // typed.
  const std::vector<Case> cases = {
      {"/api/expense", {{"accountId", kCashBox}, {"category", "Other"}, {"amountKES", -1}},
       "Please enter an amount greater than KES 0."},
      {"/api/expense", {{"accountId", kCashBox}, {"category", "Other"}, {"amountKES", "12"}},
       "Please enter an amount greater than KES 0."},
      {"/api/expense",
       {{"accountId", kCashBox}, {"category", "Other"}, {"amountKES", 5}, {"refCode", "qk1"}},
       "DUPLICATE BLOCKED: Reference \"QK1\" was already recorded on Receipt " +
           tandaro::clock::NowText("CHM-%Y-0001") + "!"},
      {"/api/income", {{"accountId", 42}, {"category", "Other"}, {"amountKES", 5}},
       "Please choose one of the group's accounts."},
      {"/api/transfer", {{"accountId", kCashBox}, {"toAccountId", kCashBox}, {"amountKES", 5}},
       "Please choose two different accounts for a transfer."},
      {"/api/money-reverse", {{"kind", "expense"}, {"id", 1}},
       "Please enter the reason for this correction."},
      {"/api/account", {{"name", "Cash box"}, {"kind", "cash"}},
       "An account named \"Cash box\" exists already."},
      {"/api/account", {{"id", 42}, {"status", "CLOSED"}}, "Account not found."},
      {"/api/account-map", {{"paymentMode", "Cash"}, {"accountId", 42}},
       "Please choose one of the group's accounts."},
      {"/api/money-category", {{"direction", "income"}, {"name", "bank INTEREST"}},
       "The category \"bank INTEREST\" exists already."},
  };
  // Taken after the receipt and before the first refusal, so a difference later can come only from
  // a refused request. The dump covers accounts, balances, payment modes, categories and totals in
  // one comparison.
  const std::string before = Accounts().dump();
  for (const Case& c : cases) ExpectRefusal(ApiPost(ts_, c.path, c.body), 400, c.error);
  ExpectRefusal(ApiGet(ts_, "/api/accounts?asOf=15/03/2026x"), 400,
                "Please enter dates as YYYY-MM-DD.");
  EXPECT_EQ(Accounts().dump(), before);
  // The balances alone would miss a stored entry that changed no figure, so the list is checked as
  // well. The receipt does not count here.
  EXPECT_EQ(ApiGet(ts_, "/api/list/money-entries").json["total"], 0);
}

TEST_F(MoneyEndpoints, AGroupAddsItsOwnCategoriesAndClosesAnAccount) {
  ASSERT_EQ(ApiPost(ts_, "/api/money-category",
                    {{"direction", "expense"}, {"name", "Welfare visit"}})
                .status,
            200);
  // A group's own category goes to the end of the list, after those that were there before.
  EXPECT_EQ(Accounts()["expenseCategories"].back(), "Welfare visit");
  // The category is matched without regard to case. The expense has to come before the closing,
  // since a closed account takes no more entries.
  ASSERT_EQ(ApiPost(ts_, "/api/expense",
                    {{"accountId", bank_}, {"category", "welfare visit"}, {"amountKES", 300}})
                .status,
            200);
  // An id in the body makes this a change to an existing account instead of a new one. The account
  // closes although it still holds 9,700, and it stays in the list at the same index.
  ASSERT_EQ(ApiPost(ts_, "/api/account", {{"id", bank_}, {"status", "closed"}}).status, 200);
  const OJson bank = Accounts()["accounts"][1];
  EXPECT_EQ(bank["status"], "CLOSED");
  EXPECT_EQ(bank["openingKES"], 10000);  // only what was sent changed
  EXPECT_EQ(bank["balanceKES"], 9700);
  ExpectRefusal(ApiPost(ts_, "/api/expense",
                        {{"accountId", bank_}, {"category", "Other"}, {"amountKES", 1}}),
                400, "The account \"Equity Bank\" is closed.");
}

TEST_F(MoneyEndpoints, ReconcilingAnswersTheDifferenceAndTheEntriesToCheck) {
  // Dated by hand so that it falls between the two statement dates below: the first statement does
  // not see it, the second does.
  ASSERT_EQ(ApiPost(ts_, "/api/expense",
                    {{"accountId", bank_}, {"category", "Other"}, {"amountKES", 250.5},
                     {"date", "2026-02-10"}})
                .status,
            200);
  // On this date the ledger holds only the opening 10,000, so the statement agrees, there is
  // nothing to check, and the date is remembered as the last agreed one.
  ApiAnswer a = ApiPost(ts_, "/api/reconcile",
                        {{"accountId", bank_}, {"date", "2026-02-01"}, {"statementKES", 10000}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["reconciled"], true);
  EXPECT_EQ(a.json["entries"], OJson::array());
  a = ApiPost(ts_, "/api/reconcile",
              {{"accountId", bank_}, {"date", "2026-02-28"}, {"statementKES", 9700}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "accountId", "date", "statementKES", "ledgerKES",
                                 "differenceKES", "reconciled", "since", "entries"}));
  EXPECT_EQ(a.json["ledgerKES"], 9749.5);
  // The difference is statement minus ledger: 9,700 - 9,749.50 = -49.50. A negative figure means
  // the books hold more than the statement shows.
  EXPECT_EQ(a.json["differenceKES"], -49.5);
  EXPECT_EQ(a.json["reconciled"], false);
  // The search starts on the day after the last agreed date, since what lies before it has been
  // matched already.
  EXPECT_EQ(a.json["since"], "2026-02-02");
  ASSERT_EQ(a.json["entries"].size(), 1u);
  // Entries are offered because they fall in the open period, not because they explain the
  // difference: 250.50 is listed for a gap of 49.50.
  EXPECT_EQ(a.json["entries"][0]["amountKES"], 250.5);
  // The account reads as reconciled on the last date the books agreed, from that date on.
  EXPECT_EQ(Accounts()["accounts"][1]["reconciledOn"], "2026-02-01");
  // Seen from a day before the agreement, the account is not reconciled yet, and the field is an
  // empty text instead of being left out.
  EXPECT_EQ(Accounts("?asOf=2026-01-31")["accounts"][1]["reconciledOn"], "");
  ExpectRefusal(ApiPost(ts_, "/api/reconcile",
                        {{"accountId", bank_}, {"date", "2025-12-31"}, {"statementKES", 1}}),
                400,
                "The date 2025-12-31 is before the account \"Equity Bank\" was opened on "
                "2026-01-01.");
  // A request without the statement's balance marks nothing agreed.
  ExpectRefusal(ApiPost(ts_, "/api/reconcile", {{"accountId", bank_}, {"date", "2026-03-31"}}),
                400, "Enter the balance the statement shows.");
  // Neither the mismatch nor the two refused requests moved the agreed date.
  EXPECT_EQ(Accounts()["accounts"][1]["reconciledOn"], "2026-02-01");
}

// With Staff Access on: a caller without the right to see totals reads the accounts and entries
// without their amounts; money out needs its own flag, which a built-in role stored before the
// flag existed has by its default, and which the owner grants a user like any other flag.
class MoneyAccess : public MoneyEndpoints {
 protected:
  void SetUp() override {
    MoneyEndpoints::SetUp();
    // Recorded before the save below turns Staff Access on. It takes id 1 and gives the restricted
    // views a row to show.
    ASSERT_EQ(ApiPost(ts_, "/api/expense",
                      {{"accountId", bank_}, {"category", "Other"}, {"amountKES", 10}})
                  .status,
              200);
    OJson team = Team();
    OJson clerk = Staff("usr-clerk", "Njeri", "cashier", "5555");
    // With useCustomPermissions set, the clerk's own actions decide, so money out is open to this
    // user although the role is cashier.
    clerk["useCustomPermissions"] = true;
    clerk["actions"] = {{"canCreate", true}, {"canRecordExpenses", true}};
    team.push_back(clerk);
    // The built-in roles as a staff file from before the flag holds them.
    OJson roles = ApiGet(ts_, "/api/orvane/rbac/config").json["roles"];
    // Looping over a null would do nothing, and the roles would then be saved without the flag
    // ever having been removed.
    ASSERT_TRUE(roles.is_array()) << roles;
    // Removing the key is not the same as setting it to false: a missing flag falls back to the
    // role's default, while a stored false would be a decision to respect.
    for (OJson& role : roles) role["actions"].erase("canRecordExpenses");
    ASSERT_EQ(ApiPost(ts_, "/api/orvane/rbac/save",
                      {{"enabled", true}, {"users", team}, {"roles", roles}})
                  .status,
              200);
  }
  // Logs in anew for each call, so a caller can switch users freely. The users passed here need
  // the PIN 5555. If the answer has no token, an empty one is sent and the failure shows in the
  // login check, not as an exception.
  ApiAnswer As(const std::string& user, const std::string& method, const std::string& path,
               const std::string& body = "") {
    const ApiAnswer login =
        ApiPost(ts_, "/api/orvane/rbac/login", {{"username", user}, {"pin", "5555"}});
    EXPECT_EQ(login.status, 200) << login.raw;
    return ToApiAnswer(HttpRequest(method, ts_.Url(path), body, "application/json",
                                   {"X-Tandaro-Session: " + login.json.value("token", "")}));
  }
};

TEST_F(MoneyAccess, AmountsOnlyForTotalsAndMoneyOutByItsFlag) {
  const OJson cashierView = As("Kamau", "GET", "/api/accounts").json;
  // The amount fields are left out altogether, not sent as 0, so a reader cannot mistake a hidden
  // balance for an empty account.
  EXPECT_EQ(Keys(cashierView["accounts"][1]),
            (Names{"id", "name", "kind", "openingDate", "status", "reconciledOn"}));
  EXPECT_FALSE(cashierView.contains("totals"));
  const OJson row = As("Kamau", "GET", "/api/list/money-entries").json["rows"][0];
  EXPECT_FALSE(row.contains("amountKES"));
  EXPECT_EQ(row["category"], "Other");

  const std::string expense =
      OJson{{"accountId", bank_}, {"category", "Transport"}, {"amountKES", 5}}.dump();
  // The body is a good one, which leaves the missing right as the reason for the 403.
  const ApiAnswer cashier = As("Kamau", "POST", "/api/expense", expense);
  EXPECT_EQ(cashier.status, 403);
  EXPECT_EQ(cashier.json["error"], kRestricted);
  // This user may record expenses through the role's default, although the stored role no longer
  // has the flag. Ids 2 and 3 follow the fixture's entry 1, so the refused attempt in between
  // stored nothing.
  EXPECT_EQ(As("Mary", "POST", "/api/expense", expense).raw, "{\"ok\":true,\"id\":2}");
  EXPECT_EQ(As("Njeri", "POST", "/api/expense", expense).raw, "{\"ok\":true,\"id\":3}");
  const OJson rows = ApiGet(ts_, "/api/list/money-entries").json["rows"];
  EXPECT_EQ(rows[0]["madeBy"], "Njeri");
  EXPECT_EQ(rows[1]["madeBy"], "Mary");
}

// Payouts from a chosen account and the money reports: a loan and a welfare payout leave their
// accounts, the cash book pages with its running balance, the income and expenditure statement,
// both printed and as CSV, and the refusals.
class MoneyReportEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    member_ = AddMember(ts_, "CHM001", "Wanjiku Kamau", 20000);
    const ApiAnswer a = ApiPost(ts_, "/api/account",
                                {{"name", "Equity Bank"}, {"kind", "bank"},
                                 {"openingKES", 10000}, {"openingDate", "2026-01-01"}});
    ASSERT_EQ(a.status, 200) << a.raw;
    bank_ = a.json["id"];
    ASSERT_EQ(ApiPost(ts_, "/api/account-map", {{"paymentMode", "Bank Deposit"},
                                                {"accountId", bank_}})
                  .status,
              200);
  }
  // The statement and its file name are tied to the current year, because the test's entries are
  // posted without a date.
  std::string Year() { return tandaro::clock::NowText("%Y"); }
  TestServer ts_;
  int64_t member_ = 0, bank_ = 0;
};

TEST_F(MoneyReportEndpoints, PayoutsLeaveTheirAccountAndTheBooksShowIt) {
  // The loan names its account directly, while the welfare payout below finds the same one through
  // its payment mode, which matches the mapping even in small letters.
  ASSERT_EQ(ApiPost(ts_, "/api/loan", {{"memberId", member_}, {"principalKES", 3000},
                                       {"accountId", bank_}})
                .status,
            200);
  ASSERT_EQ(ApiPost(ts_, "/api/meeting-fine",
                    {{"memberId", member_}, {"entryKind", "Welfare Payout"}, {"amountKES", 500},
                     {"paymentMode", "bank deposit"}})
                .status,
            200);
  ASSERT_EQ(ApiPost(ts_, "/api/money-category", {{"direction", "expense"}, {"name", "=cmd"}})
                .status,
            200);
  ASSERT_EQ(ApiPost(ts_, "/api/expense",
                    {{"accountId", bank_}, {"category", "=cmd"}, {"amountKES", 250.5}})
                .status,
            200);
  ASSERT_EQ(ApiPost(ts_, "/api/income",
                    {{"accountId", bank_}, {"category", "Bank interest"}, {"amountKES", 80}})
                .status,
            200);
  // 10,000 - 3,000 - 500 - 250.50 + 80 = 6,329.50.
  EXPECT_EQ(ApiGet(ts_, "/api/accounts").json["accounts"][1]["balanceKES"], 6329.5);

  const std::string book = "/api/list/cash-book?accountId=" + std::to_string(bank_);
  // The payout is dated by its meeting day alone, so it comes first in the day's rows.
  const ApiAnswer first = ApiGet(ts_, book + "&limit=2");
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.json["total"], 4);
  // For the first page this is the account's opening balance. The cash book runs from oldest to
  // newest, unlike the entry list, because each row's balance builds on the one before: 10,000 -
  // 500 = 9,500, then - 3,000 = 6,500.
  EXPECT_EQ(first.json["broughtForwardKES"], 10000);
  ASSERT_EQ(first.json["rows"].size(), 2u);
  const OJson payout = first.json["rows"][0];
  EXPECT_EQ(payout["kind"], "WELFARE_PAYOUT");
  EXPECT_EQ(payout["moneyOutKES"], 500);
  EXPECT_EQ(payout["balanceKES"], 9500);
  EXPECT_EQ(first.json["rows"][1]["kind"], "LOAN");
  EXPECT_EQ(first.json["rows"][1]["balanceKES"], 6500);
  const ApiAnswer second = ApiGet(ts_, book + "&offset=2&limit=2");
  // A later page brings forward the balance after the rows it skipped, so it continues from 6,500
  // and not from the opening balance: - 250.50 + 80 = 6,329.50.
  EXPECT_EQ(second.json["broughtForwardKES"], 6500);
  ASSERT_EQ(second.json["rows"].size(), 2u);
  EXPECT_EQ(second.json["rows"][1]["balanceKES"], 6329.5);

  const ApiAnswer ie = ApiGet(ts_, "/api/income-expenditure?year=" + Year());
  ASSERT_EQ(ie.status, 200) << ie.raw;
  // The month runs from 01 to 12 and the array from 0, so March, "03", reads index 2.
  const int month = std::stoi(tandaro::clock::NowText("%m")) - 1;
  EXPECT_EQ(ie.json["incomeTotal"]["monthsKES"][month], 80);
  // The loan and the welfare payout lowered the bank balance but are not expenditure, so the 3,000
  // and the 500 are missing from this total.
  EXPECT_EQ(ie.json["expenseTotal"]["totalKES"], 250.5);
  EXPECT_EQ(ie.json["expenses"].back()["category"], "=cmd");

  const ApiAnswer printed = ApiGet(ts_, "/api/money-report?report=cash-book&accountId=" +
                                            std::to_string(bank_));
  ASSERT_EQ(printed.status, 200) << printed.raw;
  const std::string html = printed.json["html"];
  EXPECT_NE(html.find("Cash Book: Equity Bank"), std::string::npos);
  // The printed book shows the closing balance with a thousands separator and two decimals, where
  // the JSON has the bare 6329.5.
  EXPECT_NE(html.find("6,329.50"), std::string::npos);
  const ApiAnswer csv =
      ApiGet(ts_, "/api/money-report?report=income-expenditure&format=csv&year=" + Year());
  ASSERT_EQ(csv.status, 200) << csv.raw;
  EXPECT_EQ(csv.json["fileName"], "income_expenditure_" + Year() + ".csv");
  const std::string text = csv.json["csv"];
  // A category typed as a formula is text to a spreadsheet.
  EXPECT_NE(text.find("\"Expenditure\",\"'=cmd\","), std::string::npos) << text;
  // Looks for a cell that starts directly with the equals sign. The escaped cell has an apostrophe
  // in between, so it does not match here.
  EXPECT_EQ(text.find(",\"=cmd\""), std::string::npos);
}

TEST_F(MoneyReportEndpoints, RefusesWhatItCannotRead) {
  struct Case {
    std::string path, error;
  };
  // A valid account id, so that in the case with month 13 the date alone is at fault.
  const std::string bank = std::to_string(bank_);
  // A missing account id gets the same answer as an unknown one. The last case sends no account
  // either, yet the answer is about the format, so the format is checked before the account.
  const Case cases[] = {
      {"/api/list/cash-book", "Please choose one of the group's accounts."},
      {"/api/list/cash-book?accountId=99", "Please choose one of the group's accounts."},
      {"/api/list/cash-book?accountId=" + bank + "&from=2026-13-01",
       "Please enter dates as YYYY-MM-DD."},
      {"/api/income-expenditure?year=26", "Please enter the year as YYYY."},
      {"/api/money-report?report=cash-book&accountId=99",
       "Please choose one of the group's accounts."},
      {"/api/money-report?report=ledger", "Please choose the cash-book or income-expenditure "
                                          "report."},
      {"/api/money-report?report=cash-book&format=pdf", "Please choose the html or csv format."},
  };
  for (const Case& c : cases) ExpectRefusal(ApiGet(ts_, c.path), 400, c.error);
  // A payout from an account that is not there is refused and stores nothing.
  ExpectRefusal(ApiPost(ts_, "/api/loan", {{"memberId", member_}, {"principalKES", 1000},
                                           {"accountId", 99}}),
                400, "Please choose one of the group's accounts.");
  // The fixture makes no loan, so a count above 0 would mean the loan was stored although its
  // payout was refused.
  EXPECT_EQ(ApiGet(ts_, "/api/list/loans").json["total"], 0);
}

}  // namespace
