// Internal to the ledger store: checking the account an entry moves money in or out of, and
// choosing the account a loan, welfare payout or merry-go-round turn is paid from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ledger/money_records.h"
#include "ledger/sqlite.h"

class TChamaDB;

namespace tandaro::ledger {

// Whether money can move in or out of the account on `date`: the account is known, open and
// opened by then. False with the refusal otherwise.
bool AccountOpenOn(TChamaDB& db, int64_t accountId, const std::string& date, std::string& msg);

// The account money paid out on `date` leaves, as `from` names it: its account id when given,
// else the account its payment mode maps to, else none (std::nullopt), which counts in the
// default cash account. A mode no account is mapped to also gives none. False with the
// refusal when the account named is unknown, closed or not yet opened on `date`.
bool ChoosePaidFrom(TChamaDB& db, const TPaidFrom& from, const std::string& date,
                    std::optional<int64_t>& account, std::string& msg);

// The account stored on the row's account_id column: none when it is NULL.
std::optional<int64_t> PaidFromOf(const sql::Statement& row);

// Binds the chosen account to `name`: NULL when none was chosen.
void BindPaidFrom(sql::Statement& q, const char* name, const std::optional<int64_t>& account);

}  // namespace tandaro::ledger
