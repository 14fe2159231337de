#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

class RegisterTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    member_ = AddMember("CHM007", "Akinyi Seven", 0);
  }
  struct Turn {
    std::string cycle, date, name, status, notes;
    int64_t turnNo = 0, memberId = 0;
    double pot = 0;
  };
  Turn ReadTurn(int64_t id) {
    auto q = db().OpenQuery("SELECT * FROM merry_go_round WHERE id = " + std::to_string(id) + ";");
    Turn t;
    if (q.Eof()) return t;
    t.cycle = q.Text("cycle_name");
    t.turnNo = q.Int("turn_no");
    t.date = q.Text("payout_date");
    t.memberId = q.Int("member_id");
    t.name = q.Text("member_name");
    t.pot = q.Float("pot_amount_kes");
    t.status = q.Text("status");
    t.notes = q.Text("notes");
    return t;
  }
  int64_t member_ = 0;
};

TEST_F(RegisterTest, TurnsNumberWithinTheirCycle) {
  int64_t a = 0, b = 0, c = 0, d = 0;
  std::string msg;
  ASSERT_TRUE(db().SaveMgrTurn(0, " Cycle A ", 0, "", member_, "ignored", 5000, "", " n ", a, msg));
  ASSERT_TRUE(db().SaveMgrTurn(0, "Cycle A", 0, "2026-04-01", 0, " Guest ", 5000, "paid", "", b, msg));
  ASSERT_TRUE(db().SaveMgrTurn(0, "Cycle B", -3, "", 0, "Guest", 10, "Unpaid", "", c, msg));
  ASSERT_TRUE(db().SaveMgrTurn(0, "", 7, "", 0, "Guest", 10, "PAID OUT", "", d, msg));
  const Turn ta = ReadTurn(a), tb = ReadTurn(b), tc = ReadTurn(c), td = ReadTurn(d);
  EXPECT_EQ(ta.cycle, "Cycle A");
  EXPECT_EQ(ta.turnNo, 1);
  EXPECT_EQ(ta.date, "2026-03-15");
  EXPECT_EQ(ta.name, "Akinyi Seven (CHM007)");
  EXPECT_EQ(ta.memberId, member_);
  EXPECT_EQ(ta.status, "Scheduled");
  EXPECT_EQ(ta.notes, "n");
  EXPECT_EQ(tb.turnNo, 2);
  EXPECT_EQ(tb.name, "Guest");
  EXPECT_EQ(tb.memberId, 0);
  EXPECT_EQ(tb.status, "Paid Out");
  EXPECT_EQ(tc.turnNo, 1);
  EXPECT_EQ(tc.status, "Paid Out");  // any status holding "PAID" counts as paid out
  EXPECT_EQ(td.cycle, "2026 Rotational Cycle");
  EXPECT_EQ(td.turnNo, 7);
}

TEST_F(RegisterTest, UpdatesAndStatusOnlyUpdates) {
  int64_t id = 0, same = 0;
  std::string msg;
  ASSERT_TRUE(db().SaveMgrTurn(0, "C", 1, "2026-05-01", member_, "", 3000, "", "", id, msg));
  ASSERT_TRUE(db().SaveMgrTurn(id, "C", 2, "2026-06-01", 0, "Other", 4000, "", "x", same, msg));
  EXPECT_EQ(same, id);
  Turn t = ReadTurn(id);
  EXPECT_EQ(t.turnNo, 2);
  EXPECT_EQ(t.name, "Other");
  EXPECT_DOUBLE_EQ(t.pot, 4000);
  ASSERT_TRUE(db().SaveMgrTurn(id, "", 0, " ", 0, "", 0, " Paid Out ", "", same, msg));
  t = ReadTurn(id);
  EXPECT_EQ(t.status, "Paid Out");
  EXPECT_EQ(t.date, "2026-06-01");  // an empty date keeps the stored one
  EXPECT_DOUBLE_EQ(t.pot, 4000);
  ASSERT_TRUE(db().SaveMgrTurn(id, "", 0, "2026-07-07", 0, "", 0, "held back", "", same, msg));
  t = ReadTurn(id);
  EXPECT_EQ(t.status, "held back");  // stored as given, not normalised
  EXPECT_EQ(t.date, "2026-07-07");
  ASSERT_TRUE(db().SaveMgrTurn(4242, "", 0, "", 0, "", 0, "Paid", "", same, msg));
  EXPECT_EQ(same, 4242);  // unknown id: nothing changes, still true
}

TEST_F(RegisterTest, TurnRefusalsChangeNothing) {
  int64_t id = 0;
  std::string msg;
  ASSERT_TRUE(db().SaveMgrTurn(0, "C", 1, "", member_, "", 3000, "", "", id, msg));
  struct Case {
    int64_t id, member;
    const char* name;
    double pot;
    const char* status;
    const char* msg;
  };
  const Case cases[] = {
      {id, member_, "", 0, "", "Please enter a Merry-Go-Round pot amount greater than KES 0."},
      {0, member_, "", 0.009, "Paid", "Please enter a Merry-Go-Round pot amount greater than KES 0."},
      {0, 0, "  ", 100, "", "Please select a registered Chama member for this rotational turn."},
      {0, 999, "", 100, "", "Please select a registered Chama member for this rotational turn."},
  };
  for (const Case& c : cases) {
    const std::string before = Dump();
    int64_t newId = 5;
    EXPECT_FALSE(db().SaveMgrTurn(c.id, "C", 0, "", c.member, c.name, c.pot, c.status, "", newId, msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(newId, 0);
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(RegisterTest, MeetingEntriesAndFinesPaid) {
  struct Case {
    int64_t member;
    const char* name;
    const char* kind;
    const char* status;
    double amount;
    const char* wantKind;
    const char* wantStatus;
    const char* wantName;
    double wantFinesAfter;
  };
  const Case cases[] = {
      {member_, "", "", "", 200, "Late Arrival Fine", "Paid", "Akinyi Seven (CHM007)", 200},
      {member_, "", "Noise", "Paid", 50, "Noise", "Paid", "Akinyi Seven (CHM007)", 250},
      {member_, "", "Late", "Unpaid", 100, "Late", "Unpaid", "Akinyi Seven (CHM007)", 250},
      {member_, "", "Late", "UNPAID", 100, "Late", "UNPAID", "Akinyi Seven (CHM007)", 250},
      {member_, "", "Welfare Payout - Hospital", "", 900, "Welfare Payout - Hospital",
       "Disbursed", "Akinyi Seven (CHM007)", 250},
      {0, " Visitor ", "Late", "", 30, "Late", "Paid", "Visitor", 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    int64_t id = 0;
    std::string msg;
    ASSERT_TRUE(db().AddMeetingEntry("", c.member, c.name, c.kind, c.amount, c.status, " n ", id, msg))
        << msg;
    auto q = db().OpenQuery("SELECT * FROM meeting_fines WHERE id = " + std::to_string(id) + ";");
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Text("meeting_date"), "2026-03-15");
    EXPECT_EQ(q.Text("entry_kind"), c.wantKind);
    EXPECT_EQ(q.Text("status"), c.wantStatus);
    EXPECT_EQ(q.Text("member_name"), c.wantName);
    EXPECT_EQ(q.Text("notes"), "n");
    EXPECT_DOUBLE_EQ(MemberFloat(member_, "fines_paid_kes"), c.wantFinesAfter);
  }
}

// The group totals classify entries with SQL LIKE, which reads a text only up to a NUL
// character; the entry itself must be classified the same way, or a payout would count as
// neither a fine nor a welfare payout.
TEST_F(RegisterTest, EntryKindIsClassifiedLikeTheTotalsReadIt) {
  int64_t id = 0;
  std::string msg;
  ASSERT_TRUE(db().AddMeetingEntry("", member_, "", std::string("Late\0Welfare Payout", 19), 200,
                                   "", "", id, msg))
      << msg;
  auto q = db().OpenQuery("SELECT status FROM meeting_fines WHERE id = " + std::to_string(id) + ";");
  EXPECT_EQ(q.Text("status"), "Paid");
  TChamaSummary sum;
  db().GetSummary(sum);
  EXPECT_EQ(sum.totalFinesKES, 200);
  EXPECT_EQ(sum.totalWelfareKES, 0);
}

TEST_F(RegisterTest, MeetingEntryRefusalsChangeNothing) {
  struct Case {
    int64_t member;
    const char* name;
    double amount;
    const char* msg;
    const char* date = "";
  };
  // The member joined today (2026-03-15); a meeting is dated like a payment.
  const Case cases[] = {
      {member_, "", 0.009, "Please enter an amount greater than KES 0."},
      {member_, "", std::nan(""), "Please enter an amount greater than KES 0."},
      {999, "", 0.009, "Please enter an amount greater than KES 0."},
      {0, " ", 10, "Please select a registered Chama member first."},
      {999, "", 10, "Please select a registered Chama member first."},
      {member_, "", 10, "The date 2026-03-16 is in the future: a payment can be dated today at the latest.",
       "2026-03-16"},
      {0, "Visitor", 10, "The date 2026-03-16 is in the future: a payment can be dated today at the latest.",
       "2026-03-16"},
      {member_, "", 10, "The date 2026-03-14 is before the member joined on 2026-03-15.",
       "2026-03-14"},
      {member_, "", 10, "Please enter the date as yyyy-mm-dd, for example 2026-03-15.",
       "next Tuesday"},
  };
  for (const Case& c : cases) {
    const std::string before = Dump();
    int64_t id = 5;
    std::string msg;
    EXPECT_FALSE(db().AddMeetingEntry(c.date, c.member, c.name, "", c.amount, "", "", id, msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(RegisterTest, MeetingEntrySqlErrorRollsBackBoth) {
  db().Prepare(
          "CREATE TRIGGER no_fine BEFORE UPDATE OF fines_paid_kes ON members BEGIN SELECT "
          "RAISE(ABORT, 'fines refused'); END;")
      .Execute();
  const std::string before = Dump();
  int64_t id = 0;
  std::string msg;
  EXPECT_FALSE(db().AddMeetingEntry("", member_, "", "", 10, "", "", id, msg));
  EXPECT_EQ(msg, "fines refused");
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace tandaro::test
