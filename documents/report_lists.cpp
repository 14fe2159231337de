// The three list reports: the AGM dividend share-out, the loan book and one member's passbook.
// Rows are appended straight to the report text as they are stepped.
#include <vector>

#include "documents/doc_text.h"
#include "documents/report_bodies.h"
#include "documents/ureceipt.h"
#include "ledger/udb.h"

namespace tandaro::documents {
namespace {

// Six columns, matched by the six cells of kDividendRow, the foot with its first cell spanning
// two, and the empty table message.
const char* const kDividendHead =
    "<th style=\"text-align:left;padding:9px 10px\">MEMBER NO</th>"
    "<th style=\"text-align:left;padding:9px 10px\">FULL NAME</th>"
    "<th style=\"text-align:right;padding:9px 10px\">SHARES HELD</th>"
    "<th style=\"text-align:right;padding:9px 10px\">WEIGHT %</th>"
    "<th style=\"text-align:right;padding:9px 10px\">DIVIDEND PAYOUT</th>"
    "<th style=\"text-align:right;padding:9px 10px\">SHARES + DIVIDEND</th>";

// Cell styles: d = dividend rows, l = loan and passbook rows, f = foot cells.
#define D_CELL "padding:8px 10px;border-bottom:1px solid #e2e8f0"
// Shared by loan and passbook rows. These pieces are macros because the compiler joins
// neighbouring string literals, which it could not do with named constants.
#define L_CELL "padding:8px 8px;border-bottom:1px solid #e2e8f0"
// Starts with a semicolon because it continues the cell style before it; CODE does the same.
// Further styles can follow in turn.
#define MONEY ";text-align:right;font-family:monospace;white-space:nowrap"
#define CODE ";font-family:monospace;white-space:nowrap;font-weight:800"

const char* const kDividendRow = "<tr><td style=\"" D_CELL CODE
                                 "\">%s</td>"
                                 "<td style=\"" D_CELL
                                 ";font-weight:700\">%s</td>"
                                 "<td style=\"" D_CELL MONEY
                                 "\">KES %s</td>"
                                 "<td style=\"" D_CELL MONEY
                                 "\">%s%%</td>"
                                 "<td style=\"" D_CELL MONEY
                                 ";font-weight:800;color:#15803d\">KES %s</td>"
                                 "<td style=\"" D_CELL MONEY ";font-weight:900\">KES %s</td></tr>";

#define DF_CELL "padding:9px 10px;border-top:2px solid #94a3b8"
// The 100.00% is fixed text, not the sum of the column. Rounded weights can miss it slightly:
// three equal members show 33.33 each, which adds up to 99.99.
const char* const kDividendFoot =
    "<tr style=\"background:#f1f5f9;font-weight:900\">"
    "<td colspan=\"2\" style=\"" DF_CELL
    "\">TOTAL (%s %s)</td>"
    "<td style=\"" DF_CELL MONEY
    "\">KES %s</td>"
    "<td style=\"" DF_CELL MONEY
    "\">100.00%%</td>"
    "<td style=\"" DF_CELL MONEY
    ";color:#15803d\">KES %s</td>"
    "<td style=\"" DF_CELL MONEY "\">KES %s</td></tr>";

const char* const kLoanHead =
    "<th style=\"text-align:left;padding:9px 8px\">LOAN #</th>"
    "<th style=\"text-align:left;padding:9px 8px\">BORROWER / GUARANTOR</th>"
    "<th style=\"text-align:right;padding:9px 8px\">PRINCIPAL</th>"
    "<th style=\"text-align:right;padding:9px 8px\">INTEREST</th>"
    "<th style=\"text-align:right;padding:9px 8px\">REPAID</th>"
    "<th style=\"text-align:right;padding:9px 8px\">BALANCE DUE</th>"
    "<th style=\"text-align:center;padding:9px 8px\">STATUS</th>";

// The last cell takes two slots, first the colour and then the status text. The second cell stacks
// the borrower over the member number and guarantors, and its guarantor slot receives ready
// markup.
const char* const kLoanRow =
    "<tr><td style=\"" L_CELL CODE
    "\">%s</td>"
    "<td style=\"" L_CELL
    "\"><strong>%s</strong><br><span style=\"font-size:10.5px;"
    "color:#64748b\">%s &middot; Guar: %s</span></td>"
    "<td style=\"" L_CELL MONEY
    "\">KES %s</td>"
    "<td style=\"" L_CELL MONEY
    "\">KES %s</td>"
    "<td style=\"" L_CELL MONEY
    "\">KES %s</td>"
    "<td style=\"" L_CELL MONEY
    ";font-weight:800\">KES %s</td>"
    "<td style=\"" L_CELL ";text-align:center;font-weight:800;color:%s\">%s</td></tr>";

#define LF_CELL "padding:9px 8px;border-top:2px solid #94a3b8"
// Spans of two, one, three and one fill the seven loan columns, so the amount due runs under
// interest, repaid and balance.
const char* const kLoanFoot =
    "<tr style=\"background:#f1f5f9;font-weight:900\">"
    "<td colspan=\"2\" style=\"" LF_CELL
    "\">LOAN BOOK TOTAL (%s Loans)</td>"
    "<td style=\"" LF_CELL MONEY
    "\">KES %s</td>"
    "<td colspan=\"3\" style=\"" LF_CELL MONEY
    ";color:#b91c1c\">Active Due: KES %s</td>"
    "<td style=\"" LF_CELL "\"></td></tr>";

const char* const kPassbookHead =
    "<th style=\"text-align:left;padding:9px 8px\">RECEIPT #</th>"
    "<th style=\"text-align:left;padding:9px 8px\">DATE</th>"
    "<th style=\"text-align:right;padding:9px 8px\">SHARES</th>"
    "<th style=\"text-align:right;padding:9px 8px\">WELFARE/FINE</th>"
    "<th style=\"text-align:right;padding:9px 8px\">LOAN REPAID</th>"
    "<th style=\"text-align:right;padding:9px 8px\">TOTAL PAID</th>";

// Used for receipts and for balance corrections alike. The first slot takes markup, since both put
// a small note under their first line.
const char* const kPassbookRow = "<tr><td style=\"" L_CELL CODE
                                 "\">%s</td>"
                                 "<td style=\"" L_CELL
                                 ";white-space:nowrap\">%s</td>"
                                 "<td style=\"" L_CELL MONEY
                                 "\">%s</td>"
                                 "<td style=\"" L_CELL MONEY
                                 "\">%s</td>"
                                 "<td style=\"" L_CELL MONEY
                                 "\">%s</td>"
                                 "<td style=\"" L_CELL MONEY ";font-weight:800\">KES %s</td></tr>";

#undef D_CELL
#undef L_CELL
#undef MONEY
#undef CODE
#undef DF_CELL
#undef LF_CELL

// The phone slot is filled with the number or with a fallback text, and the colour slot comes
// before the share total, inside its style.
const char* const kMemberCard =
    "<div style=\"display:flex;justify-content:space-between;align-items:center;gap:16px;"
    "background:#f8fafc;border:1px solid #cbd5e1;border-radius:10px;padding:12px 16px;"
    "margin-bottom:16px;font-size:13px\">"
    "<div><div style=\"font-size:16px;font-weight:900\">%s (%s)</div>"
    "<div style=\"color:#475569;margin-top:3px\">Phone: %s</div></div>"
    "<div style=\"text-align:right\"><div>Total Shares: <strong style=\"color:%s\">KES %s"
    "</strong></div><div style=\"margin-top:3px\">Active Loan Balance: <strong>KES %s</strong>"
    "</div></div></div>";

// Under the member card of someone who left the group.
const char* const kLeftNote =
    "<p style=\"margin:-8px 0 14px;font-size:12px;font-weight:800;color:#b45309\">Left the group "
    "on %s.</p>";

// Under a receipt number in the passbook: the reversal it is, or the one that undid it.
std::string CorrectionNote(const TRowCursor& q) {
  // A row with both links is described as a reversal, the same order of preference as on the
  // official receipt. With neither, the note is empty and the receipt number stands alone.
  const std::string of = q.Text("reversal_of"), by = q.Text("reversed_by");
  if (of.empty() && by.empty()) return "";
  return "<br><span style=\"font-size:10px;font-weight:700;color:#b91c1c\">" +
         (of.empty() ? "Reversed by " + Esc(by) : "Reversal of " + Esc(of)) + "</span>";
}

}  // namespace

// Prints how the pool comes about, then a row for each member and the foot. The pool figures come
// from the summary in ctx and the payouts from AllocateDividends, which is given that same
// summary, so the rows and the text above them rest on one set of figures.
void DividendReportBody(const ReportContext& ctx, std::string& out) {
  const TChamaSettings& s = ctx.settings;
  const TChamaSummary& t = ctx.summary;
  out += TReceiptFormatter::ReportHeaderHtml(
      s, "DIV-" + CompactDateText(ctx.now),
      "AGM Share Capital & Proportional Dividend Share-Out Schedule");
  out +=
      "<div style=\"background:#f8fafc;border:1px solid #cbd5e1;border-radius:10px;"
      "padding:12px 16px;margin-bottom:16px;font-size:12.5px;line-height:1.6\">";
  // The reserve rate is a percentage, not a fraction: with 10 and a gross surplus of 10,000 the
  // reserve shown is 10,000 * 10 / 100 = 1,000.
  Fill(out,
       "<strong>Gross Surplus (Loan Interest + Fines):</strong> KES %s &middot; <strong>Retained "
       "Group Reserve (%s%%):</strong> KES %s &middot; ",
       {Money(t.dividendPoolGrossKES), Fixed(s.reserve_retain_pct, 1),
        Money(t.dividendPoolGrossKES * s.reserve_retain_pct / 100)});
  // Welfare paid out beyond the kitty is money spent already: it is not shared out again.
  if (t.WelfareOverdraftKES() > 0.004)
    Fill(out,
         "<strong style=\"color:#b91c1c\">Less Welfare Kitty Overdraft:</strong> KES %s "
         "&middot; ",
         {Money(t.WelfareOverdraftKES())});
  // Taken from the summary as it stands; the lines above explain it but do not feed it.
  Fill(out,
       "<strong style=\"color:#15803d\">Net Distributable Dividend Pool: KES %s</strong>",
       {Money(t.dividendDistributableKES)});
  out += "</div>";

  OpenTable(out, kDividendHead);
  double payoutSum = 0, closingSum = 0;
  int64_t count = 0;
  TMemberAmounts dividends;
  // Payouts are allotted for the whole group before the first row, and the loop looks them up by
  // member id. Working them out row by row from the rounded weight would give other amounts.
  ctx.db.AllocateDividends(t, dividends);
  {
    auto q = ctx.db.MembersByShares();
    for (; !q.Eof(); q.Next()) {
      const double shares = q.Float("shares_kes");
      // For display alone; the payout does not depend on it.
      const double weight = t.ShareWeightPct(shares);
      const double payout = dividends.Get(q.Int("id"));
      // The foot's payout and closing totals add up what the rows show: shares of 4,000 with a
      // payout of 300 add 4,300 to the closing sum. The share total in the foot comes from the
      // summary instead, so the two agree as long as the summary covers the same members.
      payoutSum += payout;
      closingSum += shares + payout;
      ++count;
      Fill(out, kDividendRow,
           {Esc(q.Text("member_no")), Esc(q.Text("full_name")), Money(shares), Fixed(weight, 2),
            Money(payout), Money(shares + payout)});
    }
  }
  // With no members the table would have a head and a foot and nothing between, so one wide row
  // says what to do first.
  if (count == 0) {
    out +=
        "<tr><td colspan=\"6\" style=\"padding:18px;text-align:center;color:#64748b\">Register "
        "members and record shares/interest to compute dividends.</td></tr>";
  }
  CloseTable(out,
             Fill(kDividendFoot, {std::to_string(count), Esc(s.member_plural),
                                  Money(t.totalSharesKES), Money(payoutSum), Money(closingSum)}));
  out += TReceiptFormatter::SignatureBlockHtml(s, ctx.today);
}

// Lists the whole loan book in one pass and gathers the totals on the way. Rows are appended as
// they are read, so the foot can be filled only after the loop.
void LoanBookReportBody(const ReportContext& ctx, std::string& out) {
  const TChamaSettings& s = ctx.settings;
  out += TReceiptFormatter::ReportHeaderHtml(s, "LNS-" + CompactDateText(ctx.now),
                                             "Chama Loan Book, Guarantors & Repayment Schedule");
  OpenTable(out, kLoanHead);
  double principalSum = 0, dueSum = 0;
  int64_t count = 0;
  // Kept apart from count, which skips cancelled loans. A book with nothing but cancelled loans
  // lists them over a total of 0 loans and does not claim that none were issued.
  bool listed = false;
  {
    auto q = ctx.db.LoanBook("Self", TChamaDB::kAllRows);
    for (; !q.Eof(); q.Next()) {
      const double principal = q.Float("principal_kes");
      const double due = q.Float("balance_due_kes");
      // A loan cancelled as a mistake stays listed, with its reason, but counts in no total.
      const std::string cancelReason = q.Text("cancel_reason");
      // The reason doubles as the mark: a loan counts as cancelled exactly when this text is not
      // empty, whatever its status says.
      const bool cancelled = !cancelReason.empty();
      if (!cancelled) {
        principalSum += principal;
        dueSum += due;
        ++count;
      }
      listed = true;
      const std::string status = q.Text("status");
      // Names are escaped one by one and then joined with entities. Escaping the joined text would
      // turn those entities into visible codes.
      std::string guarantor = Esc(q.Text("g1_nm"));
      if (const std::string second = q.Text("g2_nm"); !second.empty()) guarantor += " &amp; " + Esc(second);
      if (cancelled) guarantor += " &middot; Cancelled: " + Esc(cancelReason);
      // The status colour is chosen in order: green for CLEARED, then grey for a cancelled loan,
      // amber for the rest. A cancelled loan with the status CLEARED would therefore be green. Its
      // amounts are printed like those of other loans although the foot leaves them out.
      Fill(out, kLoanRow,
           {Esc(q.Text("loan_no")), Esc(q.Text("full_name")), Esc(q.Text("member_no")),
            guarantor, Money(principal), Money(q.Float("interest_kes")),
            Money(q.Float("amount_repaid_kes")), Money(due),
            status == "CLEARED" ? "#15803d" : cancelled ? "#64748b" : "#b45309", Esc(status)});
    }
  }
  if (!listed) {
    out +=
        "<tr><td colspan=\"7\" style=\"padding:18px;text-align:center;color:#64748b\">No loans "
        "issued yet.</td></tr>";
  }
  CloseTable(out, Fill(kLoanFoot, {std::to_string(count), Money(principalSum), Money(dueSum)}));
  out += TReceiptFormatter::SignatureBlockHtml(s, ctx.today);
}

// Prints the member card, the receipts, then the balance corrections. The member is looked up
// first because the document number, the card and both listings depend on that row.
void PassbookReportBody(const ReportContext& ctx, int64_t memberId, std::string& out) {
  const TChamaSettings& s = ctx.settings;
  // Filled from the row that was found, not from memberId, which may be 0 when the first member is
  // shown.
  int64_t id = 0;
  {
    // An id below 1 asks for the first member. An id from 1 up that matches nobody does not fall
    // back to the first one; it ends in the message below.
    auto q = memberId >= 1 ? ctx.db.MemberById(memberId) : ctx.db.FirstMember();
    if (q.Eof()) {
      out += TReceiptFormatter::ReportHeaderHtml(s, "PASS-EMPTY",
                                                 "Individual Member Passbook Statement");
      out +=
          "<p style=\"padding:18px;text-align:center;color:#64748b\">Register a member first "
          "to preview a passbook statement.</p>";
      // Leaves with the letterhead and the message alone, so no table or signature row follows.
      return;
    }
    id = q.Int("id");
    const std::string memberNo = q.Text("member_no");
    const std::string phone = q.Text("phone_no");
    out += TReceiptFormatter::ReportHeaderHtml(
        s, "PSB-" + memberNo + "-" + YearText(ctx.now),
        "Individual " + s.member_singular + " Passbook Statement");
    // A plus sign is put before the stored number; without a number the card says On File, and not
    // a lone plus sign.
    Fill(out, kMemberCard,
         {Esc(q.Text("full_name")), Esc(memberNo), phone.empty() ? "On File" : Esc("+" + phone),
          ctx.colour, Money(q.Float("shares_kes")), Money(q.Float("active_loan_bal_kes"))});
    if (const std::string leftOn = q.Text("left_on"); !leftOn.empty())
      Fill(out, kLeftNote, {Esc(leftOn)});
  }

  OpenTable(out, kPassbookHead);
  // Set by a receipt here or by a correction further down; the empty table message appears when
  // neither was found.
  bool any = false;
  {
    auto q = ctx.db.MemberReceipts(id);
    for (; !q.Eof(); q.Next()) {
      any = true;
      // Welfare and fines share one column, so 200 and 50 show as 250. Sixteen characters of a
      // time written as yyyy-mm-dd hh:mm:ss keep the date, hour and minute and drop the seconds.
      Fill(out, kPassbookRow,
           {Esc(q.Text("receipt_no")) + CorrectionNote(q),
            Esc(std::string(FirstChars(q.Text("created_at"), 16))),
            Money(q.Float("shares_paid_kes")),
            Money(q.Float("welfare_paid_kes") + q.Float("fines_paid_kes")),
            Money(q.Float("loan_repaid_kes")), Money(q.Float("total_paid_kes"))});
    }
  }
  // Corrections of the opening balances, oldest first, after the receipts: they explain a total
  // that the receipts alone do not add up to.
  {
    // The listing call needs somewhere to put its count; the value is not used here.
    int64_t total = 0;
    // Rows are held back here, unlike the receipts, because they are printed in the reverse of the
    // order in which they are read.
    std::vector<std::string> rows;
    for (auto q = ctx.db.ListMemberAdjustments(id, {0, TChamaDB::kAllRows}, total); !q.Eof();
         q.Next()) {
      const double shares = q.Float("shares_kes"), welfare = q.Float("welfare_kes");
      std::string row;
      // The total is the net of both corrections: 1,000 on shares and -200 on welfare give 800.
      // The loan column is a fixed zero, as a correction row carries shares and welfare only.
      Fill(row, kPassbookRow,
           {"BALANCE CORRECTION<br><span style=\"font-size:10px;font-weight:700;color:#b45309\">" +
                Esc(q.Text("reason")) + "</span>",
            Esc(std::string(FirstChars(q.Text("made_at"), 16))), Money(shares), Money(welfare),
            Money(0), Money(shares + welfare)});
      rows.push_back(std::move(row));
    }
    // Walks the collected rows from the back, which puts the oldest correction first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) out += *it;
    // A member with corrections but no receipts has rows in the table, so the message must stay
    // away.
    any = any || !rows.empty();
  }
  if (!any) {
    out +=
        "<tr><td colspan=\"6\" style=\"padding:16px;text-align:center;color:#64748b\">No "
        "passbook receipts recorded yet.</td></tr>";
  }
  // No foot row: the share total and the loan balance stand in the member card above.
  CloseTable(out, "");
  out += TReceiptFormatter::SignatureBlockHtml(s, ctx.today);
}

}  // namespace tandaro::documents
