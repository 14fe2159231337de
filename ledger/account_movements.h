// Internal to the ledger store: the book of every movement of money in or out of the group's
// accounts. The table account_movements holds one row per movement, indexed in the cash book's
// order, and is read alike by the account balances and the cash book:
//
//   acct        the account the money moved in or out of
//   d           the day it moved, yyyy-mm-dd
//   at          when it was recorded (orders the movements of one day)
//   src         which kind of movement it is, 1..9 (orders records stamped alike)
//   rid         the record's id
//   details     what the cash book shows for it
//   in_kes      money in, out_kes money out; a reversal carries the negated amount in the same
//               column as the entry it undoes
//   by_default  1 when the record names no account and the money counts in the default account
//
// The rows are derived from the records alone: triggers rewrite a record's rows in the same
// transaction as every write to it, and a file from before the table existed has it built from
// its records on opening. Receipts land in the account their payment mode maps to; loans and
// welfare payouts leave the account stored on them. A paid merry-go-round turn passes through the
// account stored on it: the members' pot comes in and goes out to the member whose turn it is, so
// the balance is as it was. Receipts of an unmapped mode and payouts stored without an account (all those written before accounts were
// kept) count in the default account, the oldest cash account. A cancelled loan moved no money.
#pragma once

#include <string>

namespace tandaro::ledger {

// The SELECT of the movements of the rows of `table` (one of the tables that move money) that
// `row` picks; `row` is SQL over the table's alias in these selects (r member_receipts,
// e money_entries, l loans, f meeting_fines, t merry_go_round). Empty for any other table.
std::string MovementsOfRows(const std::string& table, const std::string& row);

// The SELECT of every movement as the records hold them now: what the stored book equals.
std::string MovementsFromRecords();

}  // namespace tandaro::ledger
