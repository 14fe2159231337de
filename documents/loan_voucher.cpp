// The loan and guarantor voucher that the borrower, the guarantors and the officials sign.
#include "documents/doc_text.h"
#include "documents/ureceipt.h"
#include "ledger/money_text.h"
#include "base/text_util.h"

using tandaro::documents::BrandColor;
using tandaro::documents::Fill;
using tandaro::documents::Fixed;
using tandaro::documents::Money;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

const char* const kVoucher =
    "<div class=\"jr-paper\" style=\"background:#ffffff;color:#0f172a;padding:34px 40px;"
    "border-radius:14px;border:2px solid %s;max-width:860px;margin:0 auto;"
    "font-family:'Inter',system-ui,sans-serif;box-sizing:border-box;overflow:hidden\">"
    // Letterhead
    "<div style=\"display:flex;justify-content:space-between;align-items:flex-start;gap:16px;"
    "border-bottom:2px solid #cbd5e1;padding-bottom:14px;margin-bottom:16px\">"
    "<div style=\"display:flex;align-items:center;gap:14px;min-width:0\">%s<div>"
    "<div style=\"font-size:19px;font-weight:900;color:%s;text-transform:uppercase;"
    "letter-spacing:0.3px;line-height:1.2\">%s</div>"
    "<div style=\"font-size:12px;font-style:italic;color:#475569;margin-top:3px\">%s</div>"
    "<div style=\"font-size:11.5px;color:#64748b;margin-top:4px\">%s &middot; %s</div>"
    "</div></div>"
    "<div style=\"text-align:right;background:#f8fafc;border:1px solid #cbd5e1;"
    "border-radius:10px;padding:10px 14px;min-width:175px\">"
    "<div style=\"font-size:10px;font-weight:800;text-transform:uppercase;letter-spacing:0.8px;"
    "color:#64748b;white-space:nowrap\">LOAN &amp; GUARANTOR VOUCHER</div>"
    "<div style=\"font-size:15px;font-weight:900;font-family:monospace;white-space:nowrap;"
    "margin-top:4px\">%s</div>"
    "<div style=\"font-size:11px;color:#475569;margin-top:3px\">%s</div>"
    "</div></div>"
    // Parties
    "<div style=\"display:grid;grid-template-columns:1fr 1fr;gap:14px;background:#f8fafc;"
    "border:1px solid #cbd5e1;border-radius:10px;padding:12px 16px;margin-bottom:14px;"
    "font-size:13px\">"
    "<div><div style=\"font-size:10.5px;font-weight:800;letter-spacing:0.6px;color:#64748b\">"
    "BORROWING %s</div>"
    "<div style=\"font-size:16px;font-weight:900;margin-top:3px\">%s (%s)</div>"
    "<div style=\"margin-top:3px;color:#334155\">Own Shares at Appraisal: <strong>KES %s"
    "</strong></div></div>"
    "<div style=\"text-align:right\"><div style=\"font-size:10.5px;font-weight:800;"
    "letter-spacing:0.6px;color:#64748b\">GUARANTOR SECURITY BACKING</div>"
    "<div style=\"font-size:13.5px;font-weight:800;margin-top:3px\">%s</div>"
    "<div style=\"margin-top:3px;color:#15803d;font-weight:700\">Combined Backing: KES %s "
    "(100%%+ Covered)</div></div></div>"
    // Terms
    "<div class=\"jr-table-wrap\" style=\"width:100%%;overflow-x:auto;margin-bottom:16px\">"
    "<table style=\"width:100%%;border-collapse:collapse;border:1px solid #cbd5e1;"
    "font-size:12.5px\"><thead><tr style=\"background:#1e293b;color:#ffffff\">"
    "<th style=\"text-align:left;padding:9px 10px\">PRINCIPAL ISSUED</th>"
    "<th style=\"text-align:center;padding:9px 10px\">RATE &amp; TERM</th>"
    "<th style=\"text-align:right;padding:9px 10px\">INTEREST</th>"
    "<th style=\"text-align:right;padding:9px 10px\">TOTAL REPAYABLE</th>"
    "<th style=\"text-align:right;padding:9px 10px\">BALANCE DUE</th>"
    "<th style=\"text-align:center;padding:9px 10px\">STATUS</th>"
    "</tr></thead><tbody><tr>"
    "<td style=\"padding:10px;border-top:1px solid #cbd5e1;font-family:monospace;"
    "white-space:nowrap;"
    "font-weight:800\">KES %s</td>"
    "<td style=\"padding:10px;border-top:1px solid #cbd5e1;text-align:center\">"
    "%s%% / mo &times; %s mo</td>"
    "<td style=\"padding:10px;border-top:1px solid #cbd5e1;text-align:right;"
    "font-family:monospace;white-space:nowrap\">KES %s</td>"
    "<td style=\"padding:10px;border-top:1px solid #cbd5e1;text-align:right;"
    "font-family:monospace;white-space:nowrap;font-weight:800\">KES %s</td>"
    "<td style=\"padding:10px;border-top:1px solid #cbd5e1;text-align:right;"
    "font-family:monospace;white-space:nowrap;font-weight:900;color:%s\">KES %s</td>"
    "<td style=\"padding:10px;border-top:1px solid #cbd5e1;text-align:center;"
    "font-weight:800\">%s</td>"
    "</tr></tbody></table></div>"
    // Purpose
    "<div style=\"background:#f8fafc;border-left:4px solid %s;border-radius:6px;"
    "padding:10px 14px;font-size:12px;margin-bottom:16px\">"
    "<strong>Purpose / Committee Minute:</strong> %s &middot; "
    "<strong>Principal in Words:</strong> <em>%s</em></div>"
    // Signatures and stamp
    "<div style=\"display:grid;grid-template-columns:1fr 1fr 1fr auto;gap:16px;"
    "align-items:end;border-top:1px dashed #cbd5e1;padding-top:14px\">"
    "<div style=\"text-align:center\"><div style=\"height:32px;border-bottom:1.5px solid #334155"
    "\"></div><div style=\"font-size:11.5px;font-weight:800;margin-top:5px\">%s</div></div>"
    "<div style=\"text-align:center\"><div style=\"height:32px;border-bottom:1.5px solid #334155"
    "\"></div><div style=\"font-size:11.5px;font-weight:800;margin-top:5px\">%s</div></div>"
    "<div style=\"text-align:center\"><div style=\"height:32px;border-bottom:1.5px solid #334155"
    "\"></div><div style=\"font-size:11.5px;font-weight:800;margin-top:5px\">%s</div></div>"
    "%s</div>"
    "</div>";

}  // namespace

std::string TReceiptFormatter::LoanVoucherHtml(const TLoanRecord& loan, const TChamaSettings& s) {
  const std::string colour = HtmlEscape(BrandColor(s));
  std::string guarantors = HtmlEscape(loan.g1_nm);
  if (!Trim(loan.g2_nm).empty()) guarantors += " &amp; " + HtmlEscape(loan.g2_nm);
  const std::string purpose = Trim(loan.purpose_note).empty()
                                  ? std::string("Table-Banking / Development Facility")
                                  : loan.purpose_note;
  // A loan cancelled as a mistake keeps its voucher, stamped and marked with the reason.
  const bool cancelled = !loan.cancel_reason.empty();
  return Fill(kVoucher, {colour,
                         GroupMarkHtml(s, 58),
                         colour,
                         HtmlEscape(s.group_name),
                         HtmlEscape(s.motto),
                         HtmlEscape(s.address_line),
                         HtmlEscape(s.phone_email),
                         HtmlEscape(loan.loan_no),
                         HtmlEscape(loan.issued_at),
                         HtmlEscape(UpperAscii(s.member_singular)),
                         HtmlEscape(loan.full_name),
                         HtmlEscape(loan.member_no),
                         Money(loan.borrower_shares_kes),
                         guarantors,
                         Money(loan.combined_backing_kes),
                         Money(loan.principal_kes),
                         Fixed(loan.rate_pct_per_month, 2),
                         std::to_string(loan.months_term),
                         Money(loan.interest_kes),
                         Money(loan.total_repayable_kes),
                         colour,
                         Money(cancelled ? 0.0 : loan.balance_due_kes),  // nothing is owed
                         cancelled ? HtmlEscape(loan.status + ": " + loan.cancel_reason)
                                   : HtmlEscape(loan.status),
                         colour,
                         HtmlEscape(purpose),
                         HtmlEscape(AmountToWords(loan.principal_kes)),
                         HtmlEscape(s.sign3_title),
                         HtmlEscape(s.sign2_title),
                         HtmlEscape(s.sign1_title),
                         StampSvg(s, loan.issued_at, cancelled ? "CANCELLED" : "APPROVED")});
}
