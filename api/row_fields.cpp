// The row field tables and the row writers shared by the state document and the list
// endpoints.
#include "api/row_fields.h"
#include "ledger/udb.h"

namespace tandaro::api {

using tandaro::http::TJsonWriter;

namespace {

// Turns ledger rows into JSON objects, mostly from data instead of code. Each table entry ties a
// JSON key to a column and a kind; WriteRow walks a table in order and WriteField picks the cursor
// read that fits the kind. The tables stay private and most are handed out as spans, while money
// entries go through their own writer, which may drop the amount. Member rows are written by hand
// because they mix columns with computed figures, so ReadMemberFigures has to run before
// WriteMemberRow.
const Field kLoanFieldsTable[] = {
    {"loanNo", "loan_no", Kind::kText},
    {"memberId", "member_id", Kind::kInt},
    {"memberNo", "member_no", Kind::kText},
    {"memberName", "full_name", Kind::kText},
    {"principalKES", "principal_kes", Kind::kAmount},
    {"ratePctPerMonth", "rate_pct_per_month", Kind::kAmount},
    {"monthsTerm", "months_term", Kind::kInt},
    {"interestKES", "interest_kes", Kind::kAmount},
    {"totalRepayableKES", "total_repayable_kes", Kind::kAmount},
    {"amountRepaidKES", "amount_repaid_kes", Kind::kAmount},
    {"balanceDueKES", "balance_due_kes", Kind::kAmount},
    {"guarantor1Name", "g1_nm", Kind::kText},
    {"guarantor2Name", "g2_nm", Kind::kText},
    {"status", "status", Kind::kText},
    {"issuedAt", "issued_at", Kind::kText},
    {"cancelReason", "cancel_reason", Kind::kTextIfSet},
};
// The refCode key reads the column code_shown, so a query feeding this table must supply the code
// under that name. The money entry table does the same, while parked payments read ref_code.
const Field kReceiptFieldsTable[] = {
    {"receiptNo", "receipt_no", Kind::kText},
    {"memberNo", "member_no", Kind::kText},
    {"memberName", "full_name", Kind::kText},
    {"paymentMode", "payment_mode", Kind::kText},
    {"refCode", "code_shown", Kind::kText},
    {"sharesPaidKES", "shares_paid_kes", Kind::kAmount},
    {"welfarePaidKES", "welfare_paid_kes", Kind::kAmount},
    {"loanRepaidKES", "loan_repaid_kes", Kind::kAmount},
    {"finesPaidKES", "fines_paid_kes", Kind::kAmount},
    {"totalPaidKES", "total_paid_kes", Kind::kAmount},
    {"createdAt", "created_at", Kind::kText},
    {"reversalOf", "reversal_of", Kind::kTextIfSet},
    {"reversedBy", "reversed_by", Kind::kTextIfSet},
    {"reversedReason", "reversed_reason", Kind::kTextIfSet},
};
// The state document lists the open payments with the first seven; the full list adds the rest.
constexpr size_t kUnmatchedFieldCount = 7;
// The order matters here: kUnmatchedFields is the first seven entries, id to txTime. A field
// inserted among them would push txTime out of the state document, so new fields belong after
// those seven.
const Field kParkedPaymentFieldsTable[] = {
    {"id", "id", Kind::kInt},
    {"refCode", "ref_code", Kind::kText},
    {"senderPhone", "sender_phone", Kind::kText},
    {"senderName", "sender_name", Kind::kText},
    {"accountHint", "account_hint", Kind::kText},
    {"amountKES", "amount_kes", Kind::kAmount},
    {"txTime", "tx_time", Kind::kText},
    {"status", "status", Kind::kText},
    {"matchedReceiptNo", "matched_receipt_no", Kind::kTextIfSet},
    {"dismissedReason", "dismissed_reason", Kind::kTextIfSet},
    {"dismissedBy", "dismissed_by", Kind::kTextIfSet},
    {"dismissedAt", "dismissed_at", Kind::kTextIfSet},
};
const Field kMemberAdjustmentFieldsTable[] = {
    {"id", "id", Kind::kInt},
    {"memberId", "member_id", Kind::kInt},
    {"memberNo", "member_no", Kind::kText},
    {"memberName", "full_name", Kind::kText},
    {"sharesKES", "shares_kes", Kind::kAmount},
    {"welfareKES", "welfare_kes", Kind::kAmount},
    {"reason", "reason", Kind::kText},
    {"madeBy", "made_by", Kind::kText},
    {"madeAt", "made_at", Kind::kText},
};
// The member's name comes from the column member_name here and in the meeting table, where loans,
// receipts and adjustments read full_name. A query must name its column to match.
const Field kMerryRoundFieldsTable[] = {
    {"id", "id", Kind::kInt},
    {"cycleName", "cycle_name", Kind::kText},
    {"turnNo", "turn_no", Kind::kInt},
    {"payoutDate", "payout_date", Kind::kText},
    {"memberId", "member_id", Kind::kInt},
    {"memberName", "member_name", Kind::kText},
    {"potAmountKES", "pot_amount_kes", Kind::kAmount},
    {"status", "status", Kind::kText},
    {"notes", "notes", Kind::kText},
};
// A plain entry shows the first eight keys. The reversal fields and paidBy appear only on rows
// where their column holds text.
const Field kMeetingFineFieldsTable[] = {
    {"id", "id", Kind::kInt},
    {"meetingDate", "meeting_date", Kind::kText},
    {"memberId", "member_id", Kind::kInt},
    {"memberName", "member_name", Kind::kText},
    {"entryKind", "entry_kind", Kind::kText},
    {"amountKES", "amount_kes", Kind::kAmount},
    {"status", "status", Kind::kText},
    {"notes", "notes", Kind::kText},
    {"reversalOf", "reversal_of", Kind::kTextIfSet},
    {"reversedBy", "reversed_by", Kind::kTextIfSet},
    {"reversedReason", "reversed_reason", Kind::kTextIfSet},
    {"paidBy", "paid_by", Kind::kTextIfSet},
};
// The amount last: a caller without the right to see totals gets the row without it.
const Field kMoneyEntryFieldsTable[] = {
    {"id", "id", Kind::kInt},
    {"kind", "kind", Kind::kText},
    {"date", "entry_date", Kind::kText},
    {"accountId", "account_id", Kind::kInt},
    {"accountName", "account_name", Kind::kText},
    {"toAccountId", "to_account_id", Kind::kInt},
    {"toAccountName", "to_account_name", Kind::kText},
    {"category", "category", Kind::kText},
    {"party", "party", Kind::kText},
    {"refCode", "code_shown", Kind::kText},
    {"notes", "notes", Kind::kText},
    {"madeBy", "made_by", Kind::kText},
    {"createdAt", "created_at", Kind::kText},
    {"reversalOf", "reversal_of", Kind::kTextIfSet},
    {"reversedBy", "reversed_by", Kind::kTextIfSet},
    {"reversedReason", "reversed_reason", Kind::kTextIfSet},
    {"amountKES", "amount_kes", Kind::kAmount},
};

// The cursor is only read, not moved: stepping through the rows is left to the caller.
void WriteField(TJsonWriter& out, const TRowCursor& row, const Field& field) {
  // This kind is settled before any key is written. Once a key is out a value must follow, so an
  // empty text has to be noticed first to leave the member out entirely.
  if (field.kind == Kind::kTextIfSet) {
    const std::string_view text = row.TextView(field.column);
    if (!text.empty()) out.Key(field.key).String(text);
    return;
  }
  out.Key(field.key);
  // A new Kind needs its own case here. The key has already been written, so a kind that falls
  // through would leave it without a value.
  switch (field.kind) {
    case Kind::kText: out.String(row.TextView(field.column)); break;
    case Kind::kAmount: out.Number(row.Float(field.column)); break;
    case Kind::kInt: out.Int(row.Int(field.column)); break;
    case Kind::kTextIfSet: break;  // written above
  }
}

}  // namespace

// The spans only point at the tables and copy nothing, which works because the tables are static
// arrays that last as long as the program.
const std::span<const Field> kLoanFields(kLoanFieldsTable);
const std::span<const Field> kReceiptFields(kReceiptFieldsTable);
const std::span<const Field> kUnmatchedFields =
    std::span<const Field>(kParkedPaymentFieldsTable).first(kUnmatchedFieldCount);
const std::span<const Field> kMerryRoundFields(kMerryRoundFieldsTable);
const std::span<const Field> kMeetingFineFields(kMeetingFineFieldsTable);
const std::span<const Field> kParkedPaymentFields(kParkedPaymentFieldsTable);
const std::span<const Field> kMemberAdjustmentFields(kMemberAdjustmentFieldsTable);

const char* const kNoGuarantorLabel = "Self-Backed";

// Members appear in table order, so reordering a table reorders the JSON.
void WriteRow(TJsonWriter& out, const TRowCursor& row, std::span<const Field> fields) {
  out.BeginObject();
  for (const Field& field : fields) WriteField(out, row, field);
  out.EndObject();
}

// Dropping the last entry is what hides the amount: 17 fields with the right to totals, 16
// without. A field added after amountKES would be the one dropped, and the amount would show to
// everyone.
void WriteMoneyEntryRow(TJsonWriter& out, const TRowCursor& row, const TCallerRights& may) {
  const std::span<const Field> fields(kMoneyEntryFieldsTable);
  WriteRow(out, row, may.totals ? fields : fields.first(fields.size() - 1));
}

// The totals must be read before AllocateDividends, which shares them out. The results cover the
// whole register, so one call serves any number of WriteMemberRow calls.
void ReadMemberFigures(TChamaDB& db, MemberFigures& figures) {
  db.LoadSettings(figures.settings);
  db.GetShareOutTotals(figures.totals);
  db.AllocateDividends(figures.totals, figures.dividends);
  db.PledgedCover(figures.pledged);
}

void WriteMemberRow(TJsonWriter& out, const TRowCursor& row, const MemberFigures& figures,
                    const TCallerRights& may) {
  const TChamaSummary& k = figures.totals;
  const TChamaSettings& s = figures.settings;
  const int64_t id = row.Int("id");
  // Read once, as the loan limit, share weight and free cover below all build on it. With shares
  // of 10,000 and a multiplier of 3, the loan limit is 30,000.
  const double shares = row.Float("shares_kes");
  const double pledged = figures.pledged.Get(id);
  out.BeginObject()
      .Member("id", id)
      .Member("memberNo", row.TextView("member_no"))
      .Member("fullName", row.TextView("full_name"));
  // Without the right the keys are absent, not blank, so the page can't mistake a hidden phone
  // number for one that was never entered.
  if (may.memberDetails) {
    out.Member("nationalId", row.TextView("national_id"))
        .Member("phoneNo", row.TextView("phone_no"))
        .Member("nextOfKin", row.TextView("next_of_kin"));
  }
  out.Member("sharesKES", shares)
      .Member("welfareKES", row.Float("welfare_kes"))
      .Member("finesPaidKES", row.Float("fines_paid_kes"))
      .Member("activeLoanBalKES", row.Float("active_loan_bal_kes"))
      .Member("maxLoanEligibleKES", shares * s.max_loan_multiplier);
  // Both figures are the member's part of a group total, and so give the total away.
  if (may.totals) {
    out.Member("shareWeightPct", k.ShareWeightPct(shares))
        .Member("projectedDividendKES", figures.dividends.Get(id));
  }
  // Free cover stops at zero: shares of 5,000 with 2,000 pledged leave 3,000, and with 8,000
  // pledged they leave 0, not -3,000. The pledged figure itself is shown uncut.
  out.Member("pledgedKES", pledged)
      .Member("freeCoverKES", shares > pledged ? shares - pledged : 0.0);
  // Only a member who left carries the day, so the rows of the others read as before.
  if (const std::string_view leftOn = row.TextView("left_on"); !leftOn.empty())
    out.Member("leftOn", leftOn);
  out.EndObject();
}

}  // namespace tandaro::api
