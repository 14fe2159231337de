// A parked M-Pesa payment split over a member's accounts as a receipt is, and one that is no
// member's payment dismissed with its reason.
#include <fstream>

#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

// Sets up one member with an active loan and one parked payment, then drives that payment through
// its two ways out: assignment, split or whole, and dismissal. Each test starts from the rows made
// by SetUp, whose ids are kept in ann_ and parked_. Successful calls are checked through the
// returned receipt, the row's status and the lists. Refused calls are checked by comparing a Dump
// taken before with one taken after, so a partial write would show up as a difference.
class ParkedPaymentTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    ann_ = AddMember("CHM001", "Ann One", 20000);
    TLoanRecord loan;
    std::string msg;
    // The loan must exist before a split can repay it: 1,000 at 10 % for 1 month adds 100
    // interest.
    ASSERT_TRUE(db().IssueLoan(ann_, 1000, 10, 1, 0, 0, "", loan, msg)) << msg;  // owes 1,100
    parked_ = Park("QP00000001", 1500, "2026-03-10 08:00");
  }
  int64_t Park(const std::string& code, double amount, const std::string& time) {
    db().Prepare(
            "INSERT INTO mpesa_unmatched (ref_code, sender_phone, sender_name, account_hint, "
            "amount_kes, tx_time) VALUES (:c, '254799999999', 'JOHN DOE', 'ANN', :a, :t);")
        .Bind(":c", code)
        .Bind(":a", amount)
        .Bind(":t", time)
        .Execute();
    // The row just inserted is found as the one with the highest id, so no other insert into this
    // table may come between the two statements.
    return db().OpenQuery("SELECT MAX(id) AS id FROM mpesa_unmatched;").Int("id");
  }
  std::string Status(int64_t id) {
    return db().OpenQuery("SELECT status FROM mpesa_unmatched WHERE id = " + std::to_string(id) +
                          ";").Text("status");
  }
  int64_t ann_ = 0, parked_ = 0;
};

TEST_F(ParkedPaymentTest, SplitIsPostedAsTheReceiptFormWouldPostIt) {
  TChamaReceiptRecord r;
  std::string msg;
  // The parts are shares, welfare, loan and fines, and 200 + 100 + 1,100 + 100 makes exactly the
  // 1,500 parked.
  ASSERT_TRUE(db().AssignUnmatchedSplit(parked_, ann_, {200, 100, 1100, 100}, r, msg)) << msg;
  EXPECT_EQ(r.ref_code, "QP00000001");
  EXPECT_EQ(r.created_at.substr(0, 10), "2026-03-10");  // the payment's own completion date
  EXPECT_DOUBLE_EQ(r.shares_paid_kes, 200);
  EXPECT_DOUBLE_EQ(r.welfare_paid_kes, 100);
  EXPECT_DOUBLE_EQ(r.loan_repaid_kes, 1100);
  // The repayment covers the whole 1,100 owed, so it carries all 100 of the interest.
  EXPECT_DOUBLE_EQ(r.interest_portion_kes, 100);
  EXPECT_DOUBLE_EQ(r.fines_paid_kes, 100);
  EXPECT_DOUBLE_EQ(r.total_paid_kes, 1500);
  EXPECT_DOUBLE_EQ(MemberFloat(ann_, "active_loan_bal_kes"), 0);
  EXPECT_EQ(Status(parked_), "MATCHED");
}

TEST_F(ParkedPaymentTest, SplitRefusalsChangeNothing) {
  struct Case {
    TPaymentParts parts;
    int64_t member;
    const char* msg;
  };
  // Most cases break the total, one by a single cent. The last two add up to 1,500, so they get
  // past that check and are refused for a fraction of a cent and for an unknown member.
  const Case cases[] = {
      {{1000, 0, 0, 0}, ann_,
       "The parts add up to KES 1,000.00 but the payment is KES 1,500.00. Split the whole payment."},
      {{1000, 500.01, 0, 0}, ann_,
       "The parts add up to KES 1,500.01 but the payment is KES 1,500.00. Split the whole payment."},
      // A part below 0 counts as nothing, as on a receipt, so it cannot make up for another.
      {{2000, -500, 0, 0}, ann_,
       "The parts add up to KES 2,000.00 but the payment is KES 1,500.00. Split the whole payment."},
      {{0, 0, 0, 0}, ann_,
       "The parts add up to KES 0.00 but the payment is KES 1,500.00. Split the whole payment."},
      {{1499.995, 0.005, 0, 0}, ann_, "Shares (KES): At most 2 decimal places (cents)."},
      {{1500, 0, 0, 0}, 999, "Please select a registered member first."},
  };
  for (const Case& c : cases) {
    // Every case reuses the same parked payment, which works only because a refusal leaves it
    // open.
    const std::string before = Dump();
    TChamaReceiptRecord r;
    std::string msg;
    EXPECT_FALSE(db().AssignUnmatchedSplit(parked_, c.member, c.parts, r, msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(r.receipt_no, "");
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(ParkedPaymentTest, DismissedPaymentIsKeptListedAndNeverAssigned) {
  std::string msg;
  ASSERT_TRUE(db().DismissUnmatched(parked_, "  paid to the wrong paybill  ", "Mary", msg)) << msg;
  EXPECT_EQ(Status(parked_), "DISMISSED");

  TChamaSummary sum;
  db().GetSummary(sum);
  EXPECT_EQ(sum.unmatchedMpesaCount, 0);
  EXPECT_TRUE(db().OpenUnmatchedMpesa().Eof());

  int64_t total = 0;
  // The status filter is given in lower case, yet finds the row stored as DISMISSED.
  auto rows = db().ListUnmatched({"dismissed", ""}, {}, total);
  ASSERT_EQ(total, 1);
  EXPECT_EQ(rows.Text("ref_code"), "QP00000001");
  // The reason is stored without the blanks typed around it.
  EXPECT_EQ(rows.Text("dismissed_reason"), "paid to the wrong paybill");
  EXPECT_EQ(rows.Text("dismissed_by"), "Mary");
  // This is the time of the dismissal, not the payment's own 2026-03-10 08:00.
  EXPECT_EQ(rows.Text("dismissed_at"), "2026-03-15 10:30:45");
  db().ListUnmatched({"OPEN", ""}, {}, total);
  EXPECT_EQ(total, 0);

  // Neither assigned (whole or split) nor dismissed again; nothing changes.
  const std::string before = Dump();
  TChamaReceiptRecord r;
  EXPECT_FALSE(db().AssignUnmatched(parked_, ann_, "shares", r, msg));
  EXPECT_EQ(msg, "Payment QP00000001 was dismissed and cannot be assigned.");
  EXPECT_FALSE(db().AssignUnmatchedSplit(parked_, ann_, {1500, 0, 0, 0}, r, msg));
  EXPECT_EQ(msg, "Payment QP00000001 was dismissed and cannot be assigned.");
  EXPECT_FALSE(db().DismissUnmatched(parked_, "again", "", msg));
  EXPECT_EQ(msg, "Payment QP00000001 is already dismissed.");
  EXPECT_EQ(Dump(), before);

  // The same payment in a later statement is still a duplicate.
  const std::string csv = dir_.File("again.csv");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the import reads it. The row names CHM001, a registered member, so only its known
  // code keeps it from being posted.
  std::ofstream(csv) << "QP00000001,2026-03-10 08:00,0799999999,JOHN DOE,CHM001,1500\r\n";
  int64_t matched = 0, unmatched = 0, skipped = 0;
  ASSERT_TRUE(db().ImportMpesaCsv(csv, matched, unmatched, skipped, msg)) << msg;
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(matched + unmatched, 0);
  EXPECT_EQ(Dump(), before);
}

TEST_F(ParkedPaymentTest, DismissRefusalsChangeNothing) {
  TChamaReceiptRecord r;
  std::string msg;
  // A second payment is assigned first, to give the last case a row that exists but is no longer
  // open.
  const int64_t assigned = Park("QP00000002", 50, "t");
  ASSERT_TRUE(db().AssignUnmatched(assigned, ann_, "shares", r, msg)) << msg;
  struct Case {
    int64_t id;
    std::string reason;
    const char* msg;
  };
  // The first two cases use the open payment, so only the reason can be at fault: blanks alone
  // count as empty, and 201 characters is one over the limit. The other two give a good reason
  // with an id that cannot be dismissed.
  const Case cases[] = {
      {parked_, "   ", "Please enter the reason for this correction."},
      {parked_, std::string(201, 'x'), "Please keep the reason to 200 characters."},
      {999, "not ours", "Unmatched M-Pesa entry not found or already matched."},
      {assigned, "not ours", "Unmatched M-Pesa entry not found or already matched."},
  };
  for (const Case& c : cases) {
    const std::string before = Dump();
    EXPECT_FALSE(db().DismissUnmatched(c.id, c.reason, "", msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(Dump(), before);
  }
}

}  // namespace
}  // namespace tandaro::test
