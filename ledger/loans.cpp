// Loan issuing (the rules themselves are in lending_rules.h), loan numbers and the loan read.
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/text_util.h"
#include "ledger/amount_limit.h"
#include "ledger/correction_sql.h"
#include "ledger/guarantees.h"
#include "ledger/input_rules.h"
#include "ledger/lending_rules.h"
#include "ledger/made_by.h"
#include "ledger/member_standing.h"
#include "ledger/money_tolerance.h"
#include "ledger/payout_account.h"
#include "ledger/udb.h"
#include "ledger/write_op.h"
#include "platform/clock.h"

using tandaro::text::Trim;

namespace {

// Reads a would-be guarantor inside the open transaction, with what they have pledged on active
// loans; id 0 (not eligible) and unknown ids are simply not accepted.
std::optional<tandaro::ledger::GuarantorCover> ReadGuarantor(TChamaDB& db, int64_t id) {
  if (id <= 0) return std::nullopt;
  auto q = db.Prepare("SELECT member_no, full_name, shares_kes FROM members WHERE id = :id;");
  q.Bind(":id", id).Open();
  if (q.Eof()) return std::nullopt;
  tandaro::ledger::GuarantorCover g;
  g.id = id;
  g.label = q.Text("full_name") + " (" + q.Text("member_no") + ")";
  g.shares = q.Float("shares_kes");
  g.pledged = tandaro::ledger::OutstandingPledges(db, id);
  return g;
}

// Pads the number to at least four digits and puts the current year before it: 7 becomes LN-, the
// year, then -0007, while 12345 keeps its five digits.
std::string FormatLoanNo(int64_t seq) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "LN-%s-%04lld", tandaro::clock::NowText("%Y").c_str(),
                static_cast<long long>(seq));
  return buf;
}

}  // namespace

// Takes the number from the highest row id, not from earlier loan numbers, so the count runs on
// across years and an empty table gives 1. Nothing is reserved: IssueLoan calls this inside its
// write transaction, so that no other loan can take the number before the insert.
void TChamaDB::NextLoanNo(std::string& loanNo) {
  auto q = conn_.Prepare("SELECT COALESCE(MAX(id), 0) + 1 AS nxt FROM loans;");
  q.Open();
  loanNo = FormatLoanNo(q.Int("nxt"));
}

// Clears the record first, so a loan that is not found leaves it empty rather than stale. There is
// no filter on status, so loans that are no longer active are read too.
bool TChamaDB::LoadLoan(const std::string& loanNo, TLoanRecord& loan) {
  loan = TLoanRecord{};
  // The inner join needs the borrower's member row. Guarantors are looked up by subquery instead,
  // so a loan stored with guarantor id 0 is still found and shows Self-Guaranteed for the first
  // and an empty text for the second.
  auto q = conn_.Prepare(
      "SELECT l.*, m.member_no, m.full_name,  COALESCE((SELECT full_name || ' (' || member_no || "
      "')' FROM members g1 WHERE g1.id = l.guarantor1_id), 'Self-Guaranteed') AS g1_nm,  "
      "COALESCE((SELECT full_name || ' (' || member_no || ')' FROM members g2 WHERE g2.id = "
      "l.guarantor2_id), '') AS g2_nm" LOAN_CORRECTION_COLUMNS
      " FROM loans l JOIN members m ON m.id = l.member_id" LOAN_CORRECTION_JOINS
      " WHERE l.loan_no = :lno LIMIT 1;");
  q.Bind(":lno", Trim(loanNo)).Open();
  if (q.Eof()) return false;
  loan.id = q.Int("id");
  loan.loan_no = q.Text("loan_no");
  loan.member_id = q.Int("member_id");
  loan.member_no = q.Text("member_no");
  loan.full_name = q.Text("full_name");
  loan.borrower_shares_kes = q.Float("borrower_shares_kes");
  loan.principal_kes = q.Float("principal_kes");
  loan.rate_pct_per_month = q.Float("rate_pct_per_month");
  loan.months_term = q.Int("months_term");
  loan.interest_kes = q.Float("interest_kes");
  loan.total_repayable_kes = q.Float("total_repayable_kes");
  loan.amount_repaid_kes = q.Float("amount_repaid_kes");
  loan.balance_due_kes = q.Float("balance_due_kes");
  loan.g1_nm = q.Text("g1_nm");
  loan.g2_nm = q.Text("g2_nm");
  loan.combined_backing_kes = q.Float("combined_backing_kes");
  loan.purpose_note = q.Text("purpose_note");
  loan.status = q.Text("status");
  loan.issued_at = q.Text("issued_at");
  loan.made_by = q.Text("made_by");
  loan.cancel_reason = q.Text("cancel_reason");
  return true;
}

// Checks the typed values first, then runs the checks that need the database, the insert, the
// pledges and the borrower's balance in one transaction. Each refusal inside it comes before the
// first write, and a refused loan leaves the record empty.
bool TChamaDB::IssueLoan(int64_t memberId, double principal, double ratePctPerMonth,
                         int64_t monthsTerm, int64_t guarantor1Id, int64_t guarantor2Id,
                         const std::string& purposeNote, TLoanRecord& loan, std::string& msg,
                         const std::string& who, const TPaidFrom& paidFrom) {
  using namespace tandaro::ledger;
  msg.clear();
  loan = TLoanRecord{};
  TChamaSettings settings;
  LoadSettings(settings);

  if (!IsLendablePrincipal(principal)) {
    msg = kBadPrincipalMessage;
    return false;
  }
  if (!HasWholeCents(principal)) {
    msg = CentsRefusal("Principal (KES)");
    return false;
  }
  if (!HasWholeCents(ratePctPerMonth)) {
    msg = CentsRefusal("Flat interest per month (%)");
    return false;
  }
  // Some unusable terms are replaced rather than refused: a term below 1 becomes 1 month, and a
  // negative rate takes the default from the settings. A rate of 0 is kept as typed.
  if (monthsTerm < 1) monthsTerm = 1;
  if (ratePctPerMonth < 0 || !std::isfinite(ratePctPerMonth))
    ratePctPerMonth = settings.default_monthly_rate_pct;

  std::string loanNo;
  // Checks and writes share one write transaction, so nothing can change between them.
  const bool issued = RunWrite(conn_, msg, [&] {
    LoanRequest request;
    request.principal = principal;
    request.multiplier = settings.max_loan_multiplier;
    {
      auto q = conn_.Prepare("SELECT * FROM members WHERE id = :id;");
      q.Bind(":id", memberId).Open();
      if (q.Eof()) {
        msg = "Please select a registered member first.";
        return false;
      }
      request.borrowerName = q.Text("full_name");
      request.borrowerNo = q.Text("member_no");
      request.borrowerShares = q.Float("shares_kes");
      request.activeLoanBalance = q.Float("active_loan_bal_kes");
    }
    const GuarantorIds eligible = EligibleGuarantors(memberId, guarantor1Id, guarantor2Id);
    // A member who left the group neither borrows nor backs a loan.
    for (const auto& [id, then] :
         {std::pair{memberId, "A member who has left cannot borrow."},
          std::pair{eligible.first, "A member who has left cannot guarantee a loan."},
          std::pair{eligible.second, "A member who has left cannot guarantee a loan."}}) {
      if (msg = LeftGroupRefusal(*this, id, then); !msg.empty()) return false;
    }
    const auto g1 = ReadGuarantor(*this, eligible.first);
    const auto g2 = ReadGuarantor(*this, eligible.second);
    request.firstGuarantor = g1.has_value();
    request.guarantor1Shares = g1 ? g1->shares : 0;
    request.guarantor2Shares = g2 ? g2->shares : 0;
    if (!CheckLending(request, msg)) return false;
    // The part of the principal above the borrower's own shares must fit in what the guarantors
    // have not pledged on other active loans already.
    std::vector<GuarantorCover> guarantors;
    for (const auto& g : {g1, g2})
      if (g) guarantors.push_back(*g);
    // With a principal of 50,000 and shares of 30,000 the need is 20,000; guarantors with 15,000
    // and 8,000 free cover it, with 12,000 and 5,000 they do not. When the borrower's own shares
    // cover the principal, pledges stays empty even if guarantors were named.
    const double need = principal - request.borrowerShares;
    std::vector<double> pledges;
    if (need > kCent) {
      double free = 0;
      for (const GuarantorCover& g : guarantors) free += g.Free();
      if (need > free + kCent) {
        msg = ShortCoverMessage(need, guarantors);
        return false;
      }
      pledges = SharePledges(need, guarantors);
    }
    const double interest = FlatInterest(principal, ratePctPerMonth, monthsTerm);
    const double total = principal + interest;
    // A rate so high that the total leaves the amount range would store a balance no answer
    // can carry: refused like an unusable principal.
    if (!WithinAmountLimit(total)) {
      msg = kBadPrincipalMessage;
      return false;
    }
    // One reading of the clock serves both the stored issue time and the day given to
    // ChoosePaidFrom, so the two cannot fall on different days around midnight. LoanInstalments
    // later takes the first ten characters as the day of issue.
    const std::string issuedAt = tandaro::clock::NowText("%Y-%m-%d %H:%M");
    std::optional<int64_t> account;
    if (!ChoosePaidFrom(*this, paidFrom, issuedAt.substr(0, 10), account, msg)) return false;
    NextLoanNo(loanNo);
    // :tot is used twice: nothing is repaid yet, so the balance due starts at the whole total,
    // interest included. A missing guarantor is stored as id 0, not NULL. The borrower's shares
    // and the combined backing are kept in the row as they stood at issue.
    auto ins = conn_.Prepare(
             "INSERT INTO loans ( loan_no, member_id, borrower_shares_kes, principal_kes, "
             "rate_pct_per_month, months_term,  interest_kes, total_repayable_kes, "
             "amount_repaid_kes, balance_due_kes,  guarantor1_id, guarantor2_id, "
             "combined_backing_kes, purpose_note, status, issued_at, made_by, account_id) VALUES ( "
             ":lno, :mid, :bsh, :prn, :rat, :mth, :int, :tot, 0, :tot, :g1, :g2, :cbk, :pur, "
             "'ACTIVE', :ts, :by, :acc);");
    ins.Bind(":lno", loanNo)
        .Bind(":mid", memberId)
        .Bind(":bsh", request.borrowerShares)
        .Bind(":prn", principal)
        .Bind(":rat", ratePctPerMonth)
        .Bind(":mth", monthsTerm)
        .Bind(":int", interest)
        .Bind(":tot", total)
        .Bind(":g1", g1 ? g1->id : 0)
        .Bind(":g2", g2 ? g2->id : 0)
        .Bind(":cbk", CombinedBacking(request))
        .Bind(":pur", Trim(purposeNote))
        .Bind(":ts", issuedAt)
        .Bind(":by", MadeBy(who));
    BindPaidFrom(ins, ":acc", account);
    ins.Execute();
    // The row id belongs to the latest insert on this connection, so it is read before another
    // insert can replace it.
    WritePledges(*this, conn_.LastInsertRowId(), guarantors, pledges);
    // Replaces the member's balance with this loan's total instead of adding to it; the previous
    // value is the one CheckLending was given.
    conn_.Prepare("UPDATE members SET active_loan_bal_kes = :bal WHERE id = :mid;")
        .Bind(":bal", total)
        .Bind(":mid", memberId)
        .Execute();
    return true;
  });
  // Reads the loan back so that the caller gets the stored row with the member and guarantor
  // names. After a refusal the read is skipped.
  return issued && LoadLoan(loanNo, loan);
}
