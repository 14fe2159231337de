// What follows an entry in the registers: the same meeting entry typed twice within minutes, an
// unpaid fine paid later on a receipt, a member scheduled twice in one merry-go-round cycle and
// a turn cancelled before it is paid.
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

// Each test starts with one registered member, and the helpers write through the same db() calls
// the tests check. The helpers use EXPECT rather than ASSERT because a fatal assertion cannot be
// used in a function that returns a value.
class MeetingFollowupTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    member_ = AddMember("CHM007", "Akinyi Seven", 0);
  }
  // A negative member stands for member_, since a default argument cannot name a non-static field.
  // Passing 0 posts the entry for somebody who is not registered, known by name only.
  int64_t Entry(const std::string& kind, double amount, const std::string& status = "",
                int64_t member = -1, const std::string& name = "") {
    int64_t id = 0;
    std::string msg;
    EXPECT_TRUE(db().AddMeetingEntry("2026-03-15", member < 0 ? member_ : member, name, kind,
                                     amount, status, "", id, msg))
        << msg;
    return id;
  }
  // Passes 0 as id and turn number, so a new turn is stored and the ledger numbers it within its
  // cycle. "Guest" is sent even with a registered member, whose own name is the one later messages
  // show.
  int64_t Turn(const std::string& cycle, int64_t member, const std::string& status = "") {
    int64_t id = 0;
    std::string msg;
    EXPECT_TRUE(db().SaveMgrTurn(0, cycle, 0, "", member, "Guest", 5000, status, "", id, msg))
        << msg;
    return id;
  }
  // Returns "?" when the entry is not among the latest 100, which keeps a missing entry apart from
  // an unpaid one, whose paid_by is empty.
  std::string PaidBy(int64_t entryId) {
    for (auto q = db().RecentMeetingEntries(100); !q.Eof(); q.Next())
      if (q.Int("id") == entryId) return q.Text("paid_by");
    return "?";
  }
  int64_t member_ = 0;
};

TEST_F(MeetingFollowupTest, FindsTheSameEntryTypedWithinTenMinutes) {
  const int64_t late = Entry("Late Arrival Fine", 200);
  // This becomes entry 2, the id the Visitor case below expects as a plain number.
  Entry("Noise", 50, "", 0, "Visitor");
  tandaro::clock::SetNow(2026, 3, 15, 10, 40, 30);  // 9 min 45 s later
  const struct {
    int64_t member;
    const char* name;
    const char* kind;
    double amount;
    // The id of the earlier entry that counts as a repeat, or 0 for none. Member, kind and amount
    // must agree, and without a member the trimmed name decides: " Visitor " finds entry 2 and
    // "Guest" finds nothing.
    int64_t want;
  } cases[] = {
      {member_, "", "Late Arrival Fine", 200, late},
      {member_, "", "", 200.001, late},  // the default kind, the same cents
      {member_, "", "Late Arrival Fine", 250, 0},
      {member_, "", "Noise", 200, 0},
      {0, " Visitor ", "Noise", 50, 2},
      {0, "Guest", "Noise", 50, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(db().RecentSameMeetingEntry(c.member, c.name, c.kind, c.amount), c.want) << c.kind;

  tandaro::clock::SetNow(2026, 3, 15, 10, 40, 46);  // ten minutes and a second
  EXPECT_EQ(db().RecentSameMeetingEntry(member_, "", "Late Arrival Fine", 200), 0);

  // A reversed entry no longer stands, so typing it again is the correction, not a repeat.
  tandaro::clock::SetNow(2026, 3, 15, 10, 32, 0);
  // The clock is back inside the ten minutes, just over a minute after the entry, so the 0
  // expected below can only come from the reversal and not from the entry's age.
  int64_t reversal = 0;
  std::string msg;
  ASSERT_TRUE(db().ReverseMeetingEntry(late, "wrong member", "", reversal, msg)) << msg;
  EXPECT_EQ(db().RecentSameMeetingEntry(member_, "", "Late Arrival Fine", 200), 0);
}

// Follows one fine from unpaid to paid, back to unpaid and paid again. The member's fines total
// must follow each step: 0, 200, 0, 200.
TEST_F(MeetingFollowupTest, PaysAnUnpaidFineOnAReceiptUntilThatReceiptIsReversed) {
  const int64_t fine = Entry("Late Arrival Fine", 200, "UNPAID");
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "fines_paid_kes"), 0);
  TChamaReceiptRecord receipt;
  std::string msg;
  ASSERT_TRUE(db().PayMeetingFine(fine, "Cash", "", receipt, msg)) << msg;
  EXPECT_EQ(receipt.receipt_no, "CHM-2026-0001");
  EXPECT_DOUBLE_EQ(receipt.fines_paid_kes, 200);
  EXPECT_DOUBLE_EQ(receipt.total_paid_kes, 200);
  EXPECT_EQ(receipt.notes, "Payment of Late Arrival Fine of 2026-03-15 (entry 1)");
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "fines_paid_kes"), 200);
  EXPECT_EQ(PaidBy(fine), "CHM-2026-0001");

  // Taken after the payment, so the comparison below shows that neither the second payment nor the
  // refused reversal wrote anything. While a receipt pays the fine, the receipt has to be undone
  // before the entry can be.
  const std::string paid = Dump();
  EXPECT_FALSE(db().PayMeetingFine(fine, "Cash", "", receipt, msg));
  EXPECT_EQ(msg, "Meeting entry 1 was already paid on receipt CHM-2026-0001.");
  int64_t reversal = 0;
  EXPECT_FALSE(db().ReverseMeetingEntry(fine, "typed twice", "", reversal, msg));
  EXPECT_EQ(msg, "Meeting entry 1 was paid on receipt CHM-2026-0001. Reverse that receipt first; "
                 "the fine is then unpaid again.");
  EXPECT_EQ(Dump(), paid);

  TChamaReceiptRecord undone;
  ASSERT_TRUE(db().ReverseReceipt("CHM-2026-0001", "paid by someone else", "", undone, msg)) << msg;
  EXPECT_EQ(PaidBy(fine), "");
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "fines_paid_kes"), 0);
  // Reversing the receipt freed the entry, so it can be paid again, this time by another mode with
  // a confirmation code. paid_by must now name the new receipt.
  ASSERT_TRUE(db().PayMeetingFine(fine, "M-Pesa Paybill", "qk7aaa0001", receipt, msg)) << msg;
  EXPECT_EQ(PaidBy(fine), receipt.receipt_no);
  EXPECT_DOUBLE_EQ(MemberFloat(member_, "fines_paid_kes"), 200);
}

TEST_F(MeetingFollowupTest, RefusesToPayWhatIsNoUnpaidFine) {
  // The messages below quote entry ids, so the order of these calls matters: paidFine is 1, payout
  // 2, visitor 3, unpaid 4 and reversed 5, and the reversal adds 6. An entry saved without a
  // status does not count as an unpaid fine.
  const int64_t paidFine = Entry("Noise", 50);
  const int64_t payout = Entry("Welfare Payout - Hospital", 900, "UNPAID");
  const int64_t visitor = Entry("Late", 30, "Unpaid", 0, "Visitor");
  const int64_t unpaid = Entry("Late", 100, "Unpaid");
  const int64_t reversed = Entry("Late", 70, "Unpaid");
  int64_t reversal = 0;
  std::string msg;
  ASSERT_TRUE(db().ReverseMeetingEntry(reversed, "not late", "", reversal, msg)) << msg;
  // Each row fails for a different reason, apart from the two halves of a reversal, which share a
  // wording. The last row has a payable fine but a blank code, which counts as no code for an
  // M-Pesa payment.
  const struct {
    int64_t id;
    const char* mode;
    const char* code;
    std::string msg;
  } cases[] = {
      {99, "Cash", "", "Meeting entry not found."},
      {paidFine, "Cash", "", "Meeting entry 1 is not an unpaid fine."},
      {payout, "Cash", "", "Meeting entry 2 is not an unpaid fine."},
      {visitor, "Cash", "",
       "Meeting entry 3 is not a registered member's: post the payment as a receipt of the "
       "member who pays it."},
      {reversed, "Cash", "", "Meeting entry 5 was reversed and cannot be paid."},
      {reversal, "Cash", "", "Meeting entry 6 was reversed and cannot be paid."},
      {unpaid, "M-Pesa Paybill", " ",
       "Please enter the M-Pesa or Bank Deposit Confirmation Code so it cannot be recorded "
       "twice."},
  };
  const std::string before = Dump();
  for (const auto& c : cases) {
    TChamaReceiptRecord receipt;
    // Filled in beforehand to show that a refusal empties the caller's record, so an old receipt
    // number cannot be mistaken for a new one.
    receipt.receipt_no = "stale";
    EXPECT_FALSE(db().PayMeetingFine(c.id, c.mode, c.code, receipt, msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(receipt.receipt_no, "");
    EXPECT_EQ(Dump(), before);
  }
}

// The rule is one standing turn for each member in each cycle. The same member may be put in the
// 2027 cycle at once, but is let back into the 2026 cycle only after the first turn is cancelled.
TEST_F(MeetingFollowupTest, SchedulesAMemberOnceACycleUntilTheTurnIsCancelled) {
  const int64_t first = Turn("2026 Cycle", member_);
  Turn("2026 Cycle", 0);  // a guest, by name
  std::string msg;
  int64_t id = 0;
  const std::string before = Dump();
  EXPECT_FALSE(db().SaveMgrTurn(0, "2026 Cycle", 0, "", member_, "", 4000, "", "", id, msg));
  EXPECT_EQ(msg, "Akinyi Seven (CHM007) already has turn 1 in 2026 Cycle. A member receives the "
                 "pot once in a cycle.");
  EXPECT_EQ(Dump(), before);
  ASSERT_TRUE(db().SaveMgrTurn(0, "2027 Cycle", 0, "", member_, "", 4000, "", "", id, msg)) << msg;

  ASSERT_TRUE(db().CancelMgrTurn(first, " moved away ", "Treasurer", msg)) << msg;
  EXPECT_EQ(db().OpenQuery("SELECT status FROM merry_go_round WHERE id = 1;").Text("status"),
            "Cancelled");
  // Cancelling leaves a row in the corrections register that points to the turn by its id, kept as
  // text, with the blanks around the reason removed.
  auto c = db().OpenQuery("SELECT * FROM corrections;");
  EXPECT_EQ(c.Text("kind"), "MERRY");
  EXPECT_EQ(c.Text("original_ref"), "1");
  EXPECT_EQ(c.Text("reason"), "moved away");
  ASSERT_TRUE(db().SaveMgrTurn(0, "2026 Cycle", 0, "", member_, "", 4000, "", "", id, msg)) << msg;
  // The cancelled turn keeps number 1 and the guest holds 2, so the member's new turn gets 3 and
  // no number is given out twice.
  EXPECT_EQ(db().OpenQuery("SELECT turn_no FROM merry_go_round WHERE id = " + std::to_string(id) +
                           ";").Int("turn_no"), 3);
}

TEST_F(MeetingFollowupTest, CancelRefusalsChangeNothing) {
  // Three cycles are used because a member may stand only once in each. Every turn is therefore
  // turn 1 of its own cycle, as the messages below expect.
  const int64_t paid = Turn("C", member_, "Paid Out");
  const int64_t open = Turn("D", member_);
  const int64_t cancelled = Turn("E", member_);
  std::string msg;
  ASSERT_TRUE(db().CancelMgrTurn(cancelled, "mistake", "", msg)) << msg;
  int64_t id = 0;
  const std::string before = Dump();
  // A non-zero id asks for a change to a stored turn. Once cancelled, a turn cannot be brought
  // back by marking it paid out.
  EXPECT_FALSE(db().SaveMgrTurn(cancelled, "", 0, "", 0, "", 0, "Paid Out", "", id, msg));
  EXPECT_EQ(msg, "This merry-go-round turn was cancelled and cannot be changed.");
  const struct {
    int64_t id;
    const char* reason;
    const char* msg;
  } cases[] = {
      {open, "  ", "Please enter the reason for this correction."},
      {77, "x", "Merry-go-round turn not found."},
      {paid, "x", "Turn 1 of C (Akinyi Seven (CHM007)) was paid out and cannot be cancelled."},
      {cancelled, "x", "Turn 1 of E (Akinyi Seven (CHM007)) is already cancelled."},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(db().CancelMgrTurn(c.id, c.reason, "", msg));
    EXPECT_EQ(msg, c.msg);
  }
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace tandaro::test
