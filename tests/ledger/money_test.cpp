// The group's accounts, expenses, other income and transfers: balances against hand-worked
// figures, reversals, the reference lock shared with receipts, the refusals, and the stored book
// of movements kept equal to what the records say moved.
#include <functional>

#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

constexpr int64_t kCashBox = 1;  // the account every ledger starts with

// Each test starts with one member and three accounts: the cash box with id 1, Equity Bank with id
// 2 holding KES 10,000, and the paybill with id 3 holding nothing. Balances come back in that
// order, so {0, 10500, 0} reads cash box, bank, paybill. The cash box opens on 2026-03-15, the
// tests' today, and the other two on 2026-03-01, which leaves room for backdated entries. The
// member's opening shares of 20,000 are no movement of money and show in no balance.
class MoneyTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    member_ = AddMember("CHM001", "Wanjiku Kamau", 20000);
    bank_ = Account("Equity Bank", "bank", 10000, "2026-03-01");
    mpesa_ = Account("Paybill 522522", "mobile_money", 0, "2026-03-01");
  }
  // Saves a new account by leaving the id at its default, and returns the id the ledger gave it.
  // The check is an EXPECT because an ASSERT cannot stand in a function that returns a value.
  int64_t Account(const std::string& name, const std::string& kind, double opening,
                  const std::string& date) {
    TMoneyAccount a;
    a.name = name;
    a.kind = kind;
    a.opening_kes = opening;
    a.opening_date = date;
    int64_t id = 0;
    std::string msg;
    EXPECT_TRUE(db().SaveAccount(a, id, msg)) << msg;
    return id;
  }
  // Reduces the id from MoneyEntry to a yes or no, 0 being a refusal. An empty date stands for
  // today, 2026-03-15, and the last account is given for transfers, as the one that receives the
  // money.
  bool Entry(const char* kind, int64_t account, double amount, const std::string& category,
             const std::string& date = "", const std::string& ref = "", int64_t to = 0,
             std::string* msg = nullptr) {
    return MoneyEntry(kind, account, amount, category, date, ref, to, msg) != 0;
  }
  // Posts a receipt whose only amount is for shares. A failed ASSERT here ends this helper but not
  // the test that called it, so the caller carries on and its own checks fail too.
  void Receipt(const std::string& mode, const std::string& code, double shares) {
    TChamaReceiptRecord r;
    std::string msg;
    ASSERT_TRUE(db().PostReceipt(member_, mode, code, shares, 0, 0, 0, "", r, msg)) << msg;
  }
  // Each account's balance on the day, in account order, and the day's totals.
  std::vector<double> Balances(const std::string& asOf, TMoneyTotals* totals = nullptr) {
    // AccountBalances needs a totals object to fill even when the caller does not want one. Both
    // arms of the conditional below are objects of the same type, so the caller's own object is
    // passed by reference and receives the figures.
    TMoneyTotals ignored;
    std::vector<double> figures;
    for (const TAccountBalance& b : db().AccountBalances(asOf, totals ? *totals : ignored))
      figures.push_back(b.balance_kes);
    return figures;
  }
  int64_t member_ = 0, bank_ = 0, mpesa_ = 0;
};

TEST_F(MoneyTest, BalancesPerAccountMatchHandWorkedFigures) {
  std::string msg;
  // The mode is given with stray spaces and in small letters on purpose: the receipt posted below
  // as "M-Pesa Paybill" must still find this mapping and put its 2,000 in the paybill account.
  ASSERT_TRUE(db().MapPaymentMode(" m-pesa paybill ", mpesa_, msg)) << msg;
  ASSERT_TRUE(db().MapPaymentMode("Bank Deposit", bank_, msg)) << msg;
  Receipt("Cash", "", 2500);
  Receipt("M-Pesa Paybill", "QK1", 2000);
  Receipt("Bank Deposit", "EQ77", 700.25);
  Receipt("Cheque", "CHQ9", 300);  // no account for this mode: the cash box
  ASSERT_TRUE(Entry(kExpenseKind, kCashBox, 850.50, "Venue and refreshments"));
  // Two things are tried at once. The category is written in small letters and must still be
  // recognised, and the date lies before the 2026-03-11 cut-off used at the end, so this charge is
  // the one entry that counts on both days.
  ASSERT_TRUE(Entry(kExpenseKind, bank_, 35.75, "bank and m-pesa charges", "2026-03-10"));
  ASSERT_TRUE(Entry(kIncomeKind, bank_, 120.10, "Bank interest", "2026-03-12"));
  // A transfer carries no category. The money leaves the first account named and arrives in the
  // last, which is why the 1,000 appears once as money out and once as money in below.
  ASSERT_TRUE(Entry(kTransferKind, kCashBox, 1000, "", "", "", bank_));

  // EXPECT_EQ compares doubles bit for bit, with no tolerance. Each figure must therefore be the
  // very double that the decimal literal gives, which plain adding up of fractions such as 120.10
  // and 35.75 does not guarantee.
  TMoneyTotals totals;
  const auto accounts = db().AccountBalances("2026-03-15", totals);
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(accounts[0].account.name, "Cash box");
  EXPECT_EQ(accounts[0].account.kind, "cash");
  // Cash box: 2,500 + 300 in; 850.50 + 1,000 out.
  EXPECT_EQ(accounts[0].money_in_kes, 2800);
  EXPECT_EQ(accounts[0].money_out_kes, 1850.50);
  EXPECT_EQ(accounts[0].balance_kes, 949.50);
  // Bank: 10,000 opening; 700.25 + 120.10 + 1,000 in; 35.75 out.
  EXPECT_EQ(accounts[1].money_in_kes, 1820.35);
  EXPECT_EQ(accounts[1].money_out_kes, 35.75);
  // 10,000 + 1,820.35 - 35.75 = 11,784.60. The opening balance is part of the balance but not of
  // the money in.
  EXPECT_EQ(accounts[1].balance_kes, 11784.60);
  EXPECT_EQ(accounts[2].balance_kes, 2000);
  // The income total holds the interest alone: members' receipts and the opening balance are not
  // income. The expenses are 850.50 + 35.75 = 886.25, and the 1,000 transfer is in neither total.
  EXPECT_EQ(totals.income_kes, 120.10);
  EXPECT_EQ(totals.expenses_kes, 886.25);

  // Earlier in the month: the cash box was not open yet, and the bank had paid its charges.
  EXPECT_EQ(Balances("2026-03-11", &totals), (std::vector<double>{0, 9964.25, 0}));
  // The interest of 120.10 is dated 2026-03-12, one day after the cut-off, so it must not be
  // counted yet.
  EXPECT_EQ(totals.income_kes, 0);
  EXPECT_EQ(totals.expenses_kes, 35.75);
}

// Money moved between two of the group's own accounts is neither earned nor spent. The bank goes
// from 10,500 to 10,500 - 2,500.40 = 7,999.60 and the paybill gains the same 2,500.40, so the
// accounts together still hold 10,500. An income entry comes first so that one of the totals
// compared is not zero.
TEST_F(MoneyTest, ATransferMovesBothBalancesAndNoTotal) {
  ASSERT_TRUE(Entry(kIncomeKind, bank_, 500, "Investment income"));
  TMoneyTotals before, after;
  EXPECT_EQ(Balances("2026-03-15", &before), (std::vector<double>{0, 10500, 0}));
  std::string msg;
  ASSERT_TRUE(Entry(kTransferKind, bank_, 2500.40, "", "", "", mpesa_, &msg)) << msg;
  EXPECT_EQ(Balances("2026-03-15", &after), (std::vector<double>{0, 7999.60, 2500.40}));
  EXPECT_EQ(after.income_kes, before.income_kes);
  EXPECT_EQ(after.expenses_kes, before.expenses_kes);
}

TEST_F(MoneyTest, AReversalReturnsEveryFigureExactly) {
  Receipt("Cash", "", 1000.10);
  TMoneyTotals before;
  const std::vector<double> balances = Balances("2026-03-15", &before);
  // The amounts 333.33, 0.10 and 0.20 have no exact binary form. If a reversal left even a
  // rounding remainder behind, the exact comparison of balances below would show it.
  ASSERT_TRUE(Entry(kExpenseKind, kCashBox, 333.33, "Stationery and printing", "", "qx1"));
  ASSERT_TRUE(Entry(kIncomeKind, mpesa_, 0.10, "Other", "2026-03-02"));
  ASSERT_TRUE(Entry(kTransferKind, bank_, 0.20, "", "", "", kCashBox));
  std::string msg;
  int64_t id = 0;
  // The three entries have ids 1 to 3 in the order they were made, so their reversals become
  // entries 4 to 6. The kinds are spelled in different cases because the ledger must accept them
  // all.
  for (const auto& [entry, kind] :
       {std::pair{1, "expense"}, std::pair{2, "INCOME"}, std::pair{3, "Transfer"}})
    ASSERT_TRUE(db().ReverseMoneyEntry(entry, kind, " typed twice ", "Mary", id, msg)) << msg;
  TMoneyTotals after;
  EXPECT_EQ(Balances("2026-03-15", &after), balances);
  EXPECT_EQ(after.income_kes, before.income_kes);
  EXPECT_EQ(after.expenses_kes, before.expenses_kes);
  // The reference is free again; the reversal keeps who made it and why.
  EXPECT_TRUE(Entry(kExpenseKind, kCashBox, 333.33, "Stationery and printing", "", "QX1"));
  // Entry 4 is the reversal of entry 1. A reversal is a row of its own with the amount negated,
  // and the entry it undoes is kept. The spaces around the reason are gone from the note.
  auto q = db().OpenQuery("SELECT * FROM money_entries WHERE id = 4;");
  EXPECT_EQ(q.Float("amount_kes"), -333.33);
  EXPECT_EQ(q.Text("notes"), "Reversal of entry 1: typed twice");
  EXPECT_EQ(q.Text("made_by"), "Mary");
}

// Entry 1 is an expense, entry 2 its reversal and entry 3 an income entry that is still in force.
// The cases below depend on these three ids.
TEST_F(MoneyTest, ReversalRefusalsChangeNothing) {
  ASSERT_TRUE(Entry(kExpenseKind, kCashBox, 50, "Transport"));
  int64_t id = 0;
  std::string msg;
  ASSERT_TRUE(db().ReverseMoneyEntry(1, "EXPENSE", "wrong amount", "", id, msg)) << msg;
  ASSERT_TRUE(Entry(kIncomeKind, kCashBox, 50, "Other"));
  const std::string before = Dump();
  struct Case {
    int64_t entry;
    const char* kind;
    const char* reason;
    std::string msg;
  };
  // The entry number alone is not enough: entry 3 exists, but as income, so asking for it as an
  // expense finds nothing. A reason made only of spaces counts as missing. An entry can be
  // reversed once, and a reversal cannot be undone, so a mistaken reversal is corrected with a new
  // entry.
  const Case cases[] = {
      {3, "INCOME", "  ", "Please enter the reason for this correction."},
      {99, "EXPENSE", "x", "Entry not found."},
      {3, "EXPENSE", "x", "Entry not found."},
      {1, "EXPENSE", "x", "Entry 1 was already reversed by entry 2."},
      {2, "EXPENSE", "x", "Entry 2 is the reversal of entry 1 and cannot itself be reversed."},
  };
  for (const Case& c : cases) {
    // The 7 is a leftover value that a refused call has to clear to 0, so that a caller cannot
    // take an old id for the new reversal.
    id = 7;
    EXPECT_FALSE(db().ReverseMoneyEntry(c.entry, c.kind, c.reason, "", id, msg)) << c.msg;
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Dump(), before) << c.msg;
  }
}

// One reference may stand for one payment in the whole ledger, whatever the account. The receipt's
// mode is not mapped here, so its money sits in the cash box, yet the same reference is refused on
// the paybill account.
TEST_F(MoneyTest, AReferenceIsRecordedOnceAcrossReceiptsAndEntries) {
  Receipt("M-Pesa Paybill", "QK7ABC1", 100);
  ASSERT_TRUE(Entry(kExpenseKind, mpesa_, 30, "Bank and M-Pesa charges", "", "QK7ABC2"));
  const std::string before = Dump();
  std::string msg;
  // The reference is compared after trimming and without regard to case: " qk7abc1 " meets
  // QK7ABC1, and the message shows the stored form and names the record that holds it.
  EXPECT_FALSE(Entry(kExpenseKind, mpesa_, 30, "Other", "", " qk7abc1 ", 0, &msg));
  EXPECT_EQ(msg,
            "DUPLICATE BLOCKED: Reference \"QK7ABC1\" was already recorded on Receipt "
            "CHM-2026-0001!");
  EXPECT_FALSE(Entry(kIncomeKind, mpesa_, 30, "Other", "", "QK7ABC2", 0, &msg));
  EXPECT_EQ(msg, "DUPLICATE BLOCKED: Reference \"QK7ABC2\" was already recorded on Expense 1!");
  TChamaReceiptRecord r;
  // The same lock seen from the other side: a receipt is refused because an expense already holds
  // the reference.
  EXPECT_FALSE(db().PostReceipt(member_, "M-Pesa Paybill", "qk7abc2", 100, 0, 0, 0, "", r, msg));
  EXPECT_EQ(msg, "DUPLICATE BLOCKED: Reference \"QK7ABC2\" was already recorded on Expense 1!");
  EXPECT_EQ(Dump(), before);
}

TEST_F(MoneyTest, BadEntriesAreRefusedAndStoreNothing) {
  const int64_t closed = Account("Old till", "mobile_money", 0, "2026-03-01");
  // The new account was saved last, so it is the last one listed. Saving the record that was read
  // back, with its id, changes the account instead of adding another, and the status is accepted
  // in small letters.
  TMoneyAccount shut = db().MoneyAccounts().back();
  shut.status = "closed";
  int64_t id = 0;
  std::string msg;
  ASSERT_TRUE(db().SaveAccount(shut, id, msg)) << msg;
  const std::string before = Dump();
  const std::string positive = "Please enter an amount greater than KES 0.";
  struct Case {
    const char* kind;
    int64_t account;
    double amount;
    const char* category;
    const char* date;
    int64_t to;
    std::string msg;
  };
  // Each case breaks one rule. Amounts beyond the ledger's limit get the same message as zero and
  // negative ones, and 10.005 is refused, not rounded. "Bank interest" is a real category but
  // belongs to income. A transfer is checked at both ends: a closed or unknown receiving account
  // is refused, and so is 2026-03-14, which suits the bank but comes before the cash box was
  // opened.
  const Case cases[] = {
      {kExpenseKind, bank_, 0, "Other", "", 0, positive},
      {kExpenseKind, bank_, -5, "Other", "", 0, positive},
      {kIncomeKind, bank_, 1e13, "Other", "", 0, positive},
      {kExpenseKind, bank_, 10.005, "Other", "", 0,
       "Amount (KES): At most 2 decimal places (cents)."},
      {kExpenseKind, 99, 10, "Other", "", 0, "Please choose one of the group's accounts."},
      {kIncomeKind, closed, 10, "Other", "", 0, "The account \"Old till\" is closed."},
      {kTransferKind, bank_, 10, "", "", closed, "The account \"Old till\" is closed."},
      {kTransferKind, bank_, 10, "", "", 99, "Please choose one of the group's accounts."},
      {kTransferKind, bank_, 10, "", "", bank_,
       "Please choose two different accounts for a transfer."},
      {kExpenseKind, bank_, 10, "Bank interest", "", 0,
       "Please choose one of the expense categories."},
      {kIncomeKind, bank_, 10, "", "", 0, "Please choose one of the income categories."},
      {kExpenseKind, bank_, 10, "Other", "2026-03-16", 0,
       "The date 2026-03-16 is in the future: a payment can be dated today at the latest."},
      {kExpenseKind, bank_, 10, "Other", "2026-02-28", 0,
       "The date 2026-02-28 is before the account \"Equity Bank\" was opened on 2026-03-01."},
      {kTransferKind, bank_, 10, "", "2026-03-14", kCashBox,
       "The date 2026-03-14 is before the account \"Cash box\" was opened on 2026-03-15."},
      {kExpenseKind, bank_, 10, "Other", "2026-02-30", 0,
       "Please enter the date as yyyy-mm-dd, for example 2026-03-15."},
  };
  // The dump was taken once before the loop, so a trace left by one case would also fail the cases
  // after it.
  for (const Case& c : cases) {
    EXPECT_FALSE(Entry(c.kind, c.account, c.amount, c.category, c.date, "", c.to, &msg)) << c.msg;
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(Dump(), before) << c.msg;
  }
}

TEST_F(MoneyTest, BadAccountsAndMappingsAreRefused) {
  // This expense is here for the last case of the table: with an entry on 2026-03-05, moving the
  // bank's opening to 2026-03-06 would leave money moving in an account not yet open.
  ASSERT_TRUE(Entry(kExpenseKind, bank_, 10, "Other", "2026-03-05"));
  const std::string before = Dump();
  struct Case {
    int64_t id;
    const char* name;
    const char* kind;
    double opening;
    const char* date;
    const char* status;
    std::string msg;
  };
  // Id 0 asks for a new account, 2 is Equity Bank and 99 does not exist. Names are compared
  // without regard to case, so "equity bank" is taken. The last case keeps the bank's own name,
  // which is no clash with itself, and so gets as far as the date check.
  const Case cases[] = {
      {0, "  ", "bank", 0, "", "", "Please enter the account's name."},
      {0, "equity bank", "bank", 0, "", "", "An account named \"equity bank\" exists already."},
      {0, "KCB", "savings", 0, "", "",
       "Please choose the account's kind: cash, bank, mobile_money, petty_cash or other."},
      {0, "KCB", "bank", -1, "", "", "Please enter an opening balance of KES 0 or more."},
      {0, "KCB", "bank", 1.001, "", "", "Opening balance (KES): At most 2 decimal places (cents)."},
      {0, "KCB", "bank", 0, "2026-04-01", "",
       "The date 2026-04-01 is in the future: a payment can be dated today at the latest."},
      {0, "KCB", "bank", 0, "", "gone", "An account is either ACTIVE or CLOSED."},
      {99, "KCB", "bank", 0, "", "", "Account not found."},
      {2, "Equity Bank", "bank", 0, "2026-03-06", "",
       "The account has entries from 2026-03-05: its opening date cannot be later."},
  };
  std::string msg;
  for (const Case& c : cases) {
    TMoneyAccount a;
    a.id = c.id;
    a.name = c.name;
    a.kind = c.kind;
    a.opening_kes = c.opening;
    a.opening_date = c.date;
    a.status = c.status;
    int64_t id = 5;
    EXPECT_FALSE(db().SaveAccount(a, id, msg)) << c.msg;
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(id, 0);
  }
  EXPECT_FALSE(db().MapPaymentMode(" ", bank_, msg));
  EXPECT_EQ(msg, "Please enter the payment mode.");
  EXPECT_FALSE(db().MapPaymentMode("Cash", 99, msg));
  EXPECT_EQ(msg, "Please choose one of the group's accounts.");
  EXPECT_EQ(Dump(), before);
}

TEST_F(MoneyTest, ReconcilingSetsTheStatementAgainstTheBooksSinceTheyLastAgreed) {
  ASSERT_TRUE(Entry(kExpenseKind, bank_, 35.75, "Bank and M-Pesa charges", "2026-03-10"));
  TReconciliation r;
  std::string msg;
  // The charge of 35.75 is dated the day after this statement, so the books still show 10,000 and
  // agree. With no earlier agreement the period starts on the account's opening date.
  ASSERT_TRUE(db().ReconcileAccount(bank_, "2026-03-09", 10000, "", r, msg)) << msg;
  EXPECT_TRUE(r.reconciled);
  EXPECT_EQ(r.difference_kes, 0);
  EXPECT_EQ(r.since, "2026-03-01");
  // The call succeeds although the figures differ; only the reconciled flag tells them apart. The
  // difference is statement less books: 9,960 - 9,964.25 = -4.25, negative when the statement
  // shows less.
  ASSERT_TRUE(db().ReconcileAccount(bank_, "2026-03-12", 9960, "", r, msg)) << msg;
  EXPECT_FALSE(r.reconciled);
  EXPECT_EQ(r.ledger_kes, 9964.25);
  EXPECT_EQ(r.difference_kes, -4.25);
  EXPECT_EQ(r.since, "2026-03-10");  // the day after the books last agreed
  TMoneyTotals totals;
  // The attempt of 2026-03-12 did not agree, so the account still counts as reconciled on
  // 2026-03-09.
  EXPECT_EQ(db().AccountBalances("2026-03-15", totals)[1].reconciled_on, "2026-03-09");
  // An overdrawn statement is a balance like any other.
  ASSERT_TRUE(db().ReconcileAccount(mpesa_, "", -20, "", r, msg)) << msg;
  EXPECT_EQ(r.date, "2026-03-15");
  EXPECT_EQ(r.difference_kes, -20);

  const std::string before = Dump();
  struct Case {
    int64_t account;
    const char* date;
    double statement;
    std::string msg;
  };
  const Case cases[] = {
      {99, "", 10, "Please choose one of the group's accounts."},
      {bank_, "2026-02-28", 10,
       "The date 2026-02-28 is before the account \"Equity Bank\" was opened on 2026-03-01."},
      {bank_, "2026-03-16", 10,
       "The date 2026-03-16 is in the future: a payment can be dated today at the latest."},
      {bank_, "", 1.005, "Statement balance (KES): At most 2 decimal places (cents)."},
      {bank_, "", -1e13, "Please enter the balance the statement shows."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(db().ReconcileAccount(c.account, c.date, c.statement, "", r, msg)) << c.msg;
    EXPECT_EQ(msg, c.msg);
    // One record serves all the calls of this test, so a refused call has to clear it or the
    // caller would read the result of an earlier one.
    EXPECT_EQ(r.account_id, 0);
  }
  EXPECT_EQ(Dump(), before);
}

TEST_F(MoneyTest, TheStoredBookFollowsEveryWriteThatMovesMoney) {
  const int64_t other = AddMember("CHM002", "Peter Otieno", 20000);
  // Changes an account's name and kind, keeping the rest.
  auto change = [&](int64_t id, const std::string& name, const std::string& kind) {
    for (TMoneyAccount a : db().MoneyAccounts()) {
      if (a.id != id) continue;
      a.name = name;
      a.kind = kind;
      std::string msg;
      EXPECT_TRUE(db().SaveAccount(a, id, msg)) << msg;
    }
  };
  std::string msg, loanNo;
  int64_t transfer = 0, id = 0;
  // The steps build on one another and must run in this order: the transfer's id and the loan's
  // number are kept by one step for a later one, and the receipt reversed as CHM-2026-0003 is the
  // cheque, the third one posted. The lambdas share the variables above by reference.
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"receipts of three modes",
       [&] {
         Receipt("Cash", "", 2500);
         Receipt("M-Pesa Paybill", "QK1", 2000);
         Receipt("Cheque", "CHQ9", 300);
       }},
      {"a mode mapped", [&] { EXPECT_TRUE(db().MapPaymentMode("M-Pesa Paybill", bank_, msg)); }},
      {"the mode remapped",
       [&] { EXPECT_TRUE(db().MapPaymentMode(" m-pesa paybill ", mpesa_, msg)) << msg; }},
      {"an expense, income and a transfer",
       [&] {
         MoneyEntry(kExpenseKind, kCashBox, 850.50, "Venue and refreshments");
         MoneyEntry(kIncomeKind, bank_, 120.10, "Bank interest", "2026-03-12");
         transfer = MoneyEntry(kTransferKind, kCashBox, 1000, "", "", "", bank_);
       }},
      {"the transfer reversed",
       [&] {
         EXPECT_TRUE(db().ReverseMoneyEntry(transfer, "transfer", "typed twice", "", id, msg))
             << msg;
       }},
      {"a receipt reversed",
       [&] {
         TChamaReceiptRecord r;
         // The cheque names no mapped mode, so both it and its reversal belong to the default cash
         // account and have to move with it in the last step.
         EXPECT_TRUE(db().ReverseReceipt("CHM-2026-0003", "bounced", "", r, msg)) << msg;
       }},
      {"a loan issued from the bank",
       [&] {
         TLoanRecord loan;
         EXPECT_TRUE(db().IssueLoan(member_, 5000, 1, 3, 0, 0, "", loan, msg, "", {bank_, ""}))
             << msg;
         loanNo = loan.loan_no;
         EXPECT_TRUE(db().IssueLoan(other, 700, 1, 3, 0, 0, "", loan, msg)) << msg;
       }},
      {"the bank's loan cancelled",
       [&] {
         TLoanRecord loan;
         EXPECT_TRUE(db().CancelLoan(loanNo, "wrong member", "", loan, msg)) << msg;
       }},
      {"a welfare payout and a merry-go-round turn paid",
       [&] {
         EXPECT_TRUE(db().AddMeetingEntry("2026-03-15", member_, "", "Welfare Payout", 1500,
                                          "Paid", "", id, msg))
             << msg;
         EXPECT_TRUE(db().SaveMgrTurn(0, "2026 cycle", 1, "2026-03-15", member_, "Wanjiku Kamau",
                                      6000, "Paid Out", "", id, msg, {mpesa_, ""}))
             << msg;
       }},
      {"an account renamed", [&] { change(bank_, "KCB Bank", "bank"); }},
      // The cash box stops being cash: the new cash account becomes the default one.
      {"the default cash account changed",
       [&] {
         // The new cash account is opened before the cash box changes its kind, so the ledger has
         // a cash account at each of the two writes.
         Account("Treasurer's float", "cash", 0, "2026-03-01");
         change(kCashBox, "Cash box", "petty_cash");
       }},
  };
  for (const auto& [what, write] : writes) {
    write();
    // Comparing after each write, and not once at the end, names the write that let the book drift
    // and keeps a later one from hiding it.
    EXPECT_EQ(BookDifferences(db()), "") << "after " << what;
  }
  // The default account now holds what names no account: the cash receipt and the reversed
  // cheque's pair, the loan and the welfare payout.
  auto moved = db().OpenQuery("SELECT COUNT(*) AS cnt FROM account_movements WHERE acct ="
                              " (SELECT id FROM money_accounts WHERE name = 'Treasurer''s float');");
  // One cash receipt, two movements for the cheque, the 700 loan and the 1,500 payout make 5. The
  // venue expense and the transfer named the cash box itself, so they stay with it.
  EXPECT_EQ(moved.Int("cnt"), 5);
}

// A write refused part-way leaves the book as it was, with its records.
TEST_F(MoneyTest, ARefusedWriteLeavesTheBookUnchanged) {
  Receipt("Cash", "", 2500);
  const std::string before = Dump();
  // The failure is set at the insert into the book. RAISE(ABORT) undoes only the statement that
  // failed, so the ledger itself has to roll back whatever the posting wrote before it.
  db().Prepare("CREATE TRIGGER fail_receipts AFTER INSERT ON account_movements WHEN NEW.src = 1"
               " BEGIN SELECT RAISE(ABORT, 'injected'); END;")
      .Execute();
  TChamaReceiptRecord r;
  std::string msg;
  EXPECT_FALSE(db().PostReceipt(member_, "Cash", "", 100, 0, 0, 0, "", r, msg));
  EXPECT_EQ(msg, "injected");
  // The first dump was taken without the trigger, so the trigger has to go before the second is
  // compared with it.
  db().Prepare("DROP TRIGGER fail_receipts;").Execute();
  EXPECT_EQ(Dump(), before);
}

// A file from before the group's accounts were kept gains the cash box on opening, holding the
// receipts already posted, the starting categories and the book of movements built from them.
TEST(MoneyOnAnOlderFile, GainsTheCashBoxWithItsReceipts) {
  TempDir dir;
  const std::string path = dir.File("t.sqlite3");
  tandaro::clock::SetNow(2026, 1, 10, 9, 0, 0);
  {
    TChamaDB db(path);
    int64_t id = 0;
    std::string msg;
    ASSERT_TRUE(db.SaveMember("CHM001", "Wanjiku Kamau", "", "", "", 0, 0, id, msg)) << msg;
    TChamaReceiptRecord r;
    ASSERT_TRUE(db.PostReceipt(id, "M-Pesa Paybill", "QK1", 1250, 0, 0, 0, "", r, msg)) << msg;
    // Taking these tables away gives the file the shape it had before accounts were kept. The
    // inner block then closes the database, so the book is removed and the file reopened with no
    // other connection to it.
    db.Prepare("DROP TABLE money_entries;").Execute();
    db.Prepare("DROP TABLE money_mode_accounts;").Execute();
    db.Prepare("DROP TABLE money_accounts;").Execute();
    db.Prepare("DROP TABLE money_categories;").Execute();
  }
  RemoveAccountMovements(path);
  tandaro::clock::SetNow(2026, 3, 15, 10, 30, 45);
  TChamaDB db(path);
  TMoneyTotals totals;
  const auto accounts = db.AccountBalances("2026-03-15", totals);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].account.name, "Cash box");
  // The clock stands at 2026-03-15 when the file is reopened, so this date has to come from the
  // records in the file and not from the day of opening. Otherwise the receipt would be older than
  // the account that holds it.
  EXPECT_EQ(accounts[0].account.opening_date, "2026-01-10");
  EXPECT_EQ(accounts[0].balance_kes, 1250);
  EXPECT_EQ(BookDifferences(db), "");
  EXPECT_EQ(db.MoneyCategories(kIncomeKind),
            (std::vector<std::string>{"Bank interest", "Investment income", "Other"}));
  tandaro::clock::ResetNow();
}

}  // namespace
}  // namespace tandaro::test
