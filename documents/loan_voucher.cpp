// The loan and guarantor voucher that the borrower, the guarantors and the officials sign.
#include <algorithm>
#include <cmath>
#include <cstdio>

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

// The whole voucher as one Fill template. Its placeholders are matched by position with the list
// in LoanVoucherHtml, so adding, removing or moving one means changing that list in the same
// place. Literal percent signs are doubled here because Fill turns "%%" into "%".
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
    // Repayment schedule and the borrower's and guarantors' signatures
    "%s%s"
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

// The first guarantor's text when the loan has none.
const char* const kNoGuarantor = "Self-Guaranteed";

// Shared style of the schedule's cells, joined into the row template as a string literal when
// compiled. It must hold no percent sign, because Fill reads the row.
#define SCHED_CELL "padding:6px 10px;border-top:1px solid #e2e8f0"
// This part is appended as it stands, without Fill, so its percent signs are single; doubled ones
// would reach the page.
const char* const kScheduleHead =
    "<div class=\"jr-table-wrap\" style=\"width:100%;margin-bottom:16px\">"
    "<div style=\"font-size:10.5px;font-weight:800;letter-spacing:0.6px;color:#64748b;"
    "margin-bottom:6px\">REPAYMENT SCHEDULE</div>"
    "<table style=\"width:100%;border-collapse:collapse;border:1px solid #cbd5e1;"
    "font-size:12px\"><thead><tr style=\"background:#f1f5f9\">"
    "<th style=\"text-align:left;padding:7px 10px\">INSTALMENT</th>"
    "<th style=\"text-align:left;padding:7px 10px\">DUE BY</th>"
    "<th style=\"text-align:right;padding:7px 10px\">AMOUNT</th>"
    "<th style=\"text-align:right;padding:7px 10px\">BALANCE AFTER</th>"
    "</tr></thead><tbody>";
// Takes five values: instalment number, term, due date, amount and balance after.
const char* const kScheduleRow =
    "<tr><td style=\"" SCHED_CELL "\">%s of %s</td><td style=\"" SCHED_CELL "\">%s</td>"
    "<td style=\"" SCHED_CELL ";text-align:right;font-family:monospace;white-space:nowrap\">"
    "KES %s</td><td style=\"" SCHED_CELL ";text-align:right;font-family:monospace;"
    "white-space:nowrap\">KES %s</td></tr>";
#undef SCHED_CELL

// Takes the signer's name and then the role, both of which the caller must already have escaped.
const char* const kPartySignature =
    "<div style=\"text-align:center\"><div style=\"height:32px;border-bottom:1.5px solid "
    "#334155\"></div><div style=\"font-size:11.5px;font-weight:800;margin-top:5px\">%s</div>"
    "<div style=\"font-size:10.5px;color:#64748b;margin-top:2px\">%s &middot; Date: ____</div>"
    "</div>";

// The stamp's date "yyyy-mm-dd…" moved on by `months` calendar months, the day kept where the
// month has it and otherwise the month's last day; "" when the stamp is no date.
std::string MonthsLater(const std::string& stamp, int64_t months) {
  int y = 0, m = 0, d = 0;
  // The day has no upper check here because it is cut to the month's length below. Text after the
  // tenth character, such as a time, is ignored.
  if (stamp.size() < 10 || std::sscanf(stamp.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 ||
      m > 12 || d < 1)
    return "";
  // Counting in whole months lets division and remainder carry over the year. For "2024-01-31"
  // plus 1 the index is 24289, which gives year 2024 and month 2, and the day drops from 31 to 29
  // because 2024 is a leap year.
  const int64_t index = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  y = static_cast<int>(index / 12);
  m = static_cast<int>(index % 12) + 1;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int last = m == 2 && leap ? 29 : kDays[m - 1];
  char out[16];
  // Counting from the original day each time keeps a short month from shortening the later ones: a
  // loan of 31 January is due on 31 March again after the end of February.
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d < last ? d : last);
  return out;
}

// The schedule lists at most this many rows; a longer term's last row gathers the rest, so a
// term typed with too many digits cannot make the voucher endless.
constexpr int64_t kMaxScheduleRows = 360;

// Equal monthly instalments of the total repayable, due a month apart from the issue date; the
// last takes the cents left over, so the instalments add up to the total exactly.
std::string ScheduleHtml(const TLoanRecord& loan) {
  // A term below one month counts as one, which also keeps the division below away from zero.
  const int64_t months = loan.months_term < 1 ? 1 : loan.months_term;
  const int64_t rows = std::min(months, kMaxScheduleRows);
  // Whole cents avoid the drift of repeated floating-point subtraction. Rounding matters because a
  // product that lands just under a whole cent would otherwise lose that cent when cast.
  const int64_t totalCents = static_cast<int64_t>(std::llround(loan.total_repayable_kes * 100));
  // The division drops the remainder, which stays in left for the last row. For 1,000.00 over 3
  // months each is 333.33, and the last instalment is 333.34.
  const int64_t each = totalCents / months;
  std::string out = kScheduleHead;
  int64_t left = totalCents;
  for (int64_t k = 1; k <= rows; ++k) {
    const bool last = k == rows;
    // Taking everything left brings the balance of the final row to exactly zero, whether it
    // stands for one instalment or for many.
    const int64_t due = last ? left : each;
    left -= due;
    // A gathered row shows its range. A term of 400 months has 360 rows, and the last is numbered
    // "360-400", covers 41 instalments and carries the due date of month 400.
    const std::string number =
        last && months > rows ? std::to_string(k) + "-" + std::to_string(months)
                              : std::to_string(k);
    // The last row is dated by the full term, the others by their own number. Above 1440 months
    // the final date is left blank, so MonthsLater never has to fit a year from an enormous term
    // into an int.
    Fill(out, kScheduleRow,
         {number, std::to_string(months),
          last && months > kMaxScheduleRows * 4 ? "" : MonthsLater(loan.issued_at, last ? months : k),
          Money(static_cast<double>(due) / 100), Money(static_cast<double>(left) / 100)});
  }
  out += "</tbody></table></div>";
  return out;
}

// A signature line for the borrower and for each guarantor, named.
std::string PartySignaturesHtml(const TLoanRecord& loan, const TChamaSettings& s) {
  std::string cells;
  // Starts at 1 for the borrower and must rise with each cell added, since it becomes the number
  // of equal grid columns.
  int count = 1;
  Fill(cells, kPartySignature,
       {TReceiptFormatter::HtmlEscape(loan.full_name + " (" + loan.member_no + ")"),
        "Borrowing " + TReceiptFormatter::HtmlEscape(s.member_singular)});
  // The braced list holds copies of both names, which live until the loop ends, so the reference
  // stays valid.
  for (const std::string& g : {loan.g1_nm, loan.g2_nm}) {
    // The comparison is exact: a stored text that differs from kNoGuarantor in case or spacing
    // would get a signature line as if it were a person.
    if (Trim(g).empty() || g == kNoGuarantor) continue;
    Fill(cells, kPartySignature, {TReceiptFormatter::HtmlEscape(g), "Guarantor"});
    ++count;
  }
  return "<div style=\"display:grid;grid-template-columns:repeat(" + std::to_string(count) +
         ",1fr);gap:16px;align-items:end;margin-bottom:18px\">" + cells + "</div>";
}

}  // namespace

// Lays out the figures stored in the loan record. Interest, total and balance are not recomputed
// here; only the schedule is derived, from the total, the term and the issue date.
std::string TReceiptFormatter::LoanVoucherHtml(const TLoanRecord& loan, const TChamaSettings& s) {
  const std::string colour = HtmlEscape(BrandColor(s));
  // Escaped piece by piece because the joining "&amp;" is already markup. The finished string goes
  // into the template as it is; escaping it again would print "&amp;" on the page.
  std::string guarantors = HtmlEscape(loan.g1_nm);
  if (!Trim(loan.g2_nm).empty()) guarantors += " &amp; " + HtmlEscape(loan.g2_nm);
  // Kept as plain text, whether default or typed, and escaped once when it is placed below.
  const std::string purpose = Trim(loan.purpose_note).empty()
                                  ? std::string("Table-Banking / Development Facility")
                                  : loan.purpose_note;
  // A loan cancelled as a mistake keeps its voucher, stamped and marked with the reason.
  const bool cancelled = !loan.cancel_reason.empty();
  // Fill throws when the number of values is wrong but cannot notice two that are swapped, so the
  // order here must be checked against kVoucher by eye. Plain text is escaped on this list, while
  // the group mark, guarantors, schedule, signature lines and stamp arrive as ready HTML.
  // Cancelling changes only the balance, the status and the stamp word; principal, schedule and
  // signature lines print as for any other loan.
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
                         ScheduleHtml(loan),
                         PartySignaturesHtml(loan, s),
                         HtmlEscape(s.sign3_title),
                         HtmlEscape(s.sign2_title),
                         HtmlEscape(s.sign1_title),
                         StampSvg(s, loan.issued_at, cancelled ? "CANCELLED" : "APPROVED")});
}
