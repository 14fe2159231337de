// A member after registration: an opening balance corrected by a visible adjustment, and a
// member leaving the group and then taking part in nothing new.
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

// Two members with known opening balances, so that the expected totals can be worked out by hand:
// Wanjiku has 5,000 in shares and 300 in welfare, Otieno 40,000 in shares.
class MemberChangeTest : public LedgerTest {
 protected:
  void SetUp() override {
    // Members join two weeks before today, so a day between the two can be chosen.
    tandaro::clock::SetNow(2026, 3, 1, 9, 0, 0);
    LedgerTest::SetUp();
    // The joining day is read from this clock, so it is set again after the base SetUp, whatever
    // that did with it. The refusal of a day before 2026-03-01 depends on it.
    tandaro::clock::SetNow(2026, 3, 1, 9, 0, 0);
    wanjiku_ = AddMember("CHM001", "Wanjiku Kamau", 5000, "", 300);
    otieno_ = AddMember("CHM002", "Otieno Odhiambo", 40000);
    tandaro::clock::SetNow(2026, 3, 15, 10, 30, 45);
  }
  // Returns a copy, so figures taken before a change can be held against those taken after it.
  TChamaSummary Totals() {
    TChamaSummary s;
    db().GetSummary(s);
    return s;
  }
  bool Leave(const std::string& no, const std::string& on, std::string& msg) {
    return db().MemberLeave(no, "moved to Mombasa", on, "Mary", msg);
  }
  int64_t wanjiku_ = 0, otieno_ = 0;
};

// An adjustment is a row of its own, added to what was there: shares are 5,000 + 1,000 - 4,500 =
// 1,500 and welfare is 300 + 200.50 = 500.50. The receipt is posted first to show that its 1,000
// stays as it was.
TEST_F(MemberChangeTest, AdjustmentIsKeptBesideTheOpeningFigureAndMovesTheTotals) {
  TChamaReceiptRecord r;
  std::string msg;
  ASSERT_TRUE(db().PostReceipt(wanjiku_, "Cash", "", 1000, 0, 0, 0, "", r, msg)) << msg;
  const TChamaSummary before = Totals();

  // 5,000 was typed for 500: shares down by 4,500, welfare up by 200.50.
  ASSERT_TRUE(db().AdjustMemberBalances(" chm001 ", -4500, 200.5, " typed 5000 for 500 ", "Mary",
                                        msg))
      << msg;
  EXPECT_DOUBLE_EQ(MemberFloat(wanjiku_, "shares_kes"), 1500);
  EXPECT_DOUBLE_EQ(MemberFloat(wanjiku_, "welfare_kes"), 500.5);
  const TChamaSummary after = Totals();
  EXPECT_DOUBLE_EQ(after.totalSharesKES, before.totalSharesKES - 4500);
  EXPECT_DOUBLE_EQ(after.totalWelfareKES, before.totalWelfareKES + 200.5);
  EXPECT_EQ(after.receiptCount, before.receiptCount);  // no receipt is made up for it

  // Shares = opening + receipts + adjustments; the receipt's own figures are untouched.
  int64_t total = 0;
  // total is set by the call to the number of matching rows. The later call for Otieno reuses it
  // and must bring it down to 0, which shows that the list is kept to one member.
  auto rows = db().ListMemberAdjustments(wanjiku_, {}, total);
  ASSERT_EQ(total, 1);
  EXPECT_DOUBLE_EQ(rows.Float("shares_kes"), -4500);
  EXPECT_DOUBLE_EQ(rows.Float("welfare_kes"), 200.5);
  EXPECT_EQ(rows.Text("reason"), "typed 5000 for 500");
  EXPECT_EQ(rows.Text("made_by"), "Mary");
  EXPECT_EQ(rows.Text("made_at"), "2026-03-15 10:30:45");
  EXPECT_EQ(rows.Text("member_no"), "CHM001");
  EXPECT_DOUBLE_EQ(db().OpenQuery("SELECT shares_paid_kes AS v FROM member_receipts;").Float("v"),
                   1000);
  db().ListMemberAdjustments(otieno_, {}, total);
  EXPECT_EQ(total, 0);
}

TEST_F(MemberChangeTest, AdjustmentRefusalsChangeNothing) {
  struct Case {
    std::string no;
    double shares, welfare;
    std::string reason;
    const char* msg;
  };
  // Amounts are checked as typed, before any rounding: 0.004 is refused for its decimals and not
  // taken as no change. NaN needs a row because it compares false with every limit. In the -301
  // row the shares change is fine by itself, yet nothing is stored, so both changes stand or fall
  // together.
  const Case cases[] = {
      {"CHM001", -100, 0, " ", "Please enter the reason for this adjustment."},
      {"CHM001", 0, 0, "typo", "Please enter a change to the shares or the welfare balance."},
      {"CHM001", 0.004, -0.001, "typo", "Shares change (KES): At most 2 decimal places (cents)."},
      {"CHM001", 10.125, 0, "typo", "Shares change (KES): At most 2 decimal places (cents)."},
      {"CHM001", 0, 1.001, "typo", "Welfare change (KES): At most 2 decimal places (cents)."},
      {"CHM001", -5000.01, 0, "typo",
       "This would take the shares of Wanjiku Kamau from KES 5,000.00 to -KES 0.01. A balance "
       "cannot go below KES 0.00."},
      {"CHM001", 100, -301, "typo",
       "This would take the welfare of Wanjiku Kamau from KES 300.00 to -KES 1.00. A balance "
       "cannot go below KES 0.00."},
      {"CHM001", std::nan(""), 0, "typo",
       "Shares change (KES): Please enter an amount of at most KES 1,000,000,000,000.00, with - "
       "for a decrease."},
      {"CHM999", 100, 0, "typo", "Please select a registered member first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    const std::string before = Dump();
    std::string msg;
    EXPECT_FALSE(db().AdjustMemberBalances(c.no, c.shares, c.welfare, c.reason, "", msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(Dump(), before);
  }
  // Down to exactly 0 is allowed.
  std::string msg;
  // The limit itself: 5,000 - 5,000 and 300 - 300 leave 0.00, while one cent more was refused
  // above.
  EXPECT_TRUE(db().AdjustMemberBalances("CHM001", -5000, -300, "never paid in", "", msg)) << msg;
  EXPECT_DOUBLE_EQ(MemberFloat(wanjiku_, "shares_kes"), 0);
}

TEST_F(MemberChangeTest, LeavingIsRefusedWithAReasonAndADayTheyWereAMember) {
  TLoanRecord loan;
  std::string msg;
  // Gives Otieno a debt for the last case: 10,000 plus 10,000 x 5% x 2 makes the 11,000 quoted in
  // the refusal.
  ASSERT_TRUE(db().IssueLoan(otieno_, 10000, 5, 2, 0, 0, "", loan, msg)) << msg;
  struct Case {
    std::string no, reason, on;
    const char* msg;
  };
  // The dates lie just outside the allowed range, which runs from the joining day, 2026-03-01, to
  // today, 2026-03-15. An empty date is no error and stands for today, so the last two rows fail
  // on the member and on the loan.
  const Case cases[] = {
      {"CHM001", " ", "2026-03-10", "Please enter the reason the member is leaving."},
      {"CHM001", "moved", "2026-03-16",
       "The date 2026-03-16 is in the future: a member can leave today at the latest."},
      {"CHM001", "moved", "2026-02-28", "The date 2026-02-28 is before the member joined on 2026-03-01."},
      {"CHM001", "moved", "10th March", "Please enter the date as yyyy-mm-dd, for example 2026-03-15."},
      {"CHM999", "moved", "", "Please select a registered member first."},
      {"CHM002", "moved", "",
       "Otieno Odhiambo (CHM002) still owes KES 11,000.00 on a loan. The loan must be repaid "
       "before they leave."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    const std::string before = Dump();
    EXPECT_FALSE(db().MemberLeave(c.no, c.reason, c.on, "", msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(Dump(), before);
  }
  // A day in the past is accepted if the member had already joined. The second attempt is refused
  // with the day first recorded, so a leaving date cannot be overwritten by leaving again.
  ASSERT_TRUE(Leave("chm001", "2026-03-10", msg)) << msg;
  const std::string before = Dump();
  EXPECT_FALSE(Leave("CHM001", "", msg));
  EXPECT_EQ(msg, "Wanjiku Kamau (CHM001) left the group on 2026-03-10.");
  EXPECT_EQ(Dump(), before);
}

TEST_F(MemberChangeTest, AMemberWhoLeftStaysInViewAndTakesPartInNothingNew) {
  TChamaReceiptRecord r;
  std::string msg;
  ASSERT_TRUE(db().PostReceipt(wanjiku_, "Cash", "", 700, 0, 0, 0, "", r, msg)) << msg;
  ASSERT_TRUE(Leave("CHM001", "", msg)) << msg;  // today
  // Taken after the member left: both members are still counted, and the shares still include
  // Wanjiku's 5,000 opening figure and 700 receipt.
  const TChamaSummary totals = Totals();

  // Still on the register, with the day, and in the totals and history as before.
  auto member = db().MemberById(wanjiku_);
  EXPECT_EQ(member.Text("left_on"), "2026-03-15");
  EXPECT_EQ(db().MemberById(otieno_).Text("left_on"), "");
  EXPECT_EQ(totals.memberCount, 2);
  EXPECT_DOUBLE_EQ(totals.totalSharesKES, 5700 + 40000);
  EXPECT_FALSE(db().MemberReceipts(wanjiku_).Eof());
  // One member has left and one is active, so each standing must list exactly one row, and the
  // right one.
  for (const auto& [standing, no] :
       {std::pair{TMemberFilter::Standing::kLeft, "CHM001"},
        std::pair{TMemberFilter::Standing::kActive, "CHM002"}}) {
    TMemberFilter filter;
    filter.standing = standing;
    int64_t total = 0;
    auto rows = db().ListMembers(filter, {}, total);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(rows.Text("member_no"), no);
  }

  // Every refusal below opens with this sentence and then adds what the member can no longer do.
  const std::string left = "Wanjiku Kamau (CHM001) left the group on 2026-03-15.";
  const std::string before = Dump();
  TLoanRecord loan;
  EXPECT_FALSE(db().IssueLoan(wanjiku_, 1000, 5, 1, 0, 0, "", loan, msg));
  EXPECT_EQ(msg, left + " A member who has left cannot borrow.");
  // The loan is larger than Otieno's own 40,000 in shares, and the member who left is tried in
  // each of the two guarantor places, since both have to be checked.
  EXPECT_FALSE(db().IssueLoan(otieno_, 45000, 5, 1, wanjiku_, 0, "", loan, msg));
  EXPECT_EQ(msg, left + " A member who has left cannot guarantee a loan.");
  EXPECT_FALSE(db().IssueLoan(otieno_, 45000, 5, 1, 0, wanjiku_, "", loan, msg));
  EXPECT_EQ(msg, left + " A member who has left cannot guarantee a loan.");
  EXPECT_FALSE(db().PostReceipt(wanjiku_, "Cash", "", 100, 0, 0, 0, "", r, msg));
  EXPECT_EQ(msg, left + " A receipt cannot be posted for a member who has left.");
  int64_t id = 0;
  EXPECT_FALSE(db().SaveMgrTurn(0, "2026 Cycle", 0, "", wanjiku_, "", 5000, "", "", id, msg));
  EXPECT_EQ(msg, left + " A member who has left takes no new turn.");
  EXPECT_EQ(Dump(), before);
  // The others go on as before.
  EXPECT_TRUE(db().SaveMgrTurn(0, "2026 Cycle", 0, "", otieno_, "", 5000, "", "", id, msg)) << msg;
  // Otieno can borrow the same 1,000 that was refused to Wanjiku, so that refusal came from her
  // leaving and not from the loan's terms.
  EXPECT_TRUE(db().IssueLoan(otieno_, 1000, 5, 1, 0, 0, "", loan, msg)) << msg;
}

// A guarantor's shares back the loans they guarantee: they leave only once those loans no longer
// need them.
TEST_F(MemberChangeTest, AGuarantorLeavesOnlyWhenNoLoanNeedsTheirCover) {
  // Akinyi has only 1,000 in shares against a loan of 3,000, so the loan leans on Wanjiku's cover.
  const int64_t akinyi = AddMember("CHM003", "Akinyi Atieno", 1000);
  TLoanRecord loan;
  std::string msg;
  ASSERT_TRUE(db().IssueLoan(akinyi, 3000, 5, 2, wanjiku_, 0, "", loan, msg)) << msg;
  const std::string before = Dump();
  EXPECT_FALSE(Leave("CHM001", "", msg));
  // rfind with position 0 matches only at the start of the message. The two checks cover the words
  // on either side of the amount and leave the amount itself open.
  EXPECT_EQ(msg.rfind("Wanjiku Kamau (CHM001) still guarantees KES ", 0), 0u) << msg;
  EXPECT_NE(msg.find(" of other members' loans. Those loans must be repaid before they leave."),
            std::string::npos)
      << msg;
  EXPECT_EQ(Dump(), before);

  // Once the loan is cancelled it needs no cover, and the same request to leave that was refused
  // above goes through.
  ASSERT_TRUE(db().CancelLoan(loan.loan_no, "issued by mistake", "", loan, msg)) << msg;
  EXPECT_TRUE(Leave("CHM001", "", msg)) << msg;
}

}  // namespace
}  // namespace tandaro::test
