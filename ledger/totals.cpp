// Group totals, computed afresh from the tables on every call.
#include <algorithm>
#include <string>

#include "ledger/meeting_entry_rules.h"
#include "ledger/udb.h"

namespace {

// Welfare paid out at meetings: the entries whose kind names a welfare payout.
const char* const kWelfarePaidOut =
    "(SELECT COALESCE(SUM(CASE WHEN " IS_WELFARE_PAYOUT_SQL("entry_kind")
    " THEN amount_kes ELSE 0 END), 0) FROM meeting_fines)";

// The kitty from the members' welfare paid in and the payouts: signed, and as shown (not below 0).
void SetWelfare(TChamaSummary& s, double paidIn, double paidOut) {
  s.welfareBalanceKES = paidIn - paidOut;
  s.totalWelfareKES = s.welfareBalanceKES < 0 ? 0 : s.welfareBalanceKES;
}

// The group's other income less its expenses, all of them so far.
double NetOfCosts(TChamaDB& db) {
  return db
      .OpenQuery(
          "SELECT COALESCE(SUM(CASE kind WHEN 'INCOME' THEN amount_kes WHEN 'EXPENSE' THEN "
          "-amount_kes ELSE 0 END), 0) AS net FROM money_entries;")
      .Float("net");
}

// The AGM share-out pool: loan interest and fines (and, where the group turns it on, its other
// income less its expenses), less the reserve the group retains and less what an overdrawn
// welfare kitty has paid out already (never below 0).
void SetDividendPool(TChamaDB& db, TChamaSummary& s, const TChamaSettings& settings) {
  s.dividendPoolGrossKES = s.totalLoanInterestEarnedKES + s.totalFinesKES;
  if (settings.dividend_net_of_costs > 0) s.dividendPoolGrossKES += NetOfCosts(db);
  const double afterReserve =
      (100.0 - settings.reserve_retain_pct) / 100.0 * s.dividendPoolGrossKES;
  s.dividendDistributableKES = std::max(0.0, afterReserve - s.WelfareOverdraftKES());
}

}  // namespace

void TChamaDB::GetSummary(TChamaSummary& s) {
  s = TChamaSummary{};
  TChamaSettings settings;
  LoadSettings(settings);
  {
    auto q = OpenQuery(std::string(
        "SELECT COUNT(*) AS cnt, COALESCE(SUM(shares_kes),0) AS sh, COALESCE(SUM(welfare_kes),0) "
        "AS wf, COALESCE(SUM(fines_paid_kes),0) AS fn, ") + kWelfarePaidOut + " AS wf_out FROM members;");
    s.memberCount = q.Int("cnt");
    s.totalSharesKES = q.Float("sh");
    SetWelfare(s, q.Float("wf"), q.Float("wf_out"));
    s.totalFinesKES = q.Float("fn");
  }
  {
    auto q = OpenQuery(
        "SELECT  COALESCE(SUM(CASE WHEN status='ACTIVE' THEN 1 ELSE 0 END),0) AS act_cnt, "
        "COALESCE(SUM(CASE WHEN status='CLEARED' THEN 1 ELSE 0 END),0) AS clr_cnt, "
        "COALESCE(SUM(CASE WHEN status='ACTIVE' THEN principal_kes ELSE 0 END),0) AS act_pr, "
        "COALESCE(SUM(CASE WHEN status='ACTIVE' THEN balance_due_kes ELSE 0 END),0) AS act_bal "
        "FROM loans;");
    s.activeLoanCount = q.Int("act_cnt");
    s.clearedLoanCount = q.Int("clr_cnt");
    s.activeLoanPrincipalOutKES = q.Float("act_pr");
    s.activeLoanBalanceDueKES = q.Float("act_bal");
  }
  {
    // A reversed receipt and its reversal cancel out: the count is of the receipts in force,
    // as the sums are of what they hold.
    auto q = OpenQuery(
        "SELECT COUNT(*) - 2 * (SELECT COUNT(*) FROM corrections WHERE kind = 'RECEIPT') AS "
        "cnt, COALESCE(SUM(total_paid_kes),0) AS tot, "
        "COALESCE(SUM(interest_portion_kes),0) AS int_in, COALESCE(SUM(CASE WHEN "
        "UPPER(payment_mode) LIKE '%M-PESA%' THEN total_paid_kes ELSE 0 END),0) AS mp, "
        "COALESCE(SUM(CASE WHEN UPPER(payment_mode) NOT LIKE '%M-PESA%' THEN total_paid_kes ELSE "
        "0 END),0) AS bk FROM member_receipts;");
    s.receiptCount = q.Int("cnt");
    s.totalCashAndMpesaInKES = q.Float("tot");
    s.totalLoanInterestEarnedKES = q.Float("int_in");
    s.mpesaInKES = q.Float("mp");
    s.bankCashInKES = q.Float("bk");
  }
  SetDividendPool(*this, s, settings);
  {
    auto q = OpenQuery("SELECT COUNT(*) AS cnt FROM mpesa_unmatched WHERE status = 'OPEN';");
    s.unmatchedMpesaCount = q.Int("cnt");
  }
}

void TChamaDB::GetShareOutTotals(TChamaSummary& s) {
  s = TChamaSummary{};
  TChamaSettings settings;
  LoadSettings(settings);
  auto q = OpenQuery(std::string(
      "SELECT COALESCE(SUM(shares_kes),0) AS sh, COALESCE(SUM(fines_paid_kes),0) AS fn, (SELECT "
      "COALESCE(SUM(interest_portion_kes),0) FROM member_receipts) AS int_in, "
      "COALESCE(SUM(welfare_kes),0) AS wf, ") + kWelfarePaidOut + " AS wf_out FROM members;");
  s.totalSharesKES = q.Float("sh");
  SetWelfare(s, q.Float("wf"), q.Float("wf_out"));
  s.totalFinesKES = q.Float("fn");
  s.totalLoanInterestEarnedKES = q.Float("int_in");
  SetDividendPool(*this, s, settings);
}
