// The cash book's pages and running balance, and the income and expenditure statement, against
// hand-worked figures.
#include <tuple>

#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

// One bank account opens with 10,000 before the entries begin, and each expected balance counts on
// from there.
class MoneyReportsTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    member_ = AddMember("CHM001", "Wanjiku Kamau", 20000);
    TMoneyAccount a{0, "Equity Bank", "bank", 10000, "2025-12-01", "ACTIVE"};
    std::string msg;
    EXPECT_TRUE(db().SaveAccount(a, bank_, msg)) << msg;
    // Receipts paid by "Bank Deposit" now land in this account, which is how the receipt in the
    // first test reaches its cash book without naming an account.
    EXPECT_TRUE(db().MapPaymentMode("Bank Deposit", bank_, msg)) << msg;
  }
  // MoneyEntry gives back 0 on failure, and its message is then printed with the failed check.
  int64_t Entry(const char* kind, double amount, const std::string& category,
                const std::string& date) {
    std::string msg;
    const int64_t id = MoneyEntry(kind, bank_, amount, category, date, "", 0, &msg);
    EXPECT_NE(id, 0) << msg;
    return id;
  }
  int64_t member_ = 0, bank_ = 0;
};

// The six movements run 10,000 + 500 - 200 - 99.50 - 3,000 + 1,500 + 200 = 8,900.50. The last is
// the reversal, which keeps the kind EXPENSE but stands in the money_in column.
TEST_F(MoneyReportsTest, TheRunningBalanceCarriesAcrossPagesAndDateFilters) {
  Entry(kIncomeKind, 500, "Bank interest", "2026-03-02");
  const int64_t charges = Entry(kExpenseKind, 200, "Bank and M-Pesa charges", "2026-03-05");
  Entry(kExpenseKind, 99.50, "Stationery and printing", "2026-03-08");
  std::string msg;
  TLoanRecord loan;
  ASSERT_TRUE(db().IssueLoan(member_, 3000, 1, 3, 0, 0, "", loan, msg, "", {bank_, ""})) << msg;
  TChamaReceiptRecord r;
  ASSERT_TRUE(db().PostReceipt(member_, "Bank Deposit", "EQ1", 1500, 0, 0, 0, "", r, msg)) << msg;
  int64_t reversal = 0;
  ASSERT_TRUE(db().ReverseMoneyEntry(charges, kExpenseKind, "bank refunded it", "", reversal, msg))
      << msg;

  struct Row {
    std::string date, kind;
    double in, out, balance;
  };
  struct Case {
    std::string from;
    int64_t offset, limit, total;
    // The balance just before the first row of the page, counting rows skipped by the offset as
    // well as those before the from date. From 2026-03-06 with offset 1, the stationery row is
    // skipped but already taken off: 10,300 - 99.50 = 10,200.50.
    double broughtForward;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"", 0, 2, 6, 10000,
       {{"2026-03-02", "INCOME", 500, 0, 10500}, {"2026-03-05", "EXPENSE", 0, 200, 10300}}},
      {"", 2, 2, 6, 10300,
       {{"2026-03-08", "EXPENSE", 0, 99.50, 10200.50}, {"2026-03-15", "LOAN", 0, 3000, 7200.50}}},
      // The last page: the reversal reads as money back in.
      {"", 4, 2, 6, 7200.50,
       {{"2026-03-15", "RECEIPT", 1500, 0, 8700.50}, {"2026-03-15", "EXPENSE", 200, 0, 8900.50}}},
      {"2026-03-06", 1, 2, 4, 10200.50,
       {{"2026-03-15", "LOAN", 0, 3000, 7200.50}, {"2026-03-15", "RECEIPT", 1500, 0, 8700.50}}},
      {"", 6, 2, 6, 8900.50, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + c.from + " offset " + std::to_string(c.offset));
    int64_t total = 0;
    double broughtForward = 0;
    auto rows = db().ListCashBook({bank_, c.from, ""}, {c.offset, c.limit}, total, broughtForward);
    // Has to be fatal, because rows is dereferenced below.
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(total, c.total);
    EXPECT_DOUBLE_EQ(broughtForward, c.broughtForward);
    std::vector<Row> got;
    for (; !rows->Eof(); rows->Next())
      got.push_back({rows->Text("entry_date"), rows->Text("kind"), rows->Float("money_in"),
                     rows->Float("money_out"), rows->Float("balance")});
    // Also fatal: the loop indexes both lists by the same i, so a shorter expected list would be
    // read past its end.
    ASSERT_EQ(got.size(), c.rows.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].date, c.rows[i].date);
      EXPECT_EQ(got[i].kind, c.rows[i].kind);
      EXPECT_DOUBLE_EQ(got[i].in, c.rows[i].in);
      EXPECT_DOUBLE_EQ(got[i].out, c.rows[i].out);
      EXPECT_DOUBLE_EQ(got[i].balance, c.rows[i].balance);
    }
  }
  // The book ends where the account's balance does.
  TMoneyTotals totals;
  EXPECT_DOUBLE_EQ(db().AccountBalances("2026-03-15", totals)[1].balance_kes, 8900.50);
  int64_t total = 0;
  double broughtForward = 0;
  // An account that does not exist gives no result at all, unlike an offset past the end, which
  // gives an empty page with its balance brought forward.
  EXPECT_FALSE(db().ListCashBook({99, "", ""}, {}, total, broughtForward).has_value());
}

// The members' pot of a paid turn comes into its account as it goes out to the member: the
// account's balance is what it was, and a scheduled turn moves nothing.
TEST_F(MoneyReportsTest, APaidTurnPassesThroughItsAccount) {
  Entry(kIncomeKind, 500, "Bank interest", "2026-03-02");
  std::string msg;
  int64_t id = 0;
  ASSERT_TRUE(db().SaveMgrTurn(0, "2026 cycle", 1, "2026-03-15", member_, "Wanjiku Kamau", 6000,
                               "Paid Out", "", id, msg, {bank_, ""}))
      << msg;
  // Differs from the turn above in being only scheduled, and so must add nothing: the book holds
  // three rows, the income and the two sides of the paid turn.
  ASSERT_TRUE(db().SaveMgrTurn(0, "2026 cycle", 2, "2026-03-15", 0, "Guest", 6000, "Scheduled",
                               "", id, msg, {bank_, ""}))
      << msg;
  int64_t total = 0;
  double broughtForward = 0;
  auto rows = db().ListCashBook({bank_, "", ""}, {0, 10}, total, broughtForward);
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(total, 3);
  std::vector<std::tuple<std::string, double, double, double>> got;
  for (; !rows->Eof(); rows->Next())
    got.emplace_back(rows->Text("kind"), rows->Float("money_in"), rows->Float("money_out"),
                     rows->Float("balance"));
  // The pot has to come in before it goes out, so the balance rises to 16,500 and returns to
  // 10,500 and the payout never seems to be drawn from the account's own money.
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, double, double, double>>{
                     {"INCOME", 500, 0, 10500},
                     {"MERRY_GO_ROUND_POT", 6000, 0, 16500},
                     {"MERRY_GO_ROUND", 0, 6000, 10500}}));
  TMoneyTotals totals;
  const TAccountBalance bank = db().AccountBalances("2026-03-15", totals)[1];
  // Both sides of the turn count in the totals: 500 + 6,000 came in and 6,000 went out, which with
  // the opening 10,000 leaves 10,500.
  EXPECT_EQ(bank.money_in_kes, 6500);
  EXPECT_EQ(bank.money_out_kes, 6000);
  EXPECT_EQ(bank.balance_kes, 10500);
}

// Entries are put under the year, month and category of their own date. The one from December 2025
// must stay out of 2026 and show up only when 2025 is asked for.
TEST_F(MoneyReportsTest, TheStatementAddsEachCategoryByMonthAndLeavesTransfersOut) {
  Entry(kExpenseKind, 400, "Venue and refreshments", "2025-12-20");  // the year before
  Entry(kIncomeKind, 1000, "Investment income", "2026-01-31");
  Entry(kIncomeKind, 500, "Bank interest", "2026-03-02");
  Entry(kIncomeKind, 120, "Bank interest", "2026-03-12");
  Entry(kExpenseKind, 850, "Venue and refreshments", "2026-02-07");
  Entry(kExpenseKind, 150, "Venue and refreshments", "2026-03-07");
  Entry(kExpenseKind, 35.75, "Bank and M-Pesa charges", "2026-03-10");
  // Reversed below, so Transport must come to 60 - 60 = 0 and must not leave the 60 standing as an
  // expense.
  const int64_t undone = Entry(kExpenseKind, 60, "Transport", "2026-03-11");
  std::string msg;
  int64_t reversal = 0;
  ASSERT_TRUE(db().ReverseMoneyEntry(undone, kExpenseKind, "typed twice", "", reversal, msg));
  // Moves money between two of the group's own accounts, which is neither earned nor spent. If it
  // were counted, 700 would appear in the totals below.
  TMoneyEntryInput transfer;
  transfer.kind = kTransferKind;
  transfer.accountId = bank_;
  transfer.toAccountId = 1;
  transfer.amountKes = 700;
  int64_t id = 0;
  ASSERT_TRUE(db().RecordMoneyEntry(transfer, id, msg)) << msg;

  const TIncomeExpenditure s = db().IncomeExpenditure(2026);
  // A missing category is reported as a failure and an empty row is returned, so the remaining
  // checks still run.
  auto row = [](const std::vector<TCategoryByMonth>& rows, const std::string& name) {
    for (const auto& r : rows)
      if (r.category == name) return r;
    ADD_FAILURE() << name;
    return TCategoryByMonth{};
  };
  // Keeps January to April, enough here because the 2026 entries lie in the first three months and
  // April shows that nothing spills over.
  auto months = [](const TCategoryByMonth& r) {
    return std::vector<double>(std::begin(r.months_kes), std::begin(r.months_kes) + 4);
  };
  ASSERT_EQ(s.income.size(), 3u);  // every income category, also those with nothing
  ASSERT_EQ(s.expenses.size(), 8u);
  EXPECT_EQ(months(row(s.income, "Bank interest")), (std::vector<double>{0, 0, 620, 0}));
  EXPECT_EQ(months(row(s.income, "Other")), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(months(s.income_total), (std::vector<double>{1000, 0, 620, 0}));
  EXPECT_DOUBLE_EQ(s.income_total.total_kes, 1620);
  EXPECT_EQ(months(row(s.expenses, "Venue and refreshments")),
            (std::vector<double>{0, 850, 150, 0}));
  EXPECT_DOUBLE_EQ(row(s.expenses, "Transport").total_kes, 0);
  // March is 150 + 35.75 = 185.75, with the reversed transport adding nothing, and the year is 850
  // + 185.75 = 1,035.75.
  EXPECT_EQ(months(s.expense_total), (std::vector<double>{0, 850, 185.75, 0}));
  EXPECT_DOUBLE_EQ(s.expense_total.total_kes, 1035.75);
  // Months count from 0, so index 11 is December, where the 400 from 2025-12-20 belongs.
  EXPECT_DOUBLE_EQ(db().IncomeExpenditure(2025).expense_total.months_kes[11], 400);
}

}  // namespace
}  // namespace tandaro::test
