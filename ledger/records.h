// Plain value records the ledger store hands out: the group settings, a loan, a posted receipt
// and the group totals. Field names follow the database columns (or the state document's keys
// for the totals) so that readers can match them one to one.
#pragma once

#include <cstdint>
#include <string>

struct TChamaSettings {
  std::string group_name;
  std::string group_type;
  std::string motto;
  std::string address_line;
  std::string phone_email;
  std::string paybill_account_info;
  double max_loan_multiplier = 0;
  double default_monthly_rate_pct = 0;
  double reserve_retain_pct = 0;
  std::string receipt_footer;
  std::string logo_data_uri;
  std::string brand_color;
  std::string member_singular;
  std::string member_plural;
  std::string shares_label;
  std::string welfare_label;
  std::string fine_label;
  std::string sign1_title;
  std::string sign2_title;
  std::string sign3_title;
  // 1 when the share-out pool also takes the group's other income less its expenses; 0 (the
  // default) leaves the pool to loan interest and fines.
  double dividend_net_of_costs = 0;
};

struct TLoanRecord {
  int64_t id = 0;
  std::string loan_no;
  int64_t member_id = 0;
  std::string member_no;
  std::string full_name;
  double borrower_shares_kes = 0;
  double principal_kes = 0;
  double rate_pct_per_month = 0;
  int64_t months_term = 0;
  double interest_kes = 0;
  double total_repayable_kes = 0;
  double amount_repaid_kes = 0;
  double balance_due_kes = 0;
  std::string g1_nm;  // first guarantor's display name, or "Self-Guaranteed"
  std::string g2_nm;  // second guarantor's display name, or empty
  double combined_backing_kes = 0;
  std::string purpose_note;
  std::string status;  // "ACTIVE", "CLEARED", or "CANCELLED" once cancelled as a mistake
  std::string issued_at;
  std::string made_by;  // who issued it; "" for a loan issued before this was kept
  std::string cancel_reason;  // why the loan was cancelled; empty for a loan in force
};

struct TChamaReceiptRecord {
  int64_t id = 0;
  std::string receipt_no;
  int64_t member_id = 0;
  std::string member_no;
  std::string full_name;
  std::string payment_mode;
  std::string ref_code;  // empty when the receipt carries no code
  double shares_paid_kes = 0;
  double welfare_paid_kes = 0;
  double loan_repaid_kes = 0;
  double interest_portion_kes = 0;
  double fines_paid_kes = 0;
  double total_paid_kes = 0;
  double shares_after_kes = 0;
  double loan_bal_after_kes = 0;
  std::string notes;
  std::string created_at;
  std::string made_by;  // who posted it; "" for a receipt posted before this was kept
  // Corrections: the receipt this one reverses (empty for an ordinary receipt), the reversal
  // that undid this one and why (empty while it stands).
  std::string reversal_of;
  std::string reversed_by;
  std::string reversed_reason;
};

struct TChamaSummary {
  double totalSharesKES = 0;
  double totalWelfareKES = 0;    // the welfare kitty, shown as 0 while it is overdrawn
  double welfareBalanceKES = 0;  // the kitty as it stands: below 0 when payouts exceed it
  double totalFinesKES = 0;
  double totalLoanInterestEarnedKES = 0;
  double dividendPoolGrossKES = 0;
  double dividendDistributableKES = 0;  // after the reserve and any welfare overdraft, >= 0
  double activeLoanPrincipalOutKES = 0;
  double activeLoanBalanceDueKES = 0;
  double totalCashAndMpesaInKES = 0;
  double mpesaInKES = 0;
  double bankCashInKES = 0;
  int64_t memberCount = 0;
  int64_t activeLoanCount = 0;
  int64_t clearedLoanCount = 0;
  int64_t receiptCount = 0;
  int64_t unmatchedMpesaCount = 0;

  // What the welfare kitty has paid out beyond what members paid into it (0 while it is not
  // overdrawn): money already spent, so the share-out pool is reduced by it.
  double WelfareOverdraftKES() const { return welfareBalanceKES < 0 ? -welfareBalanceKES : 0.0; }

  // A holding's weight among all shares in percent (0 while the group holds none): the AGM
  // share-out rule (the payouts themselves are allocated in whole cents, dividend_allocation.h).
  double ShareWeightPct(double sharesKes) const {
    return totalSharesKES > 0.01 ? sharesKes * 100 / totalSharesKES : 0.0;
  }
};

// How one payment is split over a member's accounts, as the receipt form types it.
struct TPaymentParts {
  double sharesKes = 0;
  double welfareKes = 0;
  double loanRepayKes = 0;
  double finesKes = 0;
};

// A statement row the import did not store: its line in the file (the first line is 1), its
// code as read ("" when it has none) and why.
struct TStatementRowSkip {
  int64_t line = 0;
  std::string code;
  std::string reason;
};
