// Internal to the ledger store: the SQL pieces through which every reader of receipts, loans and
// meeting entries sees their corrections. Each reader joins the corrections table by the
// record's number (or, for a meeting entry, its id as text) and adds these columns:
//
//   receipts  r: code_shown (the payment code, also after a reversal released it),
//                reversed_by, reversed_reason (the reversal that undid it), reversal_of and
//                reversal_reason (the receipt a reversal undid, and why)
//   loans     l: cancel_reason (empty for a loan in force)
//   meeting   f: reversed_by, reversed_reason, reversal_of, paid_by (the receipt that paid
//                an unpaid fine, while that receipt stands)
//
// A ledger without corrections reads exactly as before: every added column is '' then.
#pragma once

#define RECEIPT_CORRECTION_COLUMNS                                                         \
  ", COALESCE(r.ref_code, rv.released_code, '') AS code_shown, COALESCE(rv.correcting_ref, " \
  "'') AS reversed_by, COALESCE(rv.reason, '') AS reversed_reason, "                         \
  "COALESCE(ro.original_ref, '') AS reversal_of, COALESCE(ro.reason, '') AS reversal_reason"
#define RECEIPT_CORRECTION_JOINS                                                            \
  " LEFT JOIN corrections rv ON rv.kind = 'RECEIPT' AND rv.original_ref = r.receipt_no"     \
  " LEFT JOIN corrections ro ON ro.kind = 'RECEIPT' AND ro.correcting_ref = r.receipt_no"

#define LOAN_CORRECTION_COLUMNS ", COALESCE(lc.reason, '') AS cancel_reason"
#define LOAN_CORRECTION_JOINS \
  " LEFT JOIN corrections lc ON lc.kind = 'LOAN' AND lc.original_ref = l.loan_no"

// The receipt that paid the fine whose id is the SQL expression `entryId` and was not reversed
// since, or NULL.
#define FINE_PAID_BY(entryId)                                                                \
  "(SELECT p.receipt_no FROM fine_payments p WHERE p.entry_id = " entryId " AND NOT EXISTS"   \
  " (SELECT 1 FROM corrections pc WHERE pc.kind = 'RECEIPT' AND pc.original_ref ="            \
  " p.receipt_no) ORDER BY p.id DESC LIMIT 1)"

#define MEETING_CORRECTION_COLUMNS                                                          \
  ", COALESCE(mv.correcting_ref, '') AS reversed_by, COALESCE(mv.reason, '') AS "            \
  "reversed_reason, COALESCE(mo.original_ref, '') AS reversal_of, COALESCE("                 \
  FINE_PAID_BY("f.id") ", '') AS paid_by"
#define MEETING_CORRECTION_JOINS                                                             \
  " LEFT JOIN corrections mv ON mv.kind = 'MEETING' AND mv.original_ref = CAST(f.id AS TEXT)" \
  " LEFT JOIN corrections mo ON mo.kind = 'MEETING' AND mo.correcting_ref = CAST(f.id AS TEXT)"
