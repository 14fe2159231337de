// The JSON shape of the ledger's list rows: member names, the columns they come from and their
// kinds, declared as data. The state document and the paged list endpoints both write rows with
// these, so a row reads the same whichever answer the page got it from.
#pragma once

#include <span>

#include "http/http_types.h"
#include "http/json_writer.h"
#include "ledger/member_amounts.h"
#include "ledger/records.h"
#include "ledger/row_cursor.h"

namespace tandaro::api {

// Column kinds: text, floating point amount, or integer; kTextIfSet is text written only when
// it is not empty (what a correction adds to a row, so rows without one read as before).
enum class Kind { kText, kAmount, kInt, kTextIfSet };
struct Field {
  const char* key;
  const char* column;
  Kind kind;
};

extern const std::span<const Field> kLoanFields;
extern const std::span<const Field> kReceiptFields;
extern const std::span<const Field> kUnmatchedFields;
extern const std::span<const Field> kMerryRoundFields;
extern const std::span<const Field> kMeetingFineFields;
// Parked payments of any status (the unmatched rows with their status and what became of them).
extern const std::span<const Field> kParkedPaymentFields;
extern const std::span<const Field> kMemberAdjustmentFields;

// The loan rows' guarantor name for a loan without a guarantor.
extern const char* const kNoGuarantorLabel;

// The cursor's current row as one object of the given fields.
void WriteRow(tandaro::http::TJsonWriter& out, const TRowCursor& row,
              std::span<const Field> fields);

// The cursor's current row of the money entry register as one object; its amount only for a
// caller with the right to see the group's totals.
void WriteMoneyEntryRow(tandaro::http::TJsonWriter& out, const TRowCursor& row,
                        const TCallerRights& may);

// What a member row shows beside the member's own columns, worked out over the whole register.
struct MemberFigures {
  TChamaSummary totals;
  TChamaSettings settings;
  TMemberAmounts dividends;  // each member's payout of the share-out
  TMemberAmounts pledged;    // each member's cover still pledged as guarantor
};
// Reads the figures: totals, settings, payouts and pledges.
void ReadMemberFigures(TChamaDB& db, MemberFigures& figures);

// The cursor's current member row as one object, with the figures computed from the group's
// totals and settings (loan limit, share weight), the member's payout of the share-out and
// the cover pledged as guarantor and still free. Without the caller's right to see members'
// details the national ID, phone and next of kin are left out; without the right to see the
// group's totals, the share weight and the payout.
void WriteMemberRow(tandaro::http::TJsonWriter& out, const TRowCursor& row,
                    const MemberFigures& figures, const TCallerRights& may);

}  // namespace tandaro::api
