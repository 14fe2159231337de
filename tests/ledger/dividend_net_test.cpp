// The share-out pool with and without the group's other income and expenses taken into it.
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

class DividendNetTest : public LedgerTest {
 protected:
  void Entry(const char* kind, double amount, const char* category) {
    std::string msg;
    EXPECT_NE(MoneyEntry(kind, 1, amount, category, "", "", 0, &msg), 0) << msg;
  }
};

TEST_F(DividendNetTest, ThePoolTakesTheNetOfCostsOnlyWhereTheGroupTurnsItOn) {
  struct Case {
    double income, expenses, setting, gross, distributable;
  };
  // Fines of 1,000 and the default 10% reserve in every row.
  const Case cases[] = {
      {500, 200, 0, 1000, 900},   // off: the pool is unchanged
      {500, 200, 1, 1300, 1170},  // on: 1,000 + 500 - 200
      {0, 2500, 1, -1500, 0},     // costs above the pool leave nothing to share
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gross);
    db_ = std::make_unique<TChamaDB>(dir_.File("case" + std::to_string(++file) + ".sqlite3"));
    const int64_t a = AddMember("CHM001", "Wanjiku Kamau", 20000);
    AddMember("CHM002", "Otieno Odhiambo", 10000);
    int64_t entry = 0;
    std::string msg;
    ASSERT_TRUE(db().AddMeetingEntry("", a, "", "Late Arrival Fine", 1000, "Paid", "", entry, msg))
        << msg;
    if (c.income > 0) Entry(kIncomeKind, c.income, "Bank interest");
    Entry(kExpenseKind, c.expenses, "Venue and refreshments");
    TChamaSettings s;
    db().LoadSettings(s);
    EXPECT_EQ(s.dividend_net_of_costs, 0);  // off on a new ledger
    s.dividend_net_of_costs = c.setting;
    ASSERT_TRUE(db().SaveSettings(s, msg)) << msg;

    TChamaSummary summary, shareOut;
    db().GetSummary(summary);
    db().GetShareOutTotals(shareOut);
    EXPECT_DOUBLE_EQ(summary.dividendPoolGrossKES, c.gross);
    EXPECT_DOUBLE_EQ(summary.dividendDistributableKES, c.distributable);
    EXPECT_DOUBLE_EQ(shareOut.dividendDistributableKES, c.distributable);
    TMemberAmounts payouts;
    db().AllocateDividends(shareOut, payouts);
    EXPECT_DOUBLE_EQ(payouts.Get(a), c.distributable * 2 / 3);  // 20,000 of 30,000 shares
  }
}

}  // namespace
}  // namespace tandaro::test
