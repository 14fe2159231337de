// Contribution schedules as stored: the due dates a version makes, a change taking effect from a
// date forward, excusals, and the refusals (each leaving the file as it was).
#include "ledger/dues_book.h"
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

using tandaro::ledger::VersionDueDates;

TEST(VersionDueDates, FallOnTheVersionsDaysWithinTheRange) {
  struct Case {
    const char* name;
    TScheduleVersion version;
    const char* from;
    const char* to;
    std::vector<std::string> dates;
  };
  const auto monthly = [](int day) {
    TScheduleVersion v;
    v.frequency = kMonthly;
    v.due_day = day;
    return v;
  };
  const auto weekly = [](int weekday) {
    TScheduleVersion v;
    v.frequency = kWeekly;
    v.due_day = weekday;
    return v;
  };
  TScheduleVersion meetings;
  meetings.frequency = kMeetings;
  meetings.meeting_dates = {"2026-01-10", "2026-02-14", "2026-03-14"};
  const Case cases[] = {
      {"monthly, range starting after the day", monthly(5), "2026-01-06", "2026-03-05",
       {"2026-02-05", "2026-03-05"}},
      {"day 31 falls on each month's last day", monthly(31), "2024-01-01", "2024-04-30",
       {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"}},
      {"over a year's end", monthly(1), "2025-12-01", "2026-01-31", {"2025-12-01", "2026-01-01"}},
      // 2026-03-02 is a Monday.
      {"weekly on Monday", weekly(1), "2026-03-01", "2026-03-16",
       {"2026-03-02", "2026-03-09", "2026-03-16"}},
      {"weekly on Sunday, range starting on one", weekly(7), "2026-03-01", "2026-03-14",
       {"2026-03-01", "2026-03-08"}},
      {"meeting dates inside the range", meetings, "2026-02-01", "2026-12-31",
       {"2026-02-14", "2026-03-14"}},
      {"a range ending before it starts", monthly(5), "2026-03-01", "2026-02-01", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VersionDueDates(c.version, c.from, c.to), c.dates) << c.name;
}

class SchedulesTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    member_ = AddMember("CHM001", "Wanjiku Kamau");
  }
  static TScheduleInput Monthly(double amount, const std::string& from) {
    TScheduleInput in;
    in.fund = "Shares";
    in.amountKes = amount;
    in.frequency = "monthly";
    in.dueDay = 5;
    in.fromDate = from;
    return in;
  }
  int64_t Save(const TScheduleInput& in) {
    int64_t id = 0;
    std::string msg;
    EXPECT_TRUE(db().SaveSchedule(in, id, msg)) << msg;
    return id;
  }
  int64_t member_ = 0;
};

TEST_F(SchedulesTest, AChangeAddsAVersionAndKeepsTheEarlierTerms) {
  const int64_t id = Save(Monthly(1000, "2026-01-01"));
  TScheduleInput change = Monthly(1500, "2026-07-01");
  change.scheduleId = id;
  change.fund = "welfare";  // a change keeps the schedule's fund
  change.memberIds = {member_};
  change.who = "Kamau";
  EXPECT_EQ(Save(change), id);

  const std::vector<TSchedule> schedules = db().Schedules();
  ASSERT_EQ(schedules.size(), 1u);
  const TSchedule& s = schedules[0];
  EXPECT_EQ(s.fund, "shares");
  EXPECT_EQ(s.start_date, "2026-01-01");
  ASSERT_EQ(s.versions.size(), 2u);
  EXPECT_EQ(s.versions[0].amount_kes, 1000);
  EXPECT_TRUE(s.versions[0].member_ids.empty());
  EXPECT_EQ(s.versions[0].made_by, "Treasurer");
  EXPECT_EQ(s.versions[1].effective_from, "2026-07-01");
  EXPECT_EQ(s.versions[1].amount_kes, 1500);
  EXPECT_EQ(s.versions[1].member_ids, std::vector<int64_t>{member_});
  EXPECT_EQ(s.versions[1].made_by, "Kamau");
}

TEST_F(SchedulesTest, RefusalsNameTheFaultAndStoreNothing) {
  const int64_t id = Save(Monthly(1000, "2026-01-01"));
  TScheduleInput later = Monthly(1200, "2026-06-01");
  later.scheduleId = id;
  Save(later);
  struct Case {
    const char* name;
    std::function<void(TScheduleInput&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"unknown fund", [](TScheduleInput& in) { in.fund = "holiday"; },
       "Please choose the fund the schedule collects for: shares or welfare."},
      {"amount 0", [](TScheduleInput& in) { in.amountKes = 0; },
       "Please enter an amount greater than KES 0."},
      {"negative amount", [](TScheduleInput& in) { in.amountKes = -50; },
       "Please enter an amount greater than KES 0."},
      {"part of a cent", [](TScheduleInput& in) { in.amountKes = 100.005; },
       "Amount (KES): At most 2 decimal places (cents)."},
      {"no such frequency", [](TScheduleInput& in) { in.frequency = "yearly"; },
       "A schedule falls due weekly, monthly or on the meeting dates listed."},
      {"monthly day 32", [](TScheduleInput& in) { in.dueDay = 32; },
       "A monthly schedule falls due on a day of the month from 1 to 31."},
      {"weekday 0",
       [](TScheduleInput& in) {
         in.frequency = "weekly";
         in.dueDay = 0;
       },
       "A weekly schedule falls due on a weekday from 1 (Monday) to 7 (Sunday)."},
      {"meetings without dates", [](TScheduleInput& in) { in.frequency = "meetings"; },
       "Please list the meeting dates the contribution falls due on."},
      {"a meeting date that is no date",
       [](TScheduleInput& in) {
         in.frequency = "meetings";
         in.meetingDates = {"2026-02-30"};
       },
       "Please enter the date as yyyy-mm-dd, for example 2026-03-15."},
      {"start that is no date", [](TScheduleInput& in) { in.fromDate = "5th January"; },
       "Please enter the date as yyyy-mm-dd, for example 2026-03-15."},
      {"end before start", [](TScheduleInput& in) { in.endDate = "2025-12-31"; },
       "The end date cannot be before the start date."},
      {"unknown member", [](TScheduleInput& in) { in.memberIds = {1, 999}; },
       "Please select a registered Chama member first."},
      {"change of an unknown schedule", [](TScheduleInput& in) { in.scheduleId = 99; },
       "Schedule not found."},
      {"change dated before the start",
       [&](TScheduleInput& in) {
         in.scheduleId = id;
         in.fromDate = "2025-12-01";
       },
       "A change cannot take effect before the schedule starts (2026-01-01)."},
      {"change not after the latest change",
       [&](TScheduleInput& in) {
         in.scheduleId = id;
         in.fromDate = "2026-06-01";
       },
       "A change takes effect after the schedule's latest change (2026-06-01)."},
  };
  const std::string before = Dump();
  for (const Case& c : cases) {
    TScheduleInput in = Monthly(1000, "2026-01-01");
    c.change(in);
    int64_t out = 7;
    std::string msg;
    EXPECT_FALSE(db().SaveSchedule(in, out, msg)) << c.name;
    EXPECT_EQ(msg, c.message) << c.name;
    EXPECT_EQ(out, 0) << c.name;
  }
  EXPECT_EQ(Dump(), before);
}

TEST_F(SchedulesTest, ExcusalsAreKeptAndBadOnesRefused) {
  const int64_t id = Save(Monthly(1000, "2026-01-01"));
  TExcusalInput in{member_, id, "2026-02-01", "2026-03-31", "  in hospital  ", "Kamau"};
  int64_t excusal = 0;
  std::string msg;
  ASSERT_TRUE(db().ExcuseMember(in, excusal, msg)) << msg;
  const std::vector<TExcusal> kept = db().ScheduleExcusals();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].id, excusal);
  EXPECT_EQ(kept[0].reason, "in hospital");
  EXPECT_EQ(kept[0].made_by, "Kamau");

  struct Case {
    TExcusalInput input;
    const char* message;
  };
  const Case cases[] = {
      {{999, id, "2026-02-01", "2026-02-28", "away", ""},
       "Please select a registered Chama member first."},
      {{member_, 42, "2026-02-01", "2026-02-28", "away", ""}, "Schedule not found."},
      {{member_, id, "2026-02-01", "2026-01-31", "away", ""},
       "The last day of an excusal cannot be before its first day."},
      {{member_, id, "early February", "2026-02-28", "away", ""},
       "Please enter the date as yyyy-mm-dd, for example 2026-03-15."},
      {{member_, id, "2026-02-01", "2026-02-28", "   ", ""},
       "Please give the reason the member is excused."},
  };
  const std::string before = Dump();
  for (const Case& c : cases) {
    int64_t out = 7;
    EXPECT_FALSE(db().ExcuseMember(c.input, out, msg));
    EXPECT_EQ(msg, c.message);
    EXPECT_EQ(out, 0);
  }
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace tandaro::test
