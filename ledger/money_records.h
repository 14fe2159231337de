// The group's own money beside the members' payments: the places it is kept (accounts), the
// money it spends and earns otherwise (expenses and other income) and the moves between its
// accounts (transfers). These are the records TChamaDB reads and writes for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the group keeps money. `kind` is one of kAccountKinds; `status` "ACTIVE" or "CLOSED".
// The opening balance is what the account held at the start of its opening date.
struct TMoneyAccount {
  int64_t id = 0;
  std::string name;
  std::string kind;
  double opening_kes = 0;
  std::string opening_date;  // yyyy-mm-dd
  std::string status = "ACTIVE";
};

inline constexpr const char* kAccountKinds[] = {"cash", "bank", "mobile_money", "petty_cash",
                                                "other"};

// An account's figures on a day: its opening balance (once opened), the money that came in
// (receipts whose payment mode maps to it, other income, transfers in) and went out (expenses,
// transfers out, loans issued, welfare payouts and merry-go-round turns paid) from its opening
// date to that day, and the balance they leave.
struct TAccountBalance {
  TMoneyAccount account;
  double money_in_kes = 0;
  double money_out_kes = 0;
  double balance_kes = 0;
  std::string reconciled_on;  // the latest statement date by then the books agreed with; ""
};

// The group's expenses and other income up to a day; transfers count in neither.
struct TMoneyTotals {
  double income_kes = 0;
  double expenses_kes = 0;
};

// A statement's balance set against the ledger's on its date. The difference is statement less
// ledger; the account is reconciled on that date when it is 0. `since` is the day after the
// account's last earlier reconciled date (its opening date when it has none): the entries from
// then to the date are the ones to look through for a difference.
struct TReconciliation {
  int64_t account_id = 0;
  std::string date;
  double statement_kes = 0;
  double ledger_kes = 0;
  double difference_kes = 0;
  bool reconciled = false;
  std::string since;
};

// The entry kinds of the money_entries table.
inline constexpr const char* kExpenseKind = "EXPENSE";
inline constexpr const char* kIncomeKind = "INCOME";
inline constexpr const char* kTransferKind = "TRANSFER";

// One expense, income or transfer as the treasurer types it. `entryDate` "" means today;
// `toAccountId` and `category` belong to transfers and to expenses and income respectively.
struct TMoneyEntryInput {
  std::string kind;
  std::string entryDate;
  int64_t accountId = 0;
  int64_t toAccountId = 0;
  std::string category;
  double amountKes = 0;
  std::string party;  // payee of an expense, source of an income
  std::string refCode;
  std::string notes;
  std::string who;
};

// The account a loan, a welfare payout or a merry-go-round turn is paid from, as the treasurer
// chose it: an account's id; else a payment mode, whose account it is; else neither, and it is
// paid from the default cash account.
struct TPaidFrom {
  int64_t accountId = 0;
  std::string paymentMode;
};

// The cash book of one account between two days ("" for its opening date and for no end).
struct TCashBookFilter {
  int64_t accountId = 0;
  std::string fromDate;
  std::string toDate;
};

// One category's income or expenses in each month of a year (index 0 is January) and in all.
struct TCategoryByMonth {
  std::string category;
  double months_kes[12] = {};
  double total_kes = 0;
};

// The group's other income and its expenses over a year, by category and month: every
// category on the lists in their order, then the month totals of each side. Member
// contributions, loans and their interest are not in it; transfers are neither side.
struct TIncomeExpenditure {
  int year = 0;
  std::vector<TCategoryByMonth> income;
  std::vector<TCategoryByMonth> expenses;
  TCategoryByMonth income_total;    // category "Total income"
  TCategoryByMonth expense_total;   // category "Total expenditure"
};

// A payment mode and the account its receipts count in.
struct TModeAccount {
  std::string payment_mode;
  int64_t account_id = 0;
};
