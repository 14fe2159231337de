// What the official receipt, the thermal receipt and the loan voucher show for the cases a
// treasurer meets: partial receipts, empty codes and notes, hostile text, cleared loans.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "documents/ureceipt.h"

namespace {

using F = TReceiptFormatter;

// Resumes one byte after each hit and returns 0 when the needle does not occur.
size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
  return n;
}

bool Has(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

// The group name holds "<", ">" and "&" so that tests using it can tell escaped output from raw
// output. The empty brand colour makes the documents fall back to #7c3aed, which several tests
// look for.
TChamaSettings Group() {
  TChamaSettings s;
  s.group_name = "Umoja <Chama> & Co";
  s.address_line = "P.O. Box 1";
  s.paybill_account_info = "Paybill 1";
  s.receipt_footer = "Thank you";
  s.brand_color = "";
  s.member_singular = "Chama Member";
  s.shares_label = "Monthly Table Shares";
  s.welfare_label = "Welfare Kitty";
  s.fine_label = "Fines";
  s.sign1_title = "Chair";
  s.sign2_title = "Secretary";
  s.sign3_title = "Treasurer";
  return s;
}

// The amounts, reference, notes and server name are left at the record's own defaults. The tests
// count on those being zero or empty and set just the fields their case needs.
TChamaReceiptRecord Receipt() {
  TChamaReceiptRecord r;
  r.receipt_no = "CHM-2026-0007";
  r.member_no = "CHM001";
  r.full_name = "Jane Wanjiru";
  r.payment_mode = "CASH";
  r.created_at = "2025-03-05 14:07:33";
  return r;
}

TEST(ReceiptLineRow, AppendsOneRowAboveHalfACent) {
  std::string rows = "<tr>x</tr>";
  // `rows` starts with content to show that the function appends rather than replaces. The label
  // is escaped, and the amount gets a thousands separator and two decimals.
  F::ReceiptLineRow(rows, "WF-02", "Welfare & <Kitty>", 1234.5);
  EXPECT_EQ(rows,
            "<tr>x</tr><tr><td style=\"padding:8px 12px;border-bottom:1px solid #e2e8f0;"
            "font-family:monospace;font-size:12px;color:#64748b\">WF-02</td><td "
            "style=\"padding:8px 12px;border-bottom:1px solid #e2e8f0;font-weight:700;"
            "color:#0f172a\">Welfare &amp; &lt;Kitty&gt;</td><td style=\"padding:8px 12px;"
            "border-bottom:1px solid #e2e8f0;text-align:right;font-family:monospace;"
            "font-weight:800;color:#0f172a\">1,234.50</td></tr>");
  // 0.004 would print as 0.00, so it is dropped just like a true zero; a negative amount gives no
  // row either.
  for (double amount : {0.004, 0.0, -25.0}) {
    std::string none;
    F::ReceiptLineRow(none, "SH-01", "Shares", amount);
    EXPECT_EQ(none, "") << amount;
  }
}

TEST(OfficialReceipt, SharesOnlyReceiptHasOneRow) {
  TChamaReceiptRecord r = Receipt();
  r.shares_paid_kes = r.total_paid_kes = 1500;
  const std::string html = F::OfficialReceiptHtml(r, Group());
  // Counts item rows by their bare opening tags. The total is in a table cell too, yet its row
  // must not match this pattern, or the count would be 2.
  EXPECT_EQ(CountOf(html, "<tr><td"), 1u);
  EXPECT_TRUE(Has(html, ">SH-01</td>"));
  EXPECT_TRUE(Has(html, "TOTAL RECEIVED"));
  EXPECT_TRUE(Has(html, ">KES 1,500.00</td>"));
  EXPECT_TRUE(Has(html, "<em>Kenya Shillings One Thousand Five Hundred Only</em></div>"));

  const std::string text = F::ThermalReceiptText(r, Group());
  // Amounts are right-aligned to the 42 columns of the roll: 21 characters of indented label, 13
  // spaces and 8 for "1,500.00".
  EXPECT_TRUE(Has(text, " Monthly Table Shares             1,500.00\r\n"));
  // The leading space ties the search to the start of an item row, where labels are indented by
  // one.
  EXPECT_FALSE(Has(text, " Welfare Kitty"));
  EXPECT_TRUE(Has(text, " TOTAL RECEIVED (KES)             1,500.00\r\n"));
}

TEST(OfficialReceipt, AllZeroReceiptKeepsTotals) {
  const TChamaReceiptRecord r = Receipt();
  const std::string html = F::OfficialReceiptHtml(r, Group());
  // Without amounts the table body is empty but still present, and the total is printed as zero
  // rather than left out.
  EXPECT_TRUE(Has(html, "<tbody></tbody>"));
  EXPECT_TRUE(Has(html, ">KES 0.00</td>"));
  const std::string text = F::ThermalReceiptText(r, Group());
  // The same 42 columns as above: 21 characters of label, 17 spaces and 4 for "0.00".
  EXPECT_TRUE(Has(text, " TOTAL RECEIVED (KES)" + std::string(17, ' ') + "0.00\r\n"));
  // the split head is followed directly by the rule before the total
  EXPECT_TRUE(Has(text, "AMOUNT KES\r\n" + std::string(42, '-') + "\r\n" + std::string(42, '-')));
}

TEST(OfficialReceipt, ReferenceServedByAndNoteFragmentsOnlyWhenPresent) {
  TChamaReceiptRecord r = Receipt();
  // A note of spaces must be treated as missing, so neither document may print the "Note:" label
  // for it.
  r.notes = "   ";
  std::string html = F::OfficialReceiptHtml(r, Group());
  std::string text = F::ThermalReceiptText(r, Group());
  EXPECT_FALSE(Has(html, "Ref:"));
  EXPECT_FALSE(Has(html, "Note:"));
  // Joining the two texts checks both documents with one search.
  EXPECT_FALSE(Has(html + text, "Served by"));  // a receipt from before it was kept
  // The line break directly after CASH shows that an empty reference leaves no empty brackets
  // behind.
  EXPECT_TRUE(Has(text, "Payment Mode   : CASH\r\n"));
  EXPECT_FALSE(Has(text, "Note:"));

  r.payment_mode = "M-Pesa";
  r.ref_code = "QK7<ABC>";
  r.notes = "Paid for \"Mama\" & kids";
  // The record was changed, so both texts have to be built again; they are plain strings and do
  // not follow the record.
  html = F::OfficialReceiptHtml(r, Group());
  text = F::ThermalReceiptText(r, Group());
  // The brackets in the reference are escaped, while the middle dot and the strong tags around it
  // are the formatter's own markup and stay as they are.
  EXPECT_TRUE(Has(html, ">M-Pesa &middot; Ref: <strong>QK7&lt;ABC&gt;</strong></div>"));
  EXPECT_TRUE(Has(html, " &middot; <strong>Note:</strong> Paid for &quot;Mama&quot; &amp; kids"));
  // the thermal text is printed as is, never escaped
  EXPECT_TRUE(Has(text, "Payment Mode   : M-Pesa [QK7<ABC>]\r\n"));
  EXPECT_TRUE(Has(text, "Note: Paid for \"Mama\" & kids\r\n"));

  r.made_by = "Mary <Wambui>";
  html = F::OfficialReceiptHtml(r, Group());
  text = F::ThermalReceiptText(r, Group());
  // Fixes the order as well as the escaping: the server's name comes after the reference on the
  // same line.
  EXPECT_TRUE(Has(html, "QK7&lt;ABC&gt;</strong> &middot; Served by: <strong>Mary &lt;Wambui&gt;</strong>"));
  // On the roll the name gets a line of its own, directly below the payment mode. Labels are
  // padded to 15 characters so that the colons line up.
  EXPECT_TRUE(Has(text, "Payment Mode   : M-Pesa [QK7<ABC>]\r\nServed by      : Mary <Wambui>\r\n"));
  // The group name is upper-cased for the roll, and its "&" stays a plain character.
  EXPECT_TRUE(Has(text, "UMOJA <CHAMA> & CO"));
}

TEST(OfficialReceipt, UserTextIsEscapedAndColourDefaults) {
  TChamaReceiptRecord r = Receipt();
  r.full_name = "<script>alert(1)</script>";
  const std::string html = F::OfficialReceiptHtml(r, Group());
  // Looks through the whole document, so the name must be escaped wherever it is printed, not just
  // in the member's details.
  EXPECT_FALSE(Has(html, "<script>"));
  EXPECT_TRUE(Has(html, "&lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_TRUE(Has(html, ">Umoja &lt;Chama&gt; &amp; Co</div>"));
  EXPECT_TRUE(Has(html, "border-bottom:3px double #7c3aed"));
  // The heading is built from the singular member label in the settings, in upper case.
  EXPECT_TRUE(Has(html, ">CHAMA MEMBER DETAILS</div>"));
  EXPECT_EQ(html.rfind("<div class=\"jr-paper\"", 0), 0u);

  const std::string text = F::ThermalReceiptText(r, Group());
  // Plain text has no tags to break, so the same name appears here unchanged.
  EXPECT_TRUE(Has(text, "Chama Member   : <script>alert(1)</script>\r\n"));
}

TEST(ThermalReceipt, EveryLineEndsInCrLfAndFitsTheRoll) {
  TChamaReceiptRecord r = Receipt();
  // Large amounts make the widest rows: "1,234,567.89" takes 12 of the 42 columns, and the total
  // is just as wide.
  r.shares_paid_kes = 1234567.89;
  r.welfare_paid_kes = 250;
  r.total_paid_kes = 1234817.89;
  r.notes = "A long note that certainly needs more than one line of the 42 columns";
  const std::string text = F::ThermalReceiptText(r, Group());
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  size_t start = 0;
  // `start` is the first byte of a line and `end` its line feed, so the visible length, without
  // the carriage return, is end - 1 - start.
  for (size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    // Makes sure there is a byte before the line feed within this line; otherwise the next check
    // would look into the line before it, or before the text.
    ASSERT_GT(end, start);
    EXPECT_EQ(text[end - 1], '\r');
    EXPECT_LE(end - 1 - start, 42u) << text.substr(start, end - start);
  }
  // After the last pass `start` lies one past the last line feed. Being equal to the size means no
  // unterminated text was left unchecked.
  EXPECT_EQ(start, text.size());
  EXPECT_TRUE(Has(text, "Treasurer: ____________________\r\n"));
}

// The figures agree with each other: 3.5% of 30,000 is 1,050 a month, times 12 is 12,600 interest,
// and 30,000 + 12,600 = 42,600 to repay. A test that changes the term or the total does not
// recompute the rest, so keep that in mind when using other fields.
TLoanRecord Loan() {
  TLoanRecord l;
  l.loan_no = "LN-2026-0003";
  l.member_no = "CHM002";
  l.full_name = "Peter Otieno";
  l.principal_kes = 30000;
  l.rate_pct_per_month = 3.5;
  l.months_term = 12;
  l.interest_kes = 12600;
  l.total_repayable_kes = 42600;
  l.balance_due_kes = 42600;
  l.g1_nm = "Self-Guaranteed";
  l.status = "ACTIVE";
  l.issued_at = "2026-03-02 09:15";
  return l;
}

TEST(LoanVoucher, GuarantorText) {
  TLoanRecord l = Loan();
  std::string html = F::LoanVoucherHtml(l, Group());
  EXPECT_TRUE(Has(html, ">Self-Guaranteed</div>"));
  // With a single guarantor text there must be no joining "&amp;" and second name.
  EXPECT_FALSE(Has(html, " &amp; Jane"));

  l.g1_nm = "Jane Wanjiru (CHM001)";
  // A second guarantor made of spaces counts as absent, so the first name stands alone without a
  // dangling "&amp;".
  l.g2_nm = "  ";
  EXPECT_TRUE(Has(F::LoanVoucherHtml(l, Group()), ">Jane Wanjiru (CHM001)</div>"));
  // The "&amp;" between the names is the formatter's, while the brackets in the second name are
  // user text and come out escaped.
  l.g2_nm = "Mary <M> (CHM004)";
  EXPECT_TRUE(Has(F::LoanVoucherHtml(l, Group()),
                  ">Jane Wanjiru (CHM001) &amp; Mary &lt;M&gt; (CHM004)</div>"));
}

// Rows of the repayment schedule as "n of N|due|amount|balance".
std::vector<std::string> ScheduleRows(const std::string& html) {
  // Amount and balance are captured without the "KES " before them but with their thousands
  // separators, so expected rows must be written as "3,550.00".
  std::regex row(">(\\d+ of \\d+)</td><td[^>]*>([^<]*)</td><td[^>]*>KES ([^<]*)</td><td[^>]*>KES ([^<]*)</td>");
  std::vector<std::string> out;
  for (std::sregex_iterator it(html.begin(), html.end(), row), end; it != end; ++it)
    out.push_back((*it)[1].str() + "|" + (*it)[2].str() + "|" + (*it)[3].str() + "|" + (*it)[4].str());
  return out;
}

TEST(LoanVoucher, RepaymentScheduleAddsUpToTheTotalMonthByMonth) {
  TLoanRecord l = Loan();
  l.months_term = 3;
  l.total_repayable_kes = 1000.01;
  l.issued_at = "2026-01-31 09:15:00";  // month ends and a February
  // Instalments are rounded down to the cent and the last one takes the rest: 1000.01 / 3 gives
  // 333.33 twice, then 1000.01 - 666.66 = 333.35, which brings the balance to 0.00. Due dates
  // count from the issue day, not from the previous due date: after 28 February the next is 31
  // March, not the 28th.
  EXPECT_EQ(ScheduleRows(F::LoanVoucherHtml(l, Group())),
            (std::vector<std::string>{"1 of 3|2026-02-28|333.33|666.68",
                                      "2 of 3|2026-03-31|333.33|333.35",
                                      "3 of 3|2026-04-30|333.35|0.00"}));
  l.months_term = 12;
  l.total_repayable_kes = 42600;
  // This issue date has no time part and lies late in the year, so the second instalment falls in
  // January of the next year. The balance after it is 42,600 - 2 x 3,550 = 35,500.
  l.issued_at = "2026-11-15";
  const auto rows = ScheduleRows(F::LoanVoucherHtml(l, Group()));
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[1], "2 of 12|2027-01-15|3,550.00|35,500.00");
}

TEST(LoanVoucher, BorrowerAndEachGuarantorSign) {
  TLoanRecord l = Loan();
  // Captures the loan by reference, so each call builds the voucher from the guarantors set at
  // that moment.
  const auto signers = [&] {
    std::regex line(">([^<]*)</div><div style=\"font-size:10.5px;color:#64748b;margin-top:2px\">([^<]*) &middot; Date: ____<");
    // The match iterator refers to the characters of this string, so it needs a named variable
    // that outlives the loop.
    const std::string html = F::LoanVoucherHtml(l, Group());
    std::vector<std::string> out;
    for (std::sregex_iterator it(html.begin(), html.end(), line), end; it != end; ++it)
      out.push_back((*it)[1].str() + "|" + (*it)[2].str());
    return out;
  };
  // "Self-Guaranteed" in the first guarantor field is not a person, so it must not produce a
  // signature line.
  EXPECT_EQ(signers(), (std::vector<std::string>{"Peter Otieno (CHM002)|Borrowing Chama Member"}));
  l.g1_nm = "Jane Wanjiru (CHM001)";
  l.g2_nm = "Mary <M> (CHM004)";
  EXPECT_EQ(signers(), (std::vector<std::string>{"Peter Otieno (CHM002)|Borrowing Chama Member",
                                                 "Jane Wanjiru (CHM001)|Guarantor",
                                                 "Mary &lt;M&gt; (CHM004)|Guarantor"}));
}

TEST(LoanVoucher, TermsPurposeAndColour) {
  TLoanRecord l = Loan();
  // A purpose of spaces is replaced by the standard wording expected below.
  l.purpose_note = " ";
  l.status = "CLEARED";
  l.balance_due_kes = 0;
  const std::string html = F::LoanVoucherHtml(l, Group());
  EXPECT_TRUE(Has(html, ">3.50% / mo &times; 12 mo</td>"));
  EXPECT_TRUE(Has(html,
                  "<strong>Purpose / Committee Minute:</strong> Table-Banking / "
                  "Development Facility &middot; <strong>Principal in Words:</strong> "
                  "<em>Kenya Shillings Thirty Thousand Only</em>"));
  // A cleared loan still prints its balance, as zero and in the default colour.
  EXPECT_TRUE(Has(html, "color:#7c3aed\">KES 0.00</td>"));
  EXPECT_TRUE(Has(html, ">CLEARED</td>"));
  EXPECT_TRUE(Has(html, "border:2px solid #7c3aed;"));
  EXPECT_TRUE(Has(html, "border-left:4px solid #7c3aed;"));
  EXPECT_TRUE(Has(html, ">BORROWING CHAMA MEMBER</div>"));
  EXPECT_TRUE(Has(html, ">Peter Otieno (CHM002)</div>"));
  // The loan's backing fields were never set, yet this cleared loan is shown as fully covered at
  // KES 0.00.
  EXPECT_TRUE(Has(html, "Combined Backing: KES 0.00 (100%+ Covered)"));
  EXPECT_TRUE(Has(html, ">APPROVED</text>"));
  // signatures: treasurer, secretary, chair
  EXPECT_LT(html.find(">Treasurer</div>"), html.find(">Secretary</div>"));
  // The order is the reverse of the settings, where the chair is the first signatory and the
  // treasurer the third.
  EXPECT_LT(html.find(">Secretary</div>"), html.find(">Chair</div>"));
}

}  // namespace
