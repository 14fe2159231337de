// Internal to the ledger store: the SQL of every movement of money in or out of the group's
// accounts, one row per movement, read alike by the account balances and the cash book.
//
//   acct     the account the money moved in or out of
//   d        the day it moved, yyyy-mm-dd
//   at       when it was recorded (orders the movements of one day)
//   src      which kind of record it is, 1..8 (orders records stamped alike)
//   rid      the record's id
//   details  what the cash book shows for it
//   in_kes   money in, out_kes money out; a reversal carries the negated amount in the same
//            column as the entry it undoes
//
// Receipts land in the account their payment mode maps to; loans, welfare payouts and paid
// merry-go-round turns leave the account stored on them. Receipts of an unmapped mode and payouts
// stored without an account (all those written before accounts were kept) count in the default
// account, the oldest cash account. A cancelled loan moved no money.
#pragma once

#include "ledger/meeting_entry_rules.h"

#define DEFAULT_MONEY_ACCOUNT "(SELECT MIN(id) FROM money_accounts WHERE kind = 'cash')"

#define ACCOUNT_MOVEMENTS                                                                      \
  "SELECT COALESCE((SELECT ma.account_id FROM money_mode_accounts ma WHERE ma.payment_mode ="  \
  " UPPER(TRIM(r.payment_mode))), " DEFAULT_MONEY_ACCOUNT ") AS acct,"                         \
  " substr(r.created_at, 1, 10) AS d, r.created_at AS at, 1 AS src, r.id AS rid,"              \
  " 'Receipt ' || r.receipt_no || ' (' || r.payment_mode || ')' AS details,"                   \
  " r.total_paid_kes AS in_kes, 0 AS out_kes FROM member_receipts r"                           \
  " UNION ALL SELECT e.account_id, e.entry_date, e.created_at, 2, e.id,"                       \
  " 'Income: ' || e.category || CASE WHEN e.party <> '' THEN ' from ' || e.party ELSE '' END,"  \
  " e.amount_kes, 0 FROM money_entries e WHERE e.kind = 'INCOME'"                              \
  " UNION ALL SELECT e.to_account_id, e.entry_date, e.created_at, 3, e.id,"                    \
  " 'Transfer from ' || (SELECT name FROM money_accounts WHERE id = e.account_id),"            \
  " e.amount_kes, 0 FROM money_entries e WHERE e.kind = 'TRANSFER'"                            \
  " UNION ALL SELECT e.account_id, e.entry_date, e.created_at, 4, e.id,"                       \
  " 'Expense: ' || e.category || CASE WHEN e.party <> '' THEN ' to ' || e.party ELSE '' END,"   \
  " 0, e.amount_kes FROM money_entries e WHERE e.kind = 'EXPENSE'"                             \
  " UNION ALL SELECT e.account_id, e.entry_date, e.created_at, 5, e.id,"                       \
  " 'Transfer to ' || (SELECT name FROM money_accounts WHERE id = e.to_account_id),"           \
  " 0, e.amount_kes FROM money_entries e WHERE e.kind = 'TRANSFER'"                            \
  " UNION ALL SELECT COALESCE(l.account_id, " DEFAULT_MONEY_ACCOUNT "),"                       \
  " substr(l.issued_at, 1, 10), l.issued_at, 6, l.id, 'Loan ' || l.loan_no || ' issued',"       \
  " 0, l.principal_kes FROM loans l WHERE l.status <> 'CANCELLED'"                             \
  " UNION ALL SELECT COALESCE(f.account_id, " DEFAULT_MONEY_ACCOUNT "), f.meeting_date,"       \
  " f.meeting_date, 7, f.id, f.entry_kind || ': ' || f.member_name, 0, f.amount_kes"           \
  " FROM meeting_fines f WHERE " IS_WELFARE_PAYOUT_SQL("f.entry_kind")                        \
  " UNION ALL SELECT COALESCE(t.account_id, " DEFAULT_MONEY_ACCOUNT "), t.payout_date,"        \
  " t.payout_date, 8, t.id, 'Merry-go-round turn ' || t.turn_no || ' of ' || t.cycle_name ||"  \
  " ': ' || t.member_name, 0, t.pot_amount_kes FROM merry_go_round t"                          \
  " WHERE t.status = 'Paid Out'"
