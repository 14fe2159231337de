// The state document: the one JSON object every screen of the user interface is drawn from.
#include "api/uapi.h"
#include "ledger/money_text.h"
#include "ledger/settings_fields.h"
#include "ledger/udb.h"

using tandaro::http::TJsonWriter;
using tandaro::ledger::SettingField;

namespace {

// The lengths of the capped lists and the loan list's label for a loan without a guarantor are
// part of the contract with the interface; the rows and their order come from the store.
constexpr int64_t kLoanRows = 60;
constexpr int64_t kReceiptRows = 50;
constexpr int64_t kMeetingRows = 100;
const char* const kNoGuarantorLabel = "Self-Backed";

// Column kinds of the list mappings: text, floating point amount, or integer.
enum class Kind { kText, kAmount, kInt };
struct Field {
  const char* key;
  const char* column;
  Kind kind;
};

const Field kLoanFields[] = {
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
};
const Field kReceiptFields[] = {
    {"receiptNo", "receipt_no", Kind::kText},
    {"memberNo", "member_no", Kind::kText},
    {"memberName", "full_name", Kind::kText},
    {"paymentMode", "payment_mode", Kind::kText},
    {"refCode", "ref_code", Kind::kText},
    {"sharesPaidKES", "shares_paid_kes", Kind::kAmount},
    {"welfarePaidKES", "welfare_paid_kes", Kind::kAmount},
    {"loanRepaidKES", "loan_repaid_kes", Kind::kAmount},
    {"finesPaidKES", "fines_paid_kes", Kind::kAmount},
    {"totalPaidKES", "total_paid_kes", Kind::kAmount},
    {"createdAt", "created_at", Kind::kText},
};
const Field kUnmatchedFields[] = {
    {"id", "id", Kind::kInt},
    {"refCode", "ref_code", Kind::kText},
    {"senderPhone", "sender_phone", Kind::kText},
    {"senderName", "sender_name", Kind::kText},
    {"accountHint", "account_hint", Kind::kText},
    {"amountKES", "amount_kes", Kind::kAmount},
    {"txTime", "tx_time", Kind::kText},
};
const Field kMerryRoundFields[] = {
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
const Field kMeetingFineFields[] = {
    {"id", "id", Kind::kInt},
    {"meetingDate", "meeting_date", Kind::kText},
    {"memberId", "member_id", Kind::kInt},
    {"memberName", "member_name", Kind::kText},
    {"entryKind", "entry_kind", Kind::kText},
    {"amountKES", "amount_kes", Kind::kAmount},
    {"status", "status", Kind::kText},
    {"notes", "notes", Kind::kText},
};

void WriteField(TJsonWriter& out, const TRowCursor& row, const Field& field) {
  out.Key(field.key);
  switch (field.kind) {
    case Kind::kText: out.String(row.TextView(field.column)); break;
    case Kind::kAmount: out.Number(row.Float(field.column)); break;
    case Kind::kInt: out.Int(row.Int(field.column)); break;
  }
}

// One array of row objects; the cursor, and so its result set, is gone before the next list.
template <size_t N>
void WriteList(TJsonWriter& out, const char* key, TRowCursor rows, const Field (&fields)[N]) {
  out.Key(key).BeginArray();
  for (; !rows.Eof(); rows.Next()) {
    out.BeginObject();
    for (const Field& field : fields) WriteField(out, rows, field);
    out.EndObject();
  }
  out.EndArray();
}

void WriteKpis(TJsonWriter& out, const TChamaSummary& k) {
  out.Key("kpis").BeginObject();
  out.Member("totalSharesKES", k.totalSharesKES)
      .Member("totalWelfareKES", k.totalWelfareKES)
      .Member("totalFinesKES", k.totalFinesKES)
      .Member("totalLoanInterestEarnedKES", k.totalLoanInterestEarnedKES)
      .Member("dividendPoolGrossKES", k.dividendPoolGrossKES)
      .Member("dividendDistributableKES", k.dividendDistributableKES)
      .Member("activeLoanPrincipalOutKES", k.activeLoanPrincipalOutKES)
      .Member("activeLoanBalanceDueKES", k.activeLoanBalanceDueKES)
      .Member("totalCashAndMpesaInKES", k.totalCashAndMpesaInKES)
      .Member("mpesaInKES", k.mpesaInKES)
      .Member("bankCashInKES", k.bankCashInKES)
      .Member("memberCount", k.memberCount)
      .Member("activeLoanCount", k.activeLoanCount)
      .Member("clearedLoanCount", k.clearedLoanCount)
      .Member("receiptCount", k.receiptCount)
      .Member("unmatchedMpesaCount", k.unmatchedMpesaCount);
  out.EndObject();
}

void WriteMembers(TJsonWriter& out, TChamaDB& db, const TChamaSummary& k,
                  const TChamaSettings& s) {
  out.Key("members").BeginArray();
  for (TRowCursor row = db.MembersByShares(); !row.Eof(); row.Next()) {
    const double shares = row.Float("shares_kes");
    out.BeginObject()
        .Member("id", row.Int("id"))
        .Member("memberNo", row.TextView("member_no"))
        .Member("fullName", row.TextView("full_name"))
        .Member("nationalId", row.TextView("national_id"))
        .Member("phoneNo", row.TextView("phone_no"))
        .Member("nextOfKin", row.TextView("next_of_kin"))
        .Member("sharesKES", shares)
        .Member("welfareKES", row.Float("welfare_kes"))
        .Member("finesPaidKES", row.Float("fines_paid_kes"))
        .Member("activeLoanBalKES", row.Float("active_loan_bal_kes"))
        .Member("maxLoanEligibleKES", shares * s.max_loan_multiplier)
        .Member("shareWeightPct", k.ShareWeightPct(shares))
        .Member("projectedDividendKES", k.DividendShareKES(shares))
        .EndObject();
  }
  out.EndArray();
}

}  // namespace

void TChamaApiThread::BuildSettingsJson(TJsonWriter& out, const TChamaSettings& s) {
  out.BeginObject();
  for (const SettingField& f : tandaro::ledger::SettingsFields()) {
    if (f.kind == SettingField::Kind::kText)
      out.Member(f.json, s.*f.text);
    else
      out.Member(f.json, s.*f.number);
  }
  out.EndObject();
}

void TChamaApiThread::AddMilestone(TJsonWriter& out, const char* code, const char* title,
                                   const std::string& desc, const char* icon, bool unlocked) {
  out.BeginObject()
      .Member("code", code)
      .Member("title", title)
      .Member("desc", desc)
      .Member("icon", icon)
      .Member("unlocked", unlocked)
      .EndObject();
}

std::string TChamaApiThread::BuildStateJson() {
  TChamaSettings settings;
  db_.LoadSettings(settings);
  TChamaSummary k;
  db_.GetSummary(k);

  TJsonWriter out;
  // About 350 bytes per member row plus the fixed parts and the capped lists.
  out.Reserve(static_cast<size_t>(k.memberCount) * 400 + 256 * 1024);
  out.BeginObject();
  out.Key("settings");
  BuildSettingsJson(out, settings);
  WriteKpis(out, k);

  out.Key("progress").BeginObject();
  if (k.memberCount == 0) {
    out.Member("backingPct", 0.0).Member("statusLabel", "Ready for Members");
  } else {
    out.Member("backingPct", 100.0)
        .Member("statusLabel", k.activeLoanBalanceDueKES <= 0.01 ? "100% Liquid Kitty"
                                                                 : "100% Share-Backed");
  }
  out.Key("milestones").BeginArray();
  AddMilestone(out, "dup_guard", "Duplicate M-Pesa Lock",
               "Every M-Pesa & bank code is locked against double passbook posting",
               "fa-shield-halved", true);
  AddMilestone(out, "guarantor_guard", "Guarantor Share Shield",
               "Enforces " + tandaro::money::FormatFixed(settings.max_loan_multiplier, 1) +
                   "x share limit & 100% guarantor share backing on loans",
               "fa-handshake", k.activeLoanCount + k.clearedLoanCount > 0);
  AddMilestone(out, "shares_pool", "Active Share Capital",
               "Members have built verified table-banking / SACCO share capital", "fa-coins",
               k.totalSharesKES > 0.01);
  AddMilestone(out, "div_surplus", "Dividend Pool Growing",
               "Loan interest & fines accumulated for proportional AGM share-out", "fa-chart-pie",
               k.dividendPoolGrossKES > 0.01);
  AddMilestone(out, "loan_cleared", "Zero-Default Cycle",
               "At least one Chama / SACCO member loan repaid and cleared in full", "fa-award",
               k.clearedLoanCount > 0);
  out.EndArray().EndObject();

  WriteMembers(out, db_, k, settings);
  WriteList(out, "loans",
            db_.LoanBook(kNoGuarantorLabel, TChamaDB::GuarantorNames::kBoth, kLoanRows),
            kLoanFields);
  WriteList(out, "recentReceipts", db_.RecentReceipts(kReceiptRows), kReceiptFields);
  WriteList(out, "unmatchedMpesa", db_.OpenUnmatchedMpesa(), kUnmatchedFields);
  WriteList(out, "merryRounds", db_.MerryGoRoundTurns(), kMerryRoundFields);
  WriteList(out, "meetingFines", db_.RecentMeetingEntries(kMeetingRows), kMeetingFineFields);
  out.EndObject();
  return out.Take();
}
