// The official report frame (letterhead, title band, signature row) and the treasurer report.
#include <algorithm>

#include "documents/doc_text.h"
#include "documents/report_bodies.h"
#include "documents/ureceipt.h"
#include "base/text_util.h"
#include "ledger/udb.h"
#include "platform/clock.h"

namespace tandaro::documents {
namespace {


// Assembles a report as one growing HTML string. ReportHtml loads the settings and the summary
// into a ReportContext, opens the paper div, lets the body function chosen by the key append its
// part, and closes the div. TreasurerReportBody shows the shape of a body: header first, then
// cards and table, the signature row last. Settings text is escaped before it goes into a
// template, while pieces that are markup already go in as they are.
const char* const kCard =
    "<div style=\"border:1px solid #cbd5e1;border-top:3px solid %s;border-radius:8px;"
    "padding:10px 12px\"><div style=\"font-size:10px;font-weight:800;letter-spacing:0.5px;"
    "color:#64748b\">%s</div><div style=\"font-size:16px;font-weight:900;margin-top:4px;"
    "white-space:nowrap\">KES %s</div></div>";

// The first slot sits inside the style attribute and takes extra CSS or nothing. The label slot
// takes finished markup, so a caller escapes settings text before passing it.
const char* const kLedgerRow =
    "<tr><td style=\"padding:8px 12px;border-bottom:1px solid #e2e8f0%s\">%s</td>"
    "<td style=\"padding:8px 12px;border-bottom:1px solid #e2e8f0;text-align:right;"
    "font-family:monospace;white-space:nowrap\">KES %s</td></tr>";

}  // namespace

// Opens a div and leaves it open: whoever appends this must add the closing tag after the last
// part, as ReportHtml and StatementImportHtml do. It has no slots, so it is appended directly and
// not through Fill.
const char* const kReportPaper =
    "<div class=\"jr-paper\" style=\"background:#ffffff;color:#0f172a;padding:36px 42px;"
    "border-radius:14px;border:1px solid #cbd5e1;max-width:940px;margin:0 auto;"
    "font-family:'Inter',system-ui,sans-serif;box-sizing:border-box;overflow:hidden\">";

// Opens a list table inside its scroll wrapper, with its head cells; rows follow.
void OpenTable(std::string& out, std::string_view headCells) {
  // The wrapper div, the table and its body all stay open here; CloseTable must follow once the
  // rows are in. The head cells are appended unescaped, so they have to be complete th markup.
  out +=
      "<div class=\"jr-table-wrap\" style=\"width:100%;overflow-x:auto\">"
      "<table style=\"width:100%;border-collapse:collapse;border:1px solid #cbd5e1;"
      "font-size:12px\"><thead><tr style=\"background:#1e3a8a;color:#ffffff\">";
  out += headCells;
  out += "</tr></thead><tbody>";
}

// Closes the rows, adds the foot row when there is one and closes the table.
void CloseTable(std::string& out, std::string_view footRow) {
  out += "</tbody>";
  // An empty foot row leaves out the tfoot element altogether. A foot row that is given must be a
  // complete tr, since only the tfoot tags are put around it.
  if (!footRow.empty()) {
    out += "<tfoot>";
    out += footRow;
    out += "</tfoot>";
  }
  out += "</table></div>";
}

// Appends to body without opening or closing the paper, which ReportHtml does around it. The
// document number is made from ctx.now, the same reading that gives the stamp its date, so the two
// agree.
void TreasurerReportBody(const ReportContext& ctx, std::string& body) {
  const TChamaSettings& s = ctx.settings;
  const TChamaSummary& t = ctx.summary;
  auto esc = TReceiptFormatter::HtmlEscape;
  body += TReceiptFormatter::ReportHeaderHtml(
      s, "TRZ-" + CompactDateText(ctx.now),
      "Treasurer Financial Position, Loan Book & Cash/M-Pesa Sign-Off");

  body +=
      "<div style=\"display:grid;grid-template-columns:repeat(4,1fr);gap:12px;"
      "margin-bottom:18px\">";
  Fill(body, kCard, {ctx.colour, "MEMBER SHARES", Money(t.totalSharesKES)});
  // The 0.004 margin keeps floating-point residue from raising the warning: an overdraft of 0.003
  // still gets the green card, one of 0.01 the red. The flag also picks the wording of the welfare
  // row in the table below, so card and row cannot disagree.
  const bool overdrawn = t.WelfareOverdraftKES() > 0.004;
  if (overdrawn)
    Fill(body, kCard, {"#b91c1c", "WELFARE KITTY OVERDRAWN", Money(t.welfareBalanceKES)});
  else
    Fill(body, kCard, {"#059669", "WELFARE KITTY", Money(t.welfareBalanceKES)});
  Fill(body, kCard, {"#d97706", "ACTIVE LOANS DUE", Money(t.activeLoanBalanceDueKES)});
  Fill(body, kCard, {"#16a34a", "DIVIDEND SURPLUS", Money(t.dividendPoolGrossKES)});
  body += "</div>";

  // Written out here and not through OpenTable, whose text is set at 12px where this table uses
  // 12.5px. It therefore closes its own tags and must not be paired with CloseTable.
  body +=
      "<div class=\"jr-table-wrap\" style=\"width:100%;overflow-x:auto\">"
      "<table style=\"width:100%;border-collapse:collapse;border:1px solid #cbd5e1;"
      "font-size:12.5px\"><thead><tr style=\"background:#1e3a8a;color:#ffffff\">"
      "<th style=\"text-align:left;padding:9px 12px\">GROUP FUND / LEDGER LINE</th>"
      "<th style=\"text-align:right;padding:9px 12px\">BALANCE / AMOUNT (KES)</th>"
      "</tr></thead><tbody>";
  // Begins with a semicolon because it continues the border declaration in the cell's style;
  // without it the two declarations would run together. The receipt rows pass an empty string and
  // stay in normal weight.
  const char* bold = ";font-weight:700";
  // The inner Fill builds the label first: a label "Shares", 25 members and the plural "Members"
  // give "Shares (25 Members)".
  Fill(body, kLedgerRow,
       {bold,
        Fill("%s (%s %s)",
             {esc(s.shares_label), std::to_string(t.memberCount), esc(s.member_plural)}),
        Money(t.totalSharesKES)});
  Fill(body, kLedgerRow,
       {bold, esc(s.welfare_label) + (overdrawn ? " (OVERDRAWN)" : ""),
        Money(t.welfareBalanceKES)});
  Fill(body, kLedgerRow,
       {bold, "Realized Loan Interest Collected", Money(t.totalLoanInterestEarnedKES)});
  Fill(body, kLedgerRow, {bold, esc(s.fine_label), Money(t.totalFinesKES)});
  Fill(body, kLedgerRow, {"", "M-Pesa Paybill / Till Receipts", Money(t.mpesaInKES)});
  // The ampersand is written as an entity because this fixed label does not pass through esc.
  Fill(body, kLedgerRow, {"", "Bank &amp; Table Cash Receipts", Money(t.bankCashInKES)});
  body += "</tbody></table></div>";

  body += TReceiptFormatter::SignatureBlockHtml(s, ctx.today);
}

}  // namespace tandaro::documents

using namespace tandaro::documents;

// Takes the document number and title as plain text and escapes them here, so a caller must not
// escape them first. The values follow the slots from top to bottom, with the colour used three
// times: rule, group name and title band. The production time is read from the clock here,
// separately from any time the caller holds.
std::string TReceiptFormatter::ReportHeaderHtml(const TChamaSettings& s,
                                                const std::string& documentNo,
                                                const std::string& title) {
  const std::string colour = HtmlEscape(BrandColor(s));
  return Fill(
      "<div style=\"display:flex;justify-content:space-between;align-items:flex-start;gap:18px;"
      "border-bottom:3px double %s;padding-bottom:16px;margin-bottom:18px\">"
      "<div style=\"display:flex;align-items:center;gap:14px;min-width:0\">%s<div>"
      "<div style=\"font-size:21px;font-weight:900;color:%s;text-transform:uppercase;"
      "letter-spacing:0.3px;line-height:1.2\">%s</div>"
      "<div style=\"font-size:12.5px;font-style:italic;color:#475569;margin-top:3px\">%s</div>"
      "<div style=\"font-size:11.5px;color:#64748b;margin-top:4px\">%s &middot; %s</div>"
      "</div></div>"
      "<div style=\"text-align:right;background:#f8fafc;border:1px solid #cbd5e1;"
      "border-radius:10px;padding:10px 14px;min-width:170px\">"
      "<div style=\"font-size:10px;font-weight:800;text-transform:uppercase;"
      "letter-spacing:0.8px;color:#64748b\">DOCUMENT NO</div>"
      "<div style=\"font-size:15px;font-weight:900;font-family:monospace;white-space:nowrap;"
      "margin-top:4px\">%s"
      "</div><div style=\"font-size:11px;color:#475569;margin-top:3px\">%s</div>"
      "</div></div>"
      "<div style=\"background:#f1f5f9;border-left:5px solid %s;padding:10px 16px;"
      "border-radius:6px;margin-bottom:18px\"><div style=\"font-size:14px;font-weight:900;"
      "letter-spacing:0.4px;text-transform:uppercase;color:#0f172a\">%s</div></div>",
      {colour, GroupMarkHtml(s, 60), colour, HtmlEscape(s.group_name), HtmlEscape(s.motto),
       HtmlEscape(s.address_line), HtmlEscape(s.phone_email), HtmlEscape(documentNo),
       HtmlEscape(DateTimeText(tandaro::clock::Now())), colour, HtmlEscape(title)});
}

// The signatories run from sign3 to sign1, that is prepared, verified, approved. The role texts
// hold an entity and go in unescaped, while the titles come from settings and are escaped. The
// grid's fourth, auto-width column is for the stamp.
std::string TReceiptFormatter::SignatureBlockHtml(const TChamaSettings& s,
                                                  const std::string& todayDate) {
  const char* const block =
      "<div style=\"text-align:center\"><div style=\"height:36px;border-bottom:1.5px solid "
      "#0f172a\"></div><div style=\"font-size:12px;font-weight:800;margin-top:5px\">%s</div>"
      "<div style=\"font-size:10.5px;color:#64748b;margin-top:2px\">%s</div></div>";
  std::string out =
      "<div style=\"display:grid;grid-template-columns:1fr 1fr 1fr auto;gap:18px;"
      "align-items:end;margin-top:26px;padding-top:18px;border-top:1px solid #cbd5e1\">";
  Fill(out, block, {HtmlEscape(s.sign3_title), "Prepared By &middot; Date: ____"});
  Fill(out, block, {HtmlEscape(s.sign2_title), "Verified By &middot; Date: ____"});
  Fill(out, block, {HtmlEscape(s.sign1_title), "Approved By &middot; Date: ____"});
  // StampSvg takes the word before the heading, although the heading stands above it on the stamp.
  out += StampSvg(s, todayDate, "COPY", "TREASURER'S");
  out += "</div>";
  return out;
}

std::string TReceiptFormatter::ReportHtml(TChamaDB& db, const std::string& key, int64_t memberId) {
  // The clock is read once for the whole context, so a body's dates cannot straddle midnight. The
  // initializers are positional and must follow the member order of ReportContext.
  ReportContext ctx{db, {}, {}, {}, tandaro::clock::Now(), {}};
  db.LoadSettings(ctx.settings);
  db.GetSummary(ctx.summary);
  // Needs the settings loaded above. The colour is escaped once here, which is why bodies put
  // ctx.colour into style attributes directly.
  ctx.colour = HtmlEscape(BrandColor(ctx.settings));
  ctx.today = DateText(ctx.now);

  // Trimming and lowering the key lets " Loans " select the loan book.
  const std::string kind = tandaro::text::LowerAscii(tandaro::text::Trim(key));
  // The list reports write about a kilobyte per row; room for all of them up front spares the
  // copies of a growing text (pages never written are never touched).
  const int64_t loanCount = ctx.summary.activeLoanCount + ctx.summary.clearedLoanCount;
  // Only the two list reports are sized by rows; the others get the fixed allowance.
  const int64_t rows = kind == "dividends" ? ctx.summary.memberCount
                       : kind == "loans"   ? loanCount
                                           : 0;
  std::string out;
  // Clamping at zero matters because a negative count cast to size_t would ask for an enormous
  // buffer. With 100 members the dividend report reserves 32768 + 128000 = 160768 bytes; a longer
  // text still grows as usual.
  out.reserve(static_cast<size_t>(32 * 1024 + std::max<int64_t>(rows, 0) * 1280));
  out += kReportPaper;
  if (kind == "dividends") {
    DividendReportBody(ctx, out);
  } else if (kind == "loans") {
    LoanBookReportBody(ctx, out);
  } else if (kind == "member") {
    PassbookReportBody(ctx, memberId, out);
  } else {
    // Any other key, an empty one included, ends here instead of failing.
    TreasurerReportBody(ctx, out);
  }
  out += "</div>";
  return out;
}
