// The state document: the one JSON object every screen of the user interface is drawn from.
#include "api/row_fields.h"
#include "api/uapi.h"
#include "ledger/money_text.h"
#include "ledger/settings_fields.h"
#include "ledger/udb.h"

using tandaro::http::TJsonWriter;
using tandaro::ledger::SettingField;
using namespace tandaro::api;

namespace {

// The lengths of the capped lists are part of the contract with the interface; the rows and
// their order come from the store, their shape from the row field tables.
constexpr int64_t kLoanRows = 60;
constexpr int64_t kReceiptRows = 50;
constexpr int64_t kMeetingRows = 100;

// One array of row objects; the cursor, and so its result set, is gone before the next list.
void WriteList(TJsonWriter& out, const char* key, TRowCursor rows,
               std::span<const Field> fields) {
  out.Key(key).BeginArray();
  for (; !rows.Eof(); rows.Next()) WriteRow(out, rows, fields);
  out.EndArray();
}

void WriteMoneyTotals(TJsonWriter& out, const TChamaSummary& k) {
  out.Member("totalSharesKES", k.totalSharesKES)
      .Member("totalWelfareKES", k.totalWelfareKES)
      .Member("welfareBalanceKES", k.welfareBalanceKES)
      .Member("totalFinesKES", k.totalFinesKES)
      .Member("totalLoanInterestEarnedKES", k.totalLoanInterestEarnedKES)
      .Member("dividendPoolGrossKES", k.dividendPoolGrossKES)
      .Member("dividendDistributableKES", k.dividendDistributableKES)
      .Member("activeLoanPrincipalOutKES", k.activeLoanPrincipalOutKES)
      .Member("activeLoanBalanceDueKES", k.activeLoanBalanceDueKES)
      .Member("totalCashAndMpesaInKES", k.totalCashAndMpesaInKES)
      .Member("mpesaInKES", k.mpesaInKES)
      .Member("bankCashInKES", k.bankCashInKES);
}

// The group's money totals only for a caller who may see them; the counts for everyone.
void WriteKpis(TJsonWriter& out, const TChamaSummary& k, bool totals) {
  out.Key("kpis").BeginObject();
  if (totals) WriteMoneyTotals(out, k);
  out.Member("memberCount", k.memberCount)
      .Member("activeLoanCount", k.activeLoanCount)
      .Member("clearedLoanCount", k.clearedLoanCount)
      .Member("receiptCount", k.receiptCount)
      .Member("unmatchedMpesaCount", k.unmatchedMpesaCount);
  out.EndObject();
}

void WriteMembers(TJsonWriter& out, TChamaDB& db, const TChamaSummary& k,
                  const TChamaSettings& s, const TCallerRights& may) {
  MemberFigures figures{k, s, {}, {}};
  db.AllocateDividends(k, figures.dividends);
  db.PledgedCover(figures.pledged);
  out.Key("members").BeginArray();
  for (TRowCursor row = db.MembersByShares(); !row.Eof(); row.Next())
    WriteMemberRow(out, row, figures, may);
  out.EndArray();
}

// The group's arrears under its contribution schedules: only in the document of a ledger that
// has a schedule, so the document of one without reads as it always has. The sum owed is a
// group total.
void WriteArrears(TJsonWriter& out, TChamaDB& db, const TCallerRights& may) {
  if (!db.HasSchedules()) return;
  const TArrearsTotals totals = db.ArrearsTotals();
  out.Key("arrears").BeginObject();
  if (may.totals) out.Member("totalArrearsKES", totals.arrears_kes);
  out.Member("membersInArrears", totals.members_in_arrears).EndObject();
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

std::string TChamaApiThread::BuildStateJson(const TCallerRights& may) {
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
  WriteKpis(out, k, may.totals);
  WriteArrears(out, db_, may);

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

  WriteMembers(out, db_, k, settings, may);
  WriteList(out, "loans",
            db_.LoanBook(kNoGuarantorLabel, kLoanRows),
            kLoanFields);
  WriteList(out, "recentReceipts", db_.RecentReceipts(kReceiptRows), kReceiptFields);
  WriteList(out, "unmatchedMpesa", db_.OpenUnmatchedMpesa(), kUnmatchedFields);
  WriteList(out, "merryRounds", db_.MerryGoRoundTurns(), kMerryRoundFields);
  WriteList(out, "meetingFines", db_.RecentMeetingEntries(kMeetingRows), kMeetingFineFields);
  out.EndObject();
  return out.Take();
}
