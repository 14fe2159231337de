// Reconciling an account: the balance a bank or M-Pesa statement shows on a day, set against the
// ledger's balance on the same day, and kept with the date the books last agreed.
#include <cmath>

#include "ledger/amount_limit.h"
#include "ledger/input_rules.h"
#include "ledger/made_by.h"
#include "ledger/money_tolerance.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

// Sets a statement's balance against the ledger's for one account and day, and stores the
// comparison whether or not the two agree. The amount and the date are checked first; the account,
// its opening date and the earlier agreement are looked up inside the RunWrite callback that also
// inserts the row. A refusal leaves its reason in msg, and result stays blank unless the write
// succeeds.
bool TChamaDB::ReconcileAccount(int64_t accountId, const std::string& typedDate,
                                double statementKes, const std::string& who,
                                TReconciliation& result, std::string& msg) {
  result = TReconciliation{};
  msg.clear();
  // A statement may show an overdrawn account: any sign, in whole cents.
  if (!tandaro::ledger::WithinAmountLimit(std::abs(statementKes))) {
    msg = "Please enter the balance the statement shows.";
    return false;
  }
  if (!tandaro::ledger::HasWholeCents(statementKes)) {
    msg = tandaro::ledger::CentsRefusal("Statement balance (KES)");
    return false;
  }
  std::string date;
  if (!tandaro::ledger::ReadPaymentDate(typedDate, "", date, msg)) return false;
  TReconciliation found;
  const bool recorded = tandaro::ledger::RunWrite(conn_, msg, [&] {
    TMoneyTotals ignored;
    const TAccountBalance* account = nullptr;
    const std::vector<TAccountBalance> balances = AccountBalances(date, ignored);
    for (const TAccountBalance& b : balances)
      if (b.account.id == accountId) account = &b;
    if (!account) {
      msg = "Please choose one of the group's accounts.";
      return false;
    }
    if (date < account->account.opening_date) {
      msg = "The date " + date + " is before the account \"" + account->account.name +
            "\" was opened on " + account->account.opening_date + ".";
      return false;
    }
    found.account_id = accountId;
    found.date = date;
    found.statement_kes = statementKes;
    found.ledger_kes = account->balance_kes;
    // Rounded before the test against 0, since binary fractions can leave a tiny remainder between
    // equal sums of cents. A statement of 1500.00 against a ledger of 1499.50 gives 0.50: above 0
    // means the statement shows more.
    found.difference_kes = tandaro::ledger::RoundToCents(statementKes - account->balance_kes);
    found.reconciled = found.difference_kes == 0;
    {
      // The day after the last agreed statement before this one: agreement on 2024-01-31 gives
      // 2024-02-01. With no such statement MAX is NULL and the opening date is used, so the query
      // yields a row either way.
      auto last = conn_.Prepare(
          "SELECT COALESCE(date(MAX(statement_date), '+1 day'), :opened) AS since FROM "
          "money_reconciliations WHERE account_id = :id AND agreed = 1 AND statement_date < "
          ":d;");
      last.Bind(":opened", account->account.opening_date)
          .Bind(":id", accountId)
          .Bind(":d", date)
          .Open();
      found.since = last.Text("since");
    }
    conn_.Prepare(
             "INSERT INTO money_reconciliations (account_id, statement_date, statement_kes, "
             "ledger_kes, agreed, made_by, made_at) VALUES (:id, :d, :st, :lg, :ok, :by, :at);")
        .Bind(":id", accountId)
        .Bind(":d", date)
        .Bind(":st", statementKes)
        .Bind(":lg", found.ledger_kes)
        .Bind(":ok", found.reconciled ? 1 : 0)
        .Bind(":by", tandaro::ledger::MadeBy(who))
        .Bind(":at", tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"))
        .Execute();
    return true;
  });
  if (recorded) result = found;
  return recorded;
}
