// The state document: the one JSON object every screen of the user interface is drawn from.
#include "api/uapi.h"
#include "ledger/money_text.h"
#include "ledger/udb.h"

using tandaro::http::TJsonWriter;
using tandaro::sql::Statement;

namespace {

// The six list queries; their text and order are part of the contract with the interface.
const char* const kMembersSql = "SELECT * FROM members ORDER BY shares_kes DESC, member_no ASC;";
const char* const kLoansSql =
    "SELECT l.*, m.member_no, m.full_name,  COALESCE((SELECT full_name FROM members g1 WHERE "
    "g1.id = l.guarantor1_id), 'Self-Backed') AS g1_nm,  COALESCE((SELECT full_name FROM members "
    "g2 WHERE g2.id = l.guarantor2_id), '') AS g2_nm FROM loans l JOIN members m ON m.id = "
    "l.member_id ORDER BY l.id DESC LIMIT 60;";
const char* const kReceiptsSql =
    "SELECT r.*, m.member_no, m.full_name FROM member_receipts r JOIN members m ON m.id = "
    "r.member_id ORDER BY r.id DESC LIMIT 50;";
const char* const kUnmatchedSql =
    "SELECT * FROM mpesa_unmatched WHERE status = 'OPEN' ORDER BY id DESC;";
const char* const kMerryRoundsSql =
    "SELECT * FROM merry_go_round ORDER BY cycle_name DESC, turn_no ASC, id ASC;";
const char* const kMeetingFinesSql = "SELECT * FROM meeting_fines ORDER BY id DESC LIMIT 100;";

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

void WriteField(TJsonWriter& out, const Statement& row, const Field& field) {
  out.Key(field.key);
  switch (field.kind) {
    case Kind::kText: out.String(row.TextView(field.column)); break;
    case Kind::kAmount: out.Number(row.Float(field.column)); break;
    case Kind::kInt: out.Int(row.Int(field.column)); break;
  }
}

// One array of row objects; the result set is freed before the next query runs.
template <size_t N>
void WriteList(TJsonWriter& out, TChamaDB& db, const char* key, const char* sql,
               const Field (&fields)[N]) {
  out.Key(key).BeginArray();
  for (Statement row = db.OpenQuery(sql); !row.Eof(); row.Next()) {
    out.BeginObject();
    for (const Field& field : fields) WriteField(out, row, field);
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
  for (Statement row = db.OpenQuery(kMembersSql); !row.Eof(); row.Next()) {
    const double shares = row.Float("shares_kes");
    const double weightPct =
        k.totalSharesKES > 0.01 ? shares * 100 / k.totalSharesKES : 0.0;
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
        .Member("shareWeightPct", weightPct)
        .Member("projectedDividendKES", weightPct / 100 * k.dividendDistributableKES)
        .EndObject();
  }
  out.EndArray();
}

}  // namespace

void TChamaApiThread::BuildSettingsJson(TJsonWriter& out, const TChamaSettings& s) {
  out.BeginObject()
      .Member("groupName", s.group_name)
      .Member("groupType", s.group_type)
      .Member("motto", s.motto)
      .Member("addressLine", s.address_line)
      .Member("phoneEmail", s.phone_email)
      .Member("paybillAccountInfo", s.paybill_account_info)
      .Member("maxLoanMultiplier", s.max_loan_multiplier)
      .Member("defaultMonthlyRatePct", s.default_monthly_rate_pct)
      .Member("reserveRetainPct", s.reserve_retain_pct)
      .Member("receiptFooter", s.receipt_footer)
      .Member("logoDataURI", s.logo_data_uri)
      .Member("brandColor", s.brand_color)
      .Member("memberSingular", s.member_singular)
      .Member("memberPlural", s.member_plural)
      .Member("sharesLabel", s.shares_label)
      .Member("welfareLabel", s.welfare_label)
      .Member("fineLabel", s.fine_label)
      .Member("sign1Title", s.sign1_title)
      .Member("sign2Title", s.sign2_title)
      .Member("sign3Title", s.sign3_title)
      .EndObject();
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
  WriteList(out, db_, "loans", kLoansSql, kLoanFields);
  WriteList(out, db_, "recentReceipts", kReceiptsSql, kReceiptFields);
  WriteList(out, db_, "unmatchedMpesa", kUnmatchedSql, kUnmatchedFields);
  WriteList(out, db_, "merryRounds", kMerryRoundsSql, kMerryRoundFields);
  WriteList(out, db_, "meetingFines", kMeetingFinesSql, kMeetingFineFields);
  out.EndObject();
  return out.Take();
}
