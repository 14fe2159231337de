// Loans, welfare payouts and merry-go-round turns leave an account: the one named, the one the
// payment mode maps to, or the cash box (a turn's pot passes through it, in and out); a bad
// account is refused and nothing is stored.
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

class PayoutAccountTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    borrower_ = AddMember("CHM001", "Wanjiku Kamau", 20000);
    others_[0] = AddMember("CHM002", "Otieno Odhiambo", 20000);
    others_[1] = AddMember("CHM003", "Akinyi Njeri", 20000);
    bank_ = NewAccount("Equity Bank", "bank", 50000, "2026-03-01");
    mpesa_ = NewAccount("Paybill 522522", "mobile_money", 30000, "2026-03-01");
    std::string msg;
    EXPECT_TRUE(db().MapPaymentMode("M-Pesa Paybill", mpesa_, msg)) << msg;
  }
  int64_t NewAccount(const std::string& name, const std::string& kind, double opening,
                     const std::string& date, const std::string& status = "ACTIVE") {
    TMoneyAccount a{0, name, kind, opening, date, status};
    int64_t id = 0;
    std::string msg;
    EXPECT_TRUE(db().SaveAccount(a, id, msg)) << msg;
    return id;
  }
  bool Loan(double principal, const TPaidFrom& from, std::string& msg, int64_t member = 0) {
    TLoanRecord loan;
    return db().IssueLoan(member ? member : borrower_, principal, 1, 3, 0, 0, "", loan, msg, "",
                          from);
  }
  bool Payout(double amount, const TPaidFrom& from, std::string& msg, int64_t* id = nullptr) {
    int64_t newId = 0;
    const bool ok = db().AddMeetingEntry("", borrower_, "", "Welfare Payout", amount, "", "",
                                         newId, msg, "", from);
    if (id) *id = newId;
    return ok;
  }
  bool Turn(double pot, const std::string& status, const TPaidFrom& from, std::string& msg,
            int64_t member = 0) {
    int64_t id = 0;
    return db().SaveMgrTurn(0, "Cycle 2026", 0, "2026-03-14", member ? member : borrower_, "",
                            pot, status, "", id, msg, from);
  }
  // Cash box, bank and M-Pesa balances on the test's day, or the money out of each.
  std::vector<double> Balances(double TAccountBalance::*figure = &TAccountBalance::balance_kes) {
    TMoneyTotals totals;
    std::vector<double> figures;
    for (const TAccountBalance& b : db().AccountBalances("2026-03-15", totals))
      figures.push_back(b.*figure);
    return figures;
  }
  int64_t borrower_ = 0, others_[2] = {}, bank_ = 0, mpesa_ = 0;
};

TEST_F(PayoutAccountTest, EachPayoutLeavesTheAccountItNamesOrTheModesOrTheCashBox) {
  std::string msg;
  TChamaReceiptRecord r;
  ASSERT_TRUE(db().PostReceipt(borrower_, "Cash", "", 9000, 0, 0, 0, "", r, msg)) << msg;
  ASSERT_TRUE(Loan(12000, {bank_, ""}, msg)) << msg;
  ASSERT_TRUE(Loan(4000, {0, "m-pesa paybill"}, msg, others_[0])) << msg;
  ASSERT_TRUE(Loan(1500, {}, msg, others_[1])) << msg;
  ASSERT_TRUE(Payout(2500.50, {bank_, "Cash"}, msg)) << msg;  // the account wins over the mode
  ASSERT_TRUE(Payout(700, {0, "Cheque"}, msg)) << msg;        // an unmapped mode: the cash box
  ASSERT_TRUE(Turn(8000, "Paid Out", {0, "M-Pesa Paybill"}, msg)) << msg;
  ASSERT_TRUE(Turn(6000, "Scheduled", {bank_, ""}, msg, others_[0])) << msg;  // not paid: nothing moves
  // Cash box: 9,000 in; 1,500 + 700 out. Bank: 50,000 - 12,000 - 2,500.50.
  // M-Pesa: 30,000 - 4,000; the turn's pot of 8,000 came in and went out.
  EXPECT_EQ(Balances(), (std::vector<double>{6800, 35499.50, 26000}));
  EXPECT_EQ(Balances(&TAccountBalance::money_out_kes), (std::vector<double>{2200, 14500.50, 12000}));
  EXPECT_EQ(Count("loans WHERE account_id IS NULL"), 1);
}

TEST_F(PayoutAccountTest, UndoingAPayoutPutsItsAccountBack) {
  std::string msg;
  int64_t payout = 0, turn = 0;
  ASSERT_TRUE(Payout(2000, {bank_, ""}, msg, &payout)) << msg;
  TLoanRecord loan;
  ASSERT_TRUE(db().IssueLoan(borrower_, 5000, 1, 3, 0, 0, "", loan, msg, "", {mpesa_, ""}))
      << msg;
  ASSERT_TRUE(db().SaveMgrTurn(0, "Cycle 2026", 0, "2026-03-14", borrower_, "", 3000,
                               "Scheduled", "", turn, msg))
      << msg;
  // Marked paid later, from the bank.
  ASSERT_TRUE(db().SaveMgrTurn(turn, "", 0, "", 0, "", 0, "Paid Out", "", turn, msg,
                               {bank_, ""}))
      << msg;
  EXPECT_EQ(Balances(), (std::vector<double>{0, 48000, 25000}));
  EXPECT_EQ(Balances(&TAccountBalance::money_out_kes), (std::vector<double>{0, 5000, 5000}));
  int64_t reversal = 0;
  ASSERT_TRUE(db().ReverseMeetingEntry(payout, "wrong member", "", reversal, msg)) << msg;
  ASSERT_TRUE(db().CancelLoan(loan.loan_no, "typed twice", "", loan, msg)) << msg;
  EXPECT_EQ(Balances(), (std::vector<double>{0, 50000, 30000}));
}

TEST_F(PayoutAccountTest, ABadAccountIsRefusedAndNothingIsStored) {
  const int64_t closed = NewAccount("Old till", "mobile_money", 0, "2026-03-01", "CLOSED");
  const int64_t later = NewAccount("New bank", "bank", 0, "2026-03-15");
  std::string msg;
  const int64_t tillId = NewAccount("Till", "mobile_money", 0, "2026-03-01");
  ASSERT_TRUE(db().MapPaymentMode("Till", tillId, msg)) << msg;
  TMoneyAccount till{tillId, "Till", "mobile_money", 0, "2026-03-01", "CLOSED"};
  int64_t ignored = 0;
  ASSERT_TRUE(db().SaveAccount(till, ignored, msg)) << msg;  // closed after it was mapped
  struct Case {
    TPaidFrom from;
    std::string message;
  };
  const Case cases[] = {
      {{99, ""}, "Please choose one of the group's accounts."},
      {{-1, ""}, "Please choose one of the group's accounts."},
      {{closed, ""}, "The account \"Old till\" is closed."},
      {{0, "till"}, "The account \"Till\" is closed."},
  };
  const std::string before = Dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    msg.clear();
    EXPECT_FALSE(Loan(1000, c.from, msg));
    EXPECT_EQ(msg, c.message);
    msg.clear();
    EXPECT_FALSE(Payout(1000, c.from, msg));
    EXPECT_EQ(msg, c.message);
    msg.clear();
    EXPECT_FALSE(Turn(1000, "Paid Out", c.from, msg));
    EXPECT_EQ(msg, c.message);
  }
  // The turn is paid out the day before the account was opened.
  EXPECT_FALSE(Turn(1000, "Paid Out", {later, ""}, msg));
  EXPECT_EQ(msg, "The date 2026-03-14 is before the account \"New bank\" was opened on 2026-03-15.");
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace tandaro::test
