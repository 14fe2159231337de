// What members owe under the contribution schedules, from a table of members and their
// payments against a monthly shares schedule changed mid-year: the dues per period, payments
// settling the oldest due first, paying ahead, an excused member, a member joining mid-year and
// a reversed receipt; then the arrears list over two funds.
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

// Builds a ledger with one shares schedule, posts receipts against it and checks what the ledger
// then works out as owed. The fixture's helpers write through the database's own calls, and the
// tests read back through MemberDues or ArrearsList. The clock is shared state: dues run up to
// today, so it rests on 20 December 2026 and is moved back only while a member is added. Each test
// starts from the schedule that SetUp leaves, under which a member present from 1 January has
// twelve dues: 6 x 1,000 + 6 x 1,500 = 15,000.
class DuesTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    // KES 1,000 due on the 5th of each month from January, KES 1,500 from July.
    shares_ = Schedule("shares", 1000, "2026-01-01");
    // Saved under the same schedule id, so the new amount takes over from July while January to
    // June stay at 1,000 and the member still has a single shares standing.
    Change(shares_, 1500, "2026-07-01");
    tandaro::clock::SetNow(2026, 12, 20, 9, 0, 0);
  }
  // Leaves scheduleId unset, which makes the save create a schedule; the new id is returned for
  // later changes and excuses. An empty member list applies the schedule without naming anyone,
  // while a filled one limits it to those members. The save is checked with EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  int64_t Schedule(const std::string& fund, double amount, const std::string& from,
                   const std::string& frequency = "monthly", int day = 5,
                   std::vector<int64_t> members = {}) {
    TScheduleInput in;
    in.fund = fund;
    in.amountKes = amount;
    in.frequency = frequency;
    in.dueDay = day;
    in.fromDate = from;
    in.memberIds = std::move(members);
    int64_t id = 0;
    std::string msg;
    EXPECT_TRUE(db().SaveSchedule(in, id, msg)) << msg;
    return id;
  }
  void Change(int64_t id, double amount, const std::string& from) {
    TScheduleInput in;
    in.scheduleId = id;
    in.amountKes = amount;
    in.frequency = "monthly";
    in.dueDay = 5;
    in.fromDate = from;
    int64_t ignored = 0;
    std::string msg;
    EXPECT_TRUE(db().SaveSchedule(in, ignored, msg)) << msg;
  }
  // A member who joined on the day (the register dates a member the day they are saved).
  int64_t JoinedOn(int month, int day, const std::string& no) {
    // The clock must move before AddMember, which takes the joining date from it, and must return
    // to 20 December afterwards, or the dues would stop at the joining date.
    tandaro::clock::SetNow(2026, month, day, 9, 0, 0);
    const int64_t id = AddMember(no, "Member " + no);
    tandaro::clock::SetNow(2026, 12, 20, 9, 0, 0);
    return id;
  }
  // The receipt is dated by the argument, not by the clock, so payments can be posted in any
  // month. Shares and welfare go on one receipt, and its number is returned so that a case can
  // reverse it.
  std::string Pay(int64_t member, double shares, const std::string& on, double welfare = 0) {
    TChamaReceiptRecord r;
    std::string msg;
    EXPECT_TRUE(db().PostReceipt(member, "Cash", "", shares, welfare, 0, 0, "", r, msg, "", on))
        << msg;
    return r.receipt_no;
  }
  TMemberDues Dues(int64_t member) {
    TMemberDues dues;
    EXPECT_TRUE(db().MemberDues(member, dues));
    return dues;
  }
  int64_t shares_ = 0;
};

// The cases share one ledger, so each gets its own member and an excuse names that member alone.
// In every row arrears are due less paid and prepaid is paid less due, neither going below zero.
TEST_F(DuesTest, PaymentsSettleTheOldestDueFirst) {
  struct Case {
    const char* name;
    int joinMonth, joinDay;
    std::function<void(int64_t member)> act;
    double due, paid, arrears, prepaid;
    const char* oldestUnpaid;
  };
  const Case cases[] = {
      {"nothing paid: six months at 1,000 and six at 1,500", 1, 1, [](int64_t) {}, 15000, 0,
       15000, 0, "2026-01-05"},
      {"2,500 pays January, February and half of March", 1, 1,
       [&](int64_t m) {
         // The two payments are pooled: 1,000 for January, 1,000 for February and 500 for March. A
         // part-paid due still counts as unpaid, so March is the oldest.
         Pay(m, 1000, "2026-01-04");
         Pay(m, 1500, "2026-04-20");
       },
       15000, 2500, 12500, 0, "2026-03-05"},
      {"paid in full up to June, then short by the change's 500", 1, 1,
       [&](int64_t m) { Pay(m, 7000, "2026-07-01"); }, 15000, 7000, 8000, 0, "2026-07-05"},
      {"paid beyond every due", 1, 1, [&](int64_t m) { Pay(m, 16000, "2026-02-01"); }, 15000,
       16000, 0, 1000, ""},
      {"joined on 10 June: first due 5 July", 6, 10, [&](int64_t m) { Pay(m, 1500, "2026-07-05"); },
       9000, 1500, 7500, 0, "2026-08-05"},
      {"joined on a due day owes that day's due", 3, 5, [](int64_t) {}, 13000, 0, 13000, 0,
       "2026-03-05"},
      {"excused for February and March", 1, 1,
       [&](int64_t m) {
         int64_t id = 0;
         std::string msg;
         // The range takes in the dues of 5 February and 5 March, so 15,000 falls to 13,000 and
         // April follows January as the next to pay. A failed ASSERT here leaves only the lambda,
         // and the loop goes on.
         ASSERT_TRUE(db().ExcuseMember({m, shares_, "2026-02-01", "2026-03-31", "sick", ""}, id,
                                       msg))
             << msg;
         Pay(m, 1000, "2026-01-05");
       },
       13000, 1000, 12000, 0, "2026-04-05"},
      {"a reversed receipt pays nothing", 1, 1,
       [&](int64_t m) {
         // The second receipt shows that only the reversed one drops out: paid is 1,000, not
         // 4,000, which settles January and leaves February the oldest.
         const std::string wrong = Pay(m, 3000, "2026-01-05");
         Pay(m, 1000, "2026-01-06");
         TChamaReceiptRecord reversal;
         std::string msg;
         ASSERT_TRUE(db().ReverseReceipt(wrong, "wrong member", "", reversal, msg)) << msg;
       },
       15000, 1000, 14000, 0, "2026-02-05"},
      {"welfare paid on the same receipt does not count for shares", 1, 1,
       [&](int64_t m) { Pay(m, 0, "2026-01-05", 5000); }, 15000, 0, 15000, 0, "2026-01-05"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const int64_t member = JoinedOn(c.joinMonth, c.joinDay, "CHM" + std::to_string(100 + n++));
    c.act(member);
    const TMemberDues dues = Dues(member);
    // Must hold before funds[0] is read. It also shows that welfare money without a welfare
    // schedule adds no standing of its own.
    ASSERT_EQ(dues.funds.size(), 1u) << c.name;
    const TFundStanding& f = dues.funds[0];
    EXPECT_EQ(f.fund, "shares") << c.name;
    EXPECT_DOUBLE_EQ(f.due_kes, c.due) << c.name;
    EXPECT_DOUBLE_EQ(f.paid_kes, c.paid) << c.name;
    EXPECT_DOUBLE_EQ(f.arrears_kes, c.arrears) << c.name;
    EXPECT_DOUBLE_EQ(f.prepaid_kes, c.prepaid) << c.name;
    EXPECT_EQ(f.oldest_unpaid, c.oldestUnpaid) << c.name;
  }
}

// The one-day excuse shows that both ends of the range count. The 2,500 passes over February:
// 1,000 to January, 1,000 to March and 500 to April.
TEST_F(DuesTest, EachDueShowsItsPeriodAmountAndWhatWasPaidAgainstIt) {
  const int64_t member = JoinedOn(1, 1, "CHM001");
  int64_t id = 0;
  std::string msg;
  ASSERT_TRUE(db().ExcuseMember({member, shares_, "2026-02-05", "2026-02-05", "away", ""}, id, msg));
  Pay(member, 2500, "2026-03-01");
  const TMemberDues dues = Dues(member);
  // An excused due stays in the list with its full amount, so the count is still twelve.
  ASSERT_EQ(dues.dues.size(), 12u);
  struct Row {
    const char* period;
    const char* dueDate;
    double amount, paid;
    bool excused;
  };
  const Row rows[] = {{"2026-01", "2026-01-05", 1000, 1000, false},
                      {"2026-02", "2026-02-05", 1000, 0, true},
                      {"2026-03", "2026-03-05", 1000, 1000, false},
                      {"2026-04", "2026-04-05", 1000, 500, false},
                      {"2026-05", "2026-05-05", 1000, 0, false},
                      {"2026-07", "2026-07-05", 1500, 0, false}};
  // Positions in the dues list, one for each row above; June (5) is skipped so that the last row
  // is July, the first at 1,500. Keep both arrays the same length.
  const size_t at[] = {0, 1, 2, 3, 4, 6};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const TDue& d = dues.dues[at[i]];
    EXPECT_EQ(d.schedule_id, shares_);
    EXPECT_EQ(d.period, rows[i].period);
    EXPECT_EQ(d.due_date, rows[i].dueDate);
    EXPECT_DOUBLE_EQ(d.amount_kes, rows[i].amount) << d.period;
    EXPECT_DOUBLE_EQ(d.paid_kes, rows[i].paid) << d.period;
    EXPECT_EQ(d.excused, rows[i].excused) << d.period;
  }
  EXPECT_EQ(dues.dues.back().due_date, "2026-12-05");  // nothing after today
}

// The two welfare parts make 600 against twelve dues of 250: January and February are settled,
// March gets 100, and 3,000 - 600 = 2,400 is left.
TEST_F(DuesTest, ReceiptsRecordedBeforeTheScheduleExistedAreApplied) {
  const int64_t member = JoinedOn(1, 1, "CHM001");
  Pay(member, 600, "2026-01-10", 300);
  Pay(member, 600, "2026-02-10", 300);
  // The treasurer starts a welfare schedule dated back to January: 250 a month.
  Schedule("welfare", 250, "2026-01-01", "monthly", 1);
  const TMemberDues dues = Dues(member);
  ASSERT_EQ(dues.funds.size(), 2u);
  EXPECT_EQ(dues.funds[1].fund, "welfare");
  EXPECT_DOUBLE_EQ(dues.funds[1].due_kes, 3000);
  EXPECT_DOUBLE_EQ(dues.funds[1].paid_kes, 600);
  EXPECT_EQ(dues.funds[1].oldest_unpaid, "2026-03-01");
  EXPECT_DOUBLE_EQ(dues.funds[1].arrears_kes, 2400);
}

TEST_F(DuesTest, TheArrearsListSortsByAmountOrAgeAndPages) {
  const int64_t early = JoinedOn(1, 1, "CHM001");     // owes everything: 15,000 from January
  const int64_t late = JoinedOn(9, 1, "CHM002");      // owes 4 x 1,500 = 6,000 from September
  const int64_t paidUp = JoinedOn(1, 1, "CHM003");    // paid everything
  const int64_t welfare = JoinedOn(1, 1, "CHM004");   // shares paid, owes only welfare
  const int64_t left = JoinedOn(1, 1, "CHM005");      // left at the end of February
  Pay(paidUp, 15000, "2026-02-01");
  Pay(welfare, 15000, "2026-02-01");
  Pay(left, 1000, "2026-01-05");
  std::string msg;
  // Leaving stops later dues but does not wipe out the debt: January and February come to 2,000,
  // less the 1,000 paid, so the member stays on the list with 1,000.
  ASSERT_TRUE(db().MemberLeave("CHM005", "moved away", "2026-02-28", "", msg)) << msg;
  // Welfare for CHM004 alone: KES 100 each Monday from December, so 7 and 14 December by the
  // 20th.
  Schedule("welfare", 100, "2026-12-01", "weekly", 1, {welfare});

  struct Expect {
    int64_t member;
    double arrears;
    const char* oldest;
  };
  // The total and the sums cover the whole list whatever page is asked for, so they are the same
  // in every call, even one that returns no rows. The paid-up member is not counted.
  const auto check = [&](TArrearsOrder order, TListPage page, std::vector<Expect> want) {
    int64_t total = 0;
    TArrearsTotals totals;
    const std::vector<TMemberArrears> rows = db().ArrearsList(order, page, total, totals);
    EXPECT_EQ(total, 4);
    EXPECT_DOUBLE_EQ(totals.arrears_kes, 15000 + 6000 + 200 + 1000);
    EXPECT_EQ(totals.members_in_arrears, 4);
    ASSERT_EQ(rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(rows[i].member_id, want[i].member);
      EXPECT_DOUBLE_EQ(rows[i].arrears_kes, want[i].arrears);
      EXPECT_EQ(rows[i].oldest_unpaid, want[i].oldest);
    }
  };
  check(TArrearsOrder::kAmount, {0, 50},
        {{early, 15000, "2026-01-05"}, {late, 6000, "2026-09-05"}, {left, 1000, "2026-02-05"},
         {welfare, 200, "2026-12-07"}});
  // By age, the 1,000 owed since February moves ahead of the 6,000 owed since September.
  check(TArrearsOrder::kAge, {0, 50},
        {{early, 15000, "2026-01-05"}, {left, 1000, "2026-02-05"}, {late, 6000, "2026-09-05"},
         {welfare, 200, "2026-12-07"}});
  // The page is an offset and a limit: skip one row, then take two.
  check(TArrearsOrder::kAge, {1, 2}, {{left, 1000, "2026-02-05"}, {late, 6000, "2026-09-05"}});
  check(TArrearsOrder::kAmount, {4, 50}, {});
  EXPECT_EQ(db().ArrearsTotals().members_in_arrears, 4);
}

// Needs a ledger of its own, because SetUp has already given the fixture's one a schedule.
TEST_F(DuesTest, NoScheduleMeansNoDues) {
  TChamaDB plain(dir_.File("other/tandaro.sqlite3"));
  EXPECT_FALSE(plain.HasSchedules());
  int64_t id = 0;
  std::string msg;
  ASSERT_TRUE(plain.SaveMember("CHM001", "Wanjiku", "", "", "", 0, 0, id, msg)) << msg;
  TMemberDues dues;
  ASSERT_TRUE(plain.MemberDues(id, dues));
  EXPECT_TRUE(dues.funds.empty());
  EXPECT_TRUE(dues.dues.empty());
  // A member without dues gives true and empty lists; an id that belongs to nobody gives false.
  EXPECT_FALSE(plain.MemberDues(id + 1, dues));
  EXPECT_EQ(plain.ArrearsTotals().members_in_arrears, 0);
}

}  // namespace
}  // namespace tandaro::test
