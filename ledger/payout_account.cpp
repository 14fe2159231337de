// The account an entry or a payout moves money in or out of.
#include "ledger/payout_account.h"

#include "base/text_util.h"
#include "ledger/udb.h"

namespace tandaro::ledger {

bool AccountOpenOn(TChamaDB& db, int64_t accountId, const std::string& date, std::string& msg) {
  auto a = db.Prepare("SELECT name, status, opening_date FROM money_accounts WHERE id = :id;");
  a.Bind(":id", accountId).Open();
  // An id that matches no row, such as 0 when no account has it, ends here with a request to
  // choose.
  if (a.Eof()) {
    msg = "Please choose one of the group's accounts.";
    return false;
  }
  const std::string name = a.Text("name");
  if (a.Text("status") != "ACTIVE") {
    msg = "The account \"" + name + "\" is closed.";
    return false;
  }
  // Comparing text follows the calendar only while both dates are written yyyy-mm-dd. The opening
  // day itself is accepted.
  if (date < a.Text("opening_date")) {
    msg = "The date " + date + " is before the account \"" + name + "\" was opened on " +
          a.Text("opening_date") + ".";
    return false;
  }
  return true;
}

bool ChoosePaidFrom(TChamaDB& db, const TPaidFrom& from, const std::string& date,
                    std::optional<int64_t>& account, std::string& msg) {
  // Cleared first, so a refusal or an unmapped mode never leaves the caller an earlier choice.
  account.reset();
  int64_t id = from.accountId;
  // A given id wins, and the payment mode is then not looked at.
  if (id == 0) {
    // " m-pesa " is looked up as "M-PESA", so spacing and letter case do not matter in the input.
    const std::string mode = text::UpperAscii(text::Trim(from.paymentMode));
    if (mode.empty()) return true;
    auto m = db.Prepare("SELECT account_id FROM money_mode_accounts WHERE payment_mode = :m;");
    m.Bind(":m", mode).Open();
    if (m.Eof()) return true;
    id = m.Int("account_id");
  }
  // A mapped account is checked like a chosen one: if it is closed the payout is refused, not
  // moved to the default cash account.
  if (!AccountOpenOn(db, id, date, msg)) return false;
  account = id;
  return true;
}

std::optional<int64_t> PaidFromOf(const sql::Statement& row) {
  if (row.IsNull("account_id")) return std::nullopt;
  return row.Int("account_id");
}

void BindPaidFrom(sql::Statement& q, const char* name, const std::optional<int64_t>& account) {
  if (account) {
    q.Bind(name, *account);
  } else {
    q.BindNull(name);
  }
}

}  // namespace tandaro::ledger
