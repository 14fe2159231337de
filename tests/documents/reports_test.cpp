// The official reports read from a real ledger: which report a key selects, the dividend
// arithmetic, the loan book totals, the passbook choices, and the shared frame.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "documents/ureceipt.h"
#include "tests/documents/documents_fixture.h"

namespace tandaro::test {
namespace {

bool Has(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

// The lettering of the stamp's lower arc, read back in order.
std::string StampBottomText(const std::string& html) {
  // Each match is one text element at these exact coordinates, and the captures are joined in
  // document order. Entities stay as written, so a bullet comes back as "&#8226;". If the template
  // moves the lower arc, nothing matches and the result is empty.
  std::regex re("<text x=\"75\" y=\"130.2\"[^>]*>([^<]*)</text>");
  std::string out;
  for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) out += (*it)[1];
  return out;
}

class ReportsTest : public DocumentsTest {
 protected:
  // The member id matters only to the "member" key. The report is rebuilt from the ledger on each
  // call, so a test can post something and ask again to see the change.
  std::string Report(const std::string& key, int64_t memberId = 0) {
    return TReceiptFormatter::ReportHtml(db(), key, memberId);
  }
  // Loads the settings, changes one field and saves them back, so the other settings keep their
  // values. The number is a percentage: 10 means 10%, not 0.10.
  void SetReserve(double pct) {
    TChamaSettings s = Settings();
    s.reserve_retain_pct = pct;
    Save(s);
  }
};

// Keys are matched without regard to case or surrounding spaces, and an empty or unknown key falls
// back to the treasurer's summary. The ledger has no members here, so "member" yields the
// PASS-EMPTY number instead of a dated one.
TEST_F(ReportsTest, KeySelectsTheReport) {
  const struct {
    const char* key;
    const char* docNo;
  } cases[] = {
      {"Dividends", "DIV-20260315"}, {" LOANS ", "LNS-20260315"}, {"member", "PASS-EMPTY"},
      {"summary", "TRZ-20260315"},   {"", "TRZ-20260315"},        {"xyz", "TRZ-20260315"},
  };
  for (const auto& c : cases) {
    const std::string html = Report(c.key);
    // The enclosing ">" and "</div>" make this a match on the whole element text, so a longer
    // number that merely contains the expected one fails.
    EXPECT_TRUE(Has(html, ">" + std::string(c.docNo) + "</div>")) << c.key;
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(html.rfind("<div class=\"jr-paper\"", 0), 0u);
    EXPECT_EQ(html.substr(html.size() - 6), "</div>");
  }
}

TEST_F(ReportsTest, EveryReportIsSignedAndStampedToday) {
  // With a member on the books, the "member" key prints a real passbook instead of the empty
  // placeholder, so all four reports can be held to the same frame.
  AddMember("CHM001", "Jane", 100);
  for (const char* key : {"summary", "dividends", "loans", "member"}) {
    const std::string html = Report(key);
    EXPECT_TRUE(Has(html, ">15 Mar 2026 10:30</div>")) << key;
    EXPECT_TRUE(Has(html, "Prepared By &middot; Date: ____")) << key;
    EXPECT_TRUE(Has(html, "Approved By &middot; Date: ____")) << key;
    // Printed by the ledger, not yet audited by anyone: the stamp says whose copy it is.
    EXPECT_TRUE(Has(html, ">TREASURER'S</text>")) << key;
    EXPECT_TRUE(Has(html, ">COPY</text>")) << key;
    EXPECT_FALSE(Has(html, "AUDITED")) << key;
    // Matched as a complete stamp text, so the word may still appear elsewhere in a report without
    // failing the test.
    EXPECT_FALSE(Has(html, ">OFFICIAL</text>")) << key;
    EXPECT_EQ(StampBottomText(html), "TREASURER&#8226;2026-03-15") << key;
  }
}

TEST_F(ReportsTest, DividendsSplitThePoolByShares) {
  // With nothing retained, the whole gross pool is shared out: 60,000 of 100,000 shares is 60% of
  // 10,000, or 6,000, and the other member gets 4,000. The last column adds the dividend to the
  // shares, giving 66,000 and 44,000.
  SetReserve(0);
  int64_t a = AddMember("CHM001", "Achieng", 60000);
  AddMember("CHM002", "Baraka", 40000);
  // The four amounts are shares, welfare, loan repayment and fines, in that order. Shares stay at
  // 0 here so that the 60/40 split is not disturbed.
  Post(a, "CASH", "", 0, 0, 0, 10000);  // fines make a gross pool of 10,000
  const std::string html = Report("dividends");
  const size_t first = html.find(">CHM001</td>"), second = html.find(">CHM002</td>");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  // The two member rows come first, then the total row (100,000 shares, 100%, 10,000 dividend,
  // 110,000 together), then the line that explains the pool.
  for (const char* figure :
       {">60.00%</td>", ">40.00%</td>", ">KES 6,000.00</td>", ">KES 4,000.00</td>",
        ">KES 66,000.00</td>", ">KES 44,000.00</td>", ">TOTAL (2 Chama Members)</td>",
        ">KES 100,000.00</td>", ">100.00%</td>", ">KES 10,000.00</td>", ">KES 110,000.00</td>",
        "Net Distributable Dividend Pool: KES 10,000.00", "Retained Group Reserve (0.0%)"})
    EXPECT_TRUE(Has(html, figure)) << figure;
}

// The fines of 2,000 are the gross surplus; 10% of it, 200, is retained and 1,800 is left to
// share. The member's 500 in shares is capital and does not enter the surplus.
TEST_F(ReportsTest, ReserveIsGrossLessPool) {
  SetReserve(10);
  int64_t a = AddMember("CHM001", "Achieng", 500);
  Post(a, "CASH", "", 0, 0, 0, 2000);
  EXPECT_TRUE(
      Has(Report("dividends"),
          "<strong>Gross Surplus (Loan Interest + Fines):</strong> KES 2,000.00 &middot; "
          "<strong>Retained Group Reserve (10.0%):</strong> KES 200.00 &middot; <strong "
          "style=\"color:#15803d\">Net Distributable Dividend Pool: KES 1,800.00</strong>"));
}

// With no shares at all, each member's percentage would be zero divided by zero. The report must
// print 0.00% instead of "nan", while a 100.00% cell still appears.
TEST_F(ReportsTest, DividendsWithoutSharesAndTies) {
  // Added in the reverse of member number order, so the order checked below cannot come from the
  // order of registration.
  AddMember("CHM010", "Zawadi", 0);
  AddMember("CHM002", "Baraka", 0);
  const std::string html = Report("dividends");
  EXPECT_LT(html.find(">CHM002</td>"), html.find(">CHM010</td>"));  // ties by member number
  EXPECT_FALSE(Has(html, ">nan"));
  EXPECT_TRUE(Has(html, ">0.00%</td>"));
  EXPECT_TRUE(Has(html, ">100.00%</td>"));

  EXPECT_TRUE(Has(Report("dividends"), "TOTAL (2 Chama Members)"));
}

// An empty ledger still gives complete reports. The two tables keep their frame and show one row
// spanning the columns, so a change in a table's width has to be made in its colspan and here
// together. The passbook has no table at all.
TEST_F(ReportsTest, EmptyLedgerPlaceholders) {
  EXPECT_TRUE(Has(Report("dividends"),
                  "<tr><td colspan=\"6\" style=\"padding:18px;text-align:center;color:#64748b\">"
                  "Register members and record shares/interest to compute dividends.</td></tr>"));
  EXPECT_TRUE(Has(Report("loans"),
                  "<tr><td colspan=\"7\" style=\"padding:18px;text-align:center;color:#64748b\">"
                  "No loans issued yet.</td></tr>"));
  const std::string passbook = Report("member");
  EXPECT_TRUE(Has(passbook, "Individual Member Passbook Statement"));
  EXPECT_TRUE(Has(passbook, "Register a member first to preview a passbook statement.</p></div>"));
  EXPECT_FALSE(Has(passbook, "AUDITED"));
  EXPECT_FALSE(Has(passbook, "<table"));
}

// Interest is flat per month on the principal: 10,000 at 5% for 2 months is 11,000 to repay, and
// 20,000 for 1 month is 21,000. The book total adds the principal of both loans, cleared or not,
// while the active figure holds only what is still due.
TEST_F(ReportsTest, LoanBookCountsEveryLoan) {
  int64_t a = AddMember("CHM001", "Achieng", 50000);
  int64_t b = AddMember("CHM002", "Baraka", 50000);
  Issue(a, 10000, 5, 2);
  // The last argument is the guarantor. The first loan has none, which the report prints as
  // "Self".
  Issue(b, 20000, 5, 1, a);
  Post(a, "CASH", "", 0, 0, 11000, 0);  // clears the first loan
  // a status written in another case is not "CLEARED"
  db().Prepare("UPDATE loans SET status = :s WHERE id = 2;").Bind(":s", "Cleared").Execute();

  const std::string html = Report("loans");
  EXPECT_LT(html.find(">LN-2026-0002</td>"), html.find(">LN-2026-0001</td>"));  // newest first
  EXPECT_TRUE(Has(html, "CHM001 &middot; Guar: Self</span>"));
  EXPECT_TRUE(Has(html, "CHM002 &middot; Guar: Achieng</span>"));
  EXPECT_TRUE(Has(html, "color:#15803d\">CLEARED</td>"));
  // The status is printed as stored, but only the exact text "CLEARED" gets the green colour; this
  // one is shown in the colour of a loan still open.
  EXPECT_TRUE(Has(html, "color:#b45309\">Cleared</td>"));
  EXPECT_TRUE(Has(html, ">LOAN BOOK TOTAL (2 Loans)</td>"));
  EXPECT_TRUE(Has(html, ">KES 30,000.00</td>"));
  // The first loan is fully repaid and adds nothing, so this is the second loan's 21,000 alone.
  EXPECT_TRUE(Has(html, ">Active Due: KES 21,000.00</td>"));
}

// The two guarantors appear in the order they were given to the loan, joined by an ampersand that
// has to be escaped in the HTML.
TEST_F(ReportsTest, LoanBookNamesBothGuarantors) {
  int64_t a = AddMember("CHM001", "Achieng", 5000);
  int64_t b = AddMember("CHM002", "Baraka", 20000);
  int64_t c = AddMember("CHM003", "Chebet", 20000);
  Issue(a, 12000, 5, 3, b, c);
  EXPECT_TRUE(Has(Report("loans"), "CHM001 &middot; Guar: Baraka &amp; Chebet</span>"));
}

TEST_F(ReportsTest, PassbookPicksTheMember) {
  // The receipt is posted in 2025 and the report built in 2026, which tells the two dates apart:
  // the row keeps the posting time, cut to the minute, while the passbook number takes the year of
  // printing.
  tandaro::clock::SetNow(2025, 3, 5, 14, 7, 33);
  int64_t a = AddMember("CHM001", "Achieng", 100);
  int64_t b = AddMember("CHM002", "Baraka", 200, "0712345678");
  Post(b, "CASH", "", 10, 5, 0, 2);
  tandaro::clock::SetNow(2026, 3, 15, 10, 30, 45);

  // Zero or a negative id selects the first member. Only a positive id that matches nobody, such
  // as 999 below, gives the empty placeholder.
  const std::string first = Report("member", 0);
  EXPECT_TRUE(Has(first, ">PSB-CHM001-2026</div>"));
  EXPECT_TRUE(Has(first, "Phone: On File"));
  EXPECT_TRUE(Has(first, "No passbook receipts recorded yet."));
  // Whole documents can be compared because the test clock gives both the same printing time.
  EXPECT_EQ(Report("member", -3), first);
  EXPECT_EQ(Report("member", a), first);

  const std::string second = Report("member", b);
  EXPECT_TRUE(Has(second, ">Baraka (CHM002)</div>"));
  // The local number 0712345678 is printed in international form, its leading 0 replaced by +254.
  EXPECT_TRUE(Has(second, "Phone: +254712345678"));
  EXPECT_TRUE(Has(second, ">2025-03-05 14:07</td>"));
  EXPECT_TRUE(Has(second, ">7.00</td>"));  // welfare and fines together
  // The receipt's total: 10 shares, 5 welfare, no loan repayment and 2 fines.
  EXPECT_TRUE(Has(second, ">KES 17.00</td>"));
  // The 200 the member was registered with plus the 10 paid on the receipt.
  EXPECT_TRUE(Has(second, "Total Shares: <strong style=\"color:#7c3aed\">KES 210.00</strong>"));

  const std::string unknown = Report("member", 999);
  EXPECT_TRUE(Has(unknown, ">PASS-EMPTY</div>"));
  EXPECT_FALSE(Has(unknown, "AUDITED"));
}

TEST_F(ReportsTest, PassbookShowsBalanceCorrectionsAndALeaving) {
  const int64_t a = AddMember("CHM001", "Achieng", 5000, "", 100);
  Post(a, "CASH", "", 10, 0, 0, 0);
  const std::string before = Report("member", a);
  EXPECT_FALSE(Has(before, "BALANCE CORRECTION"));
  EXPECT_FALSE(Has(before, "Left the group"));

  std::string msg;
  // The two amounts are signed changes to shares and welfare, not new balances: 5,000 + 10 - 4,500
  // leaves the 510 checked below.
  ASSERT_TRUE(db().AdjustMemberBalances("CHM001", -4500, 0, "5000 typed for <500>", "", msg)) << msg;
  ASSERT_TRUE(db().AdjustMemberBalances("CHM001", 0, 20, "welfare short", "", msg)) << msg;
  ASSERT_TRUE(db().MemberLeave("CHM001", "moved", "", "", msg)) << msg;
  const std::string after = Report("member", a);
  EXPECT_TRUE(Has(after, "Total Shares: <strong style=\"color:#7c3aed\">KES 510.00</strong>"));
  EXPECT_TRUE(Has(after, "Left the group on 2026-03-15."));
  // Oldest first, after the receipt, the reason escaped.
  const size_t receipt = after.find("CHM-2026-0001"), first = after.find("5000 typed for &lt;500&gt;"),
               second = after.find("welfare short");
  // npos is the largest size_t, so without this stop a missing first correction would satisfy the
  // next comparison.
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(receipt, first);
  EXPECT_LT(first, second);
  // The same correction shows twice, once as a bare amount in its column and once as the row total
  // with the currency in front of the sign.
  EXPECT_TRUE(Has(after, ">-4,500.00</td>"));
  EXPECT_TRUE(Has(after, ">KES -4,500.00</td>"));
}

// The shares line counts opening balances and receipts, 1,000 + 500 + 100 + 10 = 1,610. The
// receipt lines count only money posted, split by payment mode: 100 + 50 + 20 = 170 by M-Pesa and
// 10 through the bank.
TEST_F(ReportsTest, TreasurerFigures) {
  int64_t a = AddMember("CHM001", "Achieng", 1000);
  AddMember("CHM002", "Baraka", 500);
  Post(a, "M-Pesa Paybill", "QX1", 100, 50, 0, 20);
  Post(a, "Bank", "EQ1", 10, 0, 0, 0);
  const std::string html = Report("summary");
  EXPECT_TRUE(Has(html, ">Monthly Table Shares (2 Chama Members)</td>"));
  EXPECT_TRUE(Has(html, ">KES 1,610.00</td>"));  // shares line
  EXPECT_TRUE(Has(html, ">KES 170.00</td>"));    // M-Pesa receipts
  EXPECT_TRUE(Has(html, ">KES 10.00</td>"));     // bank and cash receipts
  EXPECT_TRUE(Has(html, ">MEMBER SHARES</div>"));
  EXPECT_TRUE(Has(html, "Bank &amp; Table Cash Receipts"));
}

// A welfare payout beyond the kitty leaves it overdrawn: the sign-off shows the shortfall, and the
// share-out leaves out the money the kitty has paid already.
TEST_F(ReportsTest, OverdrawnWelfareShowsOnTheSignOffAndReducesTheShareOut) {
  SetReserve(0);
  const int64_t a = AddMember("CHM001", "Achieng", 60000);
  AddMember("CHM002", "Baraka", 40000);
  Post(a, "CASH", "", 0, 15200, 0, 10000);  // a kitty of 15,200 and a gross pool of 10,000
  int64_t entry = 0;
  std::string msg;
  // The payout is accepted although it exceeds the kitty: 15,200 - 20,000 leaves -4,800.
  ASSERT_TRUE(db().AddMeetingEntry("", a, "", "Welfare Payout", 20000, "", "", entry, msg)) << msg;

  const std::string signOff = Report("summary");
  EXPECT_TRUE(Has(signOff, "WELFARE KITTY OVERDRAWN"));
  EXPECT_TRUE(Has(signOff, " (OVERDRAWN)</td>"));
  EXPECT_TRUE(Has(signOff, "-4,800.00"));

  const std::string dividends = Report("dividends");
  // The overdraft comes off the pool before it is split: 10,000 - 4,800 = 5,200, of which 60% is
  // 3,120 and 40% is 2,080.
  for (const char* figure :
       {"Less Welfare Kitty Overdraft:</strong> KES 4,800.00",
        "Net Distributable Dividend Pool: KES 5,200.00", ">KES 3,120.00</td>",
        ">KES 2,080.00</td>", ">KES 5,200.00</td>"})
    EXPECT_TRUE(Has(dividends, figure)) << figure;
}

TEST_F(ReportsTest, SettingsTextIsEscaped) {
  TChamaSettings s = Settings();
  s.group_name = "Umoja \"Best\" <Group>";
  s.member_plural = "Wana<chama>";
  Save(s);
  AddMember("CHM001", "Achieng & Sons", 10);
  const std::string html = Report("dividends");
  EXPECT_TRUE(Has(html, ">Umoja &quot;Best&quot; &lt;Group&gt;</div>"));
  EXPECT_TRUE(Has(html, "TOTAL (1 Wana&lt;chama&gt;)"));
  EXPECT_TRUE(Has(html, ">Achieng &amp; Sons</td>"));
  // Looks for the raw tag anywhere in the document, so a second place that prints the group name
  // without escaping it would also be caught.
  EXPECT_FALSE(Has(html, "<Group>"));
}

TEST_F(ReportsTest, DatabaseErrorsReachTheCaller) {
  // A registered member gives the passbook something to build, so the report goes on to read the
  // table dropped next.
  AddMember("CHM001", "Achieng", 10);
  db().Prepare("DROP TABLE member_receipts;").Execute();
  EXPECT_THROW(Report("member"), std::exception);
  // the store stays usable: nothing was left open by the failed report
  EXPECT_EQ(db().OpenQuery("SELECT COUNT(*) AS cnt FROM members;").Int("cnt"), 1);
}

}  // namespace
}  // namespace tandaro::test
