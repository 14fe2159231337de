// The official passbook receipt: letterhead, member and channel band, contribution table,
// amount in words, barcode, treasurer's signature line and the "RECEIVED" stamp.
#include "documents/doc_text.h"
#include "documents/ureceipt.h"
#include "ledger/money_text.h"
#include "base/text_util.h"

using tandaro::documents::BrandColor;
using tandaro::documents::Fill;
using tandaro::documents::Money;
using tandaro::text::Trim;
using tandaro::text::UpperAscii;

namespace {

// One contribution row, whatever the amount's sign.
void LineRow(std::string& rows, const std::string& code, const std::string& purpose,
             double amount) {
  using F = TReceiptFormatter;
  // The row markup is fixed text; only the three cell values vary.
  Fill(rows,
       "<tr><td style=\"padding:8px 12px;border-bottom:1px solid #e2e8f0;font-family:monospace;"
       "font-size:12px;color:#64748b\">%s</td><td style=\"padding:8px 12px;border-bottom:1px "
       "solid #e2e8f0;font-weight:700;color:#0f172a\">%s</td><td style=\"padding:8px 12px;"
       "border-bottom:1px solid #e2e8f0;text-align:right;font-family:monospace;font-weight:800;"
       "color:#0f172a\">%s</td></tr>",
       {F::HtmlEscape(code), F::HtmlEscape(purpose), Money(amount)});
}

// The slots are filled by position from the list in OfficialReceiptHtml, 31 of them, so a slot
// added, removed or moved here needs the same change there. The brand colour takes four: the
// letterhead rule, the group name, the table head and the total. A literal percent sign is written
// twice, as in the table width, because the text goes through Fill.
const char* const kOfficialReceipt =
    "<div class=\"jr-paper\" style=\"background:#ffffff;color:#0f172a;padding:34px 40px;"
    "border-radius:14px;border:1px solid #cbd5e1;max-width:860px;margin:0 auto;"
    "font-family:'Inter',system-ui,sans-serif;box-sizing:border-box;overflow:hidden\">"
    // Letterhead
    "<div style=\"display:flex;justify-content:space-between;align-items:flex-start;gap:18px;"
    "border-bottom:3px double %s;padding-bottom:16px;margin-bottom:16px\">"
    "<div style=\"display:flex;align-items:center;gap:14px;min-width:0\">%s<div>"
    "<div style=\"font-size:20px;font-weight:900;color:%s;text-transform:uppercase;"
    "letter-spacing:0.3px;line-height:1.2\">%s</div>"
    "<div style=\"font-size:12.5px;font-style:italic;color:#475569;margin-top:3px\">%s</div>"
    "<div style=\"font-size:11.5px;color:#64748b;margin-top:4px\">%s &middot; %s</div>"
    "<div style=\"font-size:11.5px;font-weight:700;color:#334155;margin-top:2px\">%s</div>"
    "</div></div>"
    "<div style=\"text-align:right;background:#f8fafc;border:1px solid #cbd5e1;"
    "border-radius:10px;padding:10px 14px;min-width:175px\">"
    "<div style=\"font-size:10px;font-weight:800;text-transform:uppercase;letter-spacing:0.8px;"
    "color:#64748b\">%s</div>"
    "<div style=\"font-size:16px;font-weight:900;font-family:monospace;white-space:nowrap;"
    "margin-top:4px\">%s</div>"
    "<div style=\"font-size:11px;color:#475569;margin-top:3px\">%s</div>"
    "</div></div>"
    // Member and payment channel band
    "<div style=\"display:grid;grid-template-columns:1fr 1fr;gap:14px;background:#f8fafc;"
    "border:1px solid #e2e8f0;border-radius:10px;padding:12px 16px;margin-bottom:14px;"
    "font-size:13px\">"
    "<div><div style=\"font-size:10.5px;font-weight:800;letter-spacing:0.6px;color:#64748b\">"
    "%s DETAILS</div>"
    "<div style=\"font-size:15px;font-weight:800;margin-top:3px\">%s</div>"
    "<div style=\"margin-top:2px;color:#334155\">Member No: <strong>%s</strong></div></div>"
    "<div style=\"text-align:right\"><div style=\"font-size:10.5px;font-weight:800;"
    "letter-spacing:0.6px;color:#64748b\">PAYMENT CHANNEL</div>"
    "<div style=\"font-size:13.5px;font-weight:700;margin-top:3px\">%s%s</div>"
    "<div style=\"margin-top:6px\">%s</div></div></div>"
    // Contribution table
    "<div class=\"jr-table-wrap\" style=\"width:100%%;overflow-x:auto;margin-bottom:14px\">"
    "<table style=\"width:100%%;border-collapse:collapse;border:1px solid #cbd5e1;"
    "font-size:13px\"><thead><tr style=\"background:%s;color:#ffffff\">"
    "<th style=\"text-align:left;padding:9px 12px;width:90px\">CODE</th>"
    "<th style=\"text-align:left;padding:9px 12px\">ACCOUNT / CONTRIBUTION PURPOSE</th>"
    "<th style=\"text-align:right;padding:9px 12px;width:165px\">AMOUNT (KES)</th>"
    "</tr></thead><tbody>%s</tbody><tfoot>"
    "<tr style=\"background:#f1f5f9;font-weight:900\">"
    "<td colspan=\"2\" style=\"padding:10px 12px;border-top:2px solid #94a3b8\">%s"
    "</td><td style=\"padding:10px 12px;border-top:2px solid #94a3b8;text-align:right;"
    "font-family:monospace;white-space:nowrap;font-size:15px;color:%s\">KES %s</td></tr>"
    "<tr style=\"background:#ffffff\"><td colspan=\"2\" style=\"padding:8px 12px;"
    "border-top:1px solid #cbd5e1;font-weight:700;color:#475569\">UPDATED CUMULATIVE SHARES: "
    "<strong>KES %s</strong></td><td style=\"padding:8px 12px;border-top:1px solid #cbd5e1;"
    "text-align:right;font-family:monospace;white-space:nowrap;font-weight:800\">Loan Bal: KES "
    "%s</td></tr>"
    "</tfoot></table></div>"
    // Amount in words
    "<div style=\"background:#fefce8;border-left:4px solid #eab308;border-radius:6px;"
    "padding:10px 14px;font-size:12.5px;margin-bottom:16px\">"
    "<strong>%s:</strong> <em>%s</em>%s</div>"
    // Footer: barcode, signature line and stamp
    "<div style=\"display:flex;justify-content:space-between;align-items:flex-end;gap:18px;"
    "border-top:1px dashed #cbd5e1;padding-top:12px\">"
    "<div style=\"min-width:0\">%s<div style=\"font-size:10.5px;color:#64748b;margin-top:6px;"
    "max-width:380px\">%s</div></div>"
    "<div style=\"display:flex;align-items:flex-end;gap:22px\"><div style=\"text-align:center\">"
    "<div style=\"width:165px;height:36px;border-bottom:1.5px solid #334155\"></div>"
    "<div style=\"font-size:12px;font-weight:800;margin-top:5px\">%s</div>"
    "<div style=\"font-size:10.5px;color:#64748b\">Official Signature &amp; Date</div></div>"
    "%s</div></div>"
    "</div>";

// Slots: background, text colour, label. The label goes in as markup so that it can carry a symbol
// entity, which is why WordingFor escapes the receipt numbers it puts there.
const char* const kPill =
    "<span style=\"display:inline-block;background:%s;color:%s;font-size:11px;font-weight:800;"
    "padding:3px 10px;border-radius:999px\">%s</span>";

// The texts that tell an ordinary receipt, a reversal and a reversed receipt apart.
struct ReceiptWording {
  // The defaults are the wording of an ordinary receipt, and WordingFor overrides what differs.
  // The plain pointers are set to string literals, which outlive the struct.
  const char* caption = "PASSBOOK RECEIPT";
  // An owned string, unlike its neighbours, because it is put together at run time. It has no
  // default; each branch of WordingFor sets it.
  std::string pill;
  const char* totalLabel = "TOTAL RECEIVED";
  const char* wordsLabel = "Amount in Words";
  const char* stampWord = "RECEIVED";
};

// Picks the wording from the two link fields of the record: the receipt this one reverses, and the
// receipt that reversed it. Both empty means an ordinary receipt.
ReceiptWording WordingFor(const TChamaReceiptRecord& r) {
  using F = TReceiptFormatter;
  ReceiptWording w;
  // Tested first, so a record with both links filled is worded as a reversal. This is the same
  // test that OfficialReceiptHtml uses to choose its rows, and the two must agree, or a receipt
  // headed as a reversal would list the wrong sign.
  if (!r.reversal_of.empty()) {
    w.caption = "REVERSAL RECEIPT";
    // For a receipt that reverses R-12 the pill reads REVERSAL OF R-12 after an arrow symbol.
    w.pill = Fill(kPill,
                  {"#fee2e2", "#991b1b", "&#8634; REVERSAL OF " + F::HtmlEscape(r.reversal_of)});
    w.totalLabel = "TOTAL REVERSED";
    w.wordsLabel = "Amount Reversed in Words";
    w.stampWord = "REVERSED";
  } else if (!r.reversed_by.empty()) {
    // A reversed receipt changes in its pill alone: caption, labels and stamp stay those of the
    // payment it recorded, and the pill names the receipt that undid it.
    w.pill = Fill(kPill, {"#fee2e2", "#991b1b", "REVERSED BY " + F::HtmlEscape(r.reversed_by)});
  } else {
    w.pill = Fill(kPill, {"#dcfce7", "#166534", "&#10003; LEDGER UPDATED"});
  }
  return w;
}

}  // namespace

// Adds a row for an amount above zero and leaves rows as it was for nothing or a negative amount.
// OfficialReceiptHtml does not go through it, since the rows of a reversal are below zero.
void TReceiptFormatter::ReceiptLineRow(std::string& rows, const std::string& code,
                                       const std::string& purpose, double amount) {
  // The limit lies under one cent, so 0.01 gets a row while the remainder of a floating point sum,
  // such as 0.000001, does not.
  if (amount > 0.004) LineRow(rows, code, purpose, amount);
}

// Builds the receipt from the record and the settings, without the database. The total and the two
// balances are printed as the record holds them: nothing is added up from the rows, and no balance
// is looked up, so printing again gives the figures stored with the receipt.
std::string TReceiptFormatter::OfficialReceiptHtml(const TChamaReceiptRecord& r,
                                                   const TChamaSettings& s) {
  // Escaped once here because it goes into style attributes in four places.
  const std::string colour = HtmlEscape(BrandColor(s));
  const ReceiptWording w = WordingFor(r);
  // A reversal's parts are the original's, negated: its rows are the ones below zero.
  const bool reversal = !r.reversal_of.empty();
  std::string rows;
  auto row = [&](const char* code, const std::string& purpose, double amount) {
    // Nothing paid means no row in either case. A payment of 500 for shares passes as 500 > 0.004;
    // its reversal holds -500 and passes as -500 < -0.004. The amount goes on with its sign.
    if (reversal ? amount < -0.004 : amount > 0.004) LineRow(rows, code, purpose, amount);
  };
  // The order of these calls is the order of the printed rows. The codes are fixed, while three of
  // the purposes take the group's own labels from the settings.
  row("SH-01", s.shares_label, r.shares_paid_kes);
  row("WF-02", s.welfare_label, r.welfare_paid_kes);
  // The ampersand is written plainly because LineRow escapes the purpose; an entity here would be
  // escaped a second time and show as its code.
  row("LN-03", "Loan Repayment (Principal & Table Interest)", r.loan_repaid_kes);
  row("FN-04", s.fine_label, r.fines_paid_kes);
  // Begins with its own separator because it follows the payment mode on the same line; without a
  // code it is empty and leaves no stray dot.
  std::string ref =
      r.ref_code.empty() ? "" : " &middot; Ref: <strong>" + HtmlEscape(r.ref_code) + "</strong>";
  // Carries its own separator for the same reason, so it reads properly after a reference or
  // straight after the payment mode.
  if (!r.made_by.empty()) ref += " &middot; Served by: <strong>" + HtmlEscape(r.made_by) + "</strong>";
  // Trim only decides whether there is a note, so one made of spaces prints nothing. A real note
  // is printed as it was entered, with its outer spaces.
  const std::string note =
      Trim(r.notes).empty() ? "" : " &middot; <strong>Note:</strong> " + HtmlEscape(r.notes);
  // Values stand in the order of the template's slots. Text from the record and the settings is
  // escaped here; the group mark, reference, pill, rows, note, barcode and stamp are markup
  // already, and escaping them would print their tags. The total in figures and the amount in
  // words come from the same field, so they cannot name different sums.
  return Fill(kOfficialReceipt, {colour,
                                 GroupMarkHtml(s, 60),
                                 colour,
                                 HtmlEscape(s.group_name),
                                 HtmlEscape(s.motto),
                                 HtmlEscape(s.address_line),
                                 HtmlEscape(s.phone_email),
                                 HtmlEscape(s.paybill_account_info),
                                 w.caption,
                                 HtmlEscape(r.receipt_no),
                                 HtmlEscape(r.created_at),
                                 HtmlEscape(UpperAscii(s.member_singular)),
                                 HtmlEscape(r.full_name),
                                 HtmlEscape(r.member_no),
                                 HtmlEscape(r.payment_mode),
                                 ref,
                                 w.pill,
                                 colour,
                                 rows,
                                 w.totalLabel,
                                 colour,
                                 Money(r.total_paid_kes),
                                 Money(r.shares_after_kes),
                                 Money(r.loan_bal_after_kes),
                                 w.wordsLabel,
                                 HtmlEscape(AmountToWords(r.total_paid_kes)),
                                 note,
                                 BarcodeSvg(r.receipt_no),
                                 HtmlEscape(s.receipt_footer),
                                 HtmlEscape(s.sign3_title),
                                 StampSvg(s, r.created_at, w.stampWord)});
}
