// Contribution schedules over HTTP: setting a monthly schedule and changing it, a missed month
// showing in the arrears list, the member's dues and the state document, excusing a member, the
// refusals, and what a caller without the right to see the group's totals is shown.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/api/api_client.h"
#include "tests/api/staff_team.h"

using namespace tandaro::test;
using Names = std::vector<std::string>;

namespace {

// Gives each test a fresh server with two members and a fixed date, so the ids and the number of
// dues are known in advance.
class ScheduleEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    // The members are added before the first due of 5 January. The clock then moves to 20 March,
    // past the dues of 5 January, 5 February and 5 March.
    tandaro::clock::SetNow(2026, 1, 2, 9, 0, 0);
    wanjiku_ = AddMember(ts_, "CHM001", "Wanjiku Kamau", 0);
    otieno_ = AddMember(ts_, "CHM002", "Otieno Ouma", 0);
    tandaro::clock::SetNow(2026, 3, 20, 9, 0, 0);
  }
  // The set time does not belong to the fixture object, so without this it would carry over into
  // later tests.
  void TearDown() override { tandaro::clock::ResetNow(); }
  // Collects 1,000 for shares on the 5th of each month. On a fresh server the schedule gets id 1,
  // which the tests below rely on. The answer is returned unchecked, so each caller asserts on it.
  ApiAnswer CreateMonthly() {
    return ApiPost(ts_, "/api/schedule",
                   {{"fund", "shares"}, {"amountKES", 1000}, {"frequency", "monthly"},
                    {"dueDay", 5}, {"startDate", "2026-01-01"}});
  }
  TestServer ts_;
  int64_t wanjiku_ = 0, otieno_ = 0;
};

// Follows the same debts through the arrears list, one member's dues and the state document, which
// must agree with each other.
TEST_F(ScheduleEndpoints, AMissedMonthShowsInTheArrearsAndTheMembersDues) {
  const std::string before = ApiGet(ts_, "/api/state").raw;
  // Without a schedule the state document has no arrears member at all, rather than one with
  // zeros.
  EXPECT_EQ(OJson::parse(before).count("arrears"), 0u);

  ASSERT_EQ(CreateMonthly().raw, "{\"ok\":true,\"id\":1}");
  // 2,000 covers the dues of January and February, which leaves Wanjiku 1,000 behind for March.
  ASSERT_EQ(ApiPost(ts_, "/api/receipt",
                    {{"memberId", wanjiku_}, {"paymentMode", "Cash"}, {"sharesKES", 2000},
                     {"receiptDate", "2026-02-03"}})
                .status,
            200);
  // By 20 March three dues have fallen: Wanjiku paid two of them, Otieno one.
  ASSERT_EQ(ApiPost(ts_, "/api/receipt",
                    {{"memberId", otieno_}, {"paymentMode", "Cash"}, {"sharesKES", 1000},
                     {"receiptDate", "2026-01-05"}})
                .status,
            200);

  // Sorting by amount puts the largest debt first: Otieno owes 2,000 and Wanjiku 1,000, 3,000
  // together.
  const ApiAnswer list = ApiGet(ts_, "/api/list/arrears?sort=amount");
  ASSERT_EQ(list.status, 200) << list.raw;
  EXPECT_EQ(list.json["total"], 2);
  EXPECT_EQ(list.json["totalArrearsKES"], 3000);
  ASSERT_EQ(list.json["rows"].size(), 2u);
  // Compares the whole row, so an added or missing member fails too. A payment settles the oldest
  // due first: Otieno's 1,000 paid January, and his oldest unpaid due is February's.
  EXPECT_EQ(list.json["rows"][0],
            OJson({{"memberId", otieno_}, {"memberNo", "CHM002"}, {"fullName", "Otieno Ouma"},
                   {"arrearsKES", 2000}, {"prepaidKES", 0}, {"oldestUnpaid", "2026-02-05"}}));
  EXPECT_EQ(list.json["rows"][1]["memberId"], wanjiku_);
  // By age the oldest unpaid due comes first: Otieno's is of 5 February, Wanjiku's of 5 March. The
  // limit cuts the list to that one row.
  EXPECT_EQ(ApiGet(ts_, "/api/list/arrears?sort=age&limit=1").json["rows"][0]["memberId"], otieno_);

  const ApiAnswer dues = ApiGet(ts_, "/api/member-dues?memberId=" + std::to_string(otieno_));
  ASSERT_EQ(dues.status, 200) << dues.raw;
  // Three dues of 1,000 less the 1,000 paid leave 2,000 in arrears.
  EXPECT_EQ(dues.json["funds"][0],
            OJson({{"fund", "shares"}, {"dueKES", 3000}, {"paidKES", 1000}, {"arrearsKES", 2000},
                   {"prepaidKES", 0}, {"oldestUnpaid", "2026-02-05"}, {"oldestPeriod", "2026-02"}}));
  ASSERT_EQ(dues.json["dues"].size(), 3u);
  // A due's id is its schedule's id and its due date. The January due is settled but stays in the
  // list with the amount paid towards it.
  EXPECT_EQ(dues.json["dues"][0],
            OJson({{"id", "1:2026-01-05"}, {"scheduleId", 1}, {"fund", "shares"},
                   {"period", "2026-01"}, {"dueDate", "2026-01-05"}, {"amountKES", 1000},
                   {"paidKES", 1000}, {"excused", false}}));

  const OJson state = ApiGet(ts_, "/api/state").json;
  // The state document carries only the group's sum and the number of members behind, the same
  // figures as the list gives.
  EXPECT_EQ(state["arrears"], OJson({{"totalArrearsKES", 3000}, {"membersInArrears", 2}}));
}

// Both the change and the excusal reach only the dues inside their dates: the change those from 1
// March on, the excusal the one of 5 January.
TEST_F(ScheduleEndpoints, AChangeAndAnExcusalApplyFromTheirDates) {
  ASSERT_EQ(CreateMonthly().status, 200);
  // Only the amount changes; the rest stays the schedule's.
  ASSERT_EQ(ApiPost(ts_, "/api/schedule",
                    {{"id", 1}, {"amountKES", 1500}, {"effectiveFrom", "2026-03-01"}})
                .raw,
            "{\"ok\":true,\"id\":1}");
  // Excusals are numbered apart from schedules, so this one gets id 1 as well.
  ASSERT_EQ(ApiPost(ts_, "/api/schedule-excusal",
                    {{"memberId", otieno_}, {"scheduleId", 1}, {"from", "2026-01-01"},
                     {"to", "2026-01-31"}, {"reason", "bereavement"}})
                .raw,
            "{\"ok\":true,\"id\":1}");

  const OJson schedules = ApiGet(ts_, "/api/schedules").json;
  // The change is kept as a second version of the same schedule, not as a new schedule, so the
  // earlier dues keep their old amount.
  ASSERT_EQ(schedules["schedules"].size(), 1u);
  const OJson& s = schedules["schedules"][0];
  EXPECT_EQ(s["fund"], "shares");
  EXPECT_EQ(s["startDate"], "2026-01-01");
  ASSERT_EQ(s["versions"].size(), 2u);
  EXPECT_EQ(s["versions"][1]["amountKES"], 1500);
  // The request left out the frequency and the due day; the new version takes them over from the
  // one before.
  EXPECT_EQ(s["versions"][1]["frequency"], "monthly");
  EXPECT_EQ(s["versions"][1]["dueDay"], 5);
  EXPECT_EQ(s["versions"][1]["effectiveFrom"], "2026-03-01");
  EXPECT_EQ(s["excusals"][0]["memberId"], otieno_);
  EXPECT_EQ(s["excusals"][0]["reason"], "bereavement");

  const OJson dues =
      ApiGet(ts_, "/api/member-dues?memberId=" + std::to_string(otieno_)).json;
  EXPECT_EQ(dues["funds"][0]["dueKES"], 2500);  // January excused, February 1,000, March 1,500
  // An excused due stays in the list and is marked, so the positions below still count from
  // January.
  EXPECT_EQ(dues["dues"][0]["excused"], true);
  // The March due falls on the 5th, after the change took effect on the 1st, and so asks for the
  // new amount.
  EXPECT_EQ(dues["dues"][2]["amountKES"], 1500);
}

// Sends each faulty request in turn and then compares the schedules with a copy taken beforehand,
// so a refusal that had stored part of its request would show.
TEST_F(ScheduleEndpoints, RefusalsStoreNothing) {
  ASSERT_EQ(CreateMonthly().status, 200);
  const std::string before = ApiGet(ts_, "/api/schedules").raw;
  struct Case {
    const char* path;
    OJson body;
    const char* error;
  };
  // Each row is built to meet one particular refusal. 0.001 gets the message about zero and 10.125
  // the one about decimals; one unknown member among the chosen ones refuses the whole request;
  // the changes to a schedule send only its id and a date.
  const Case cases[] = {
      {"/api/schedule",
       {{"fund", "holiday"}, {"amountKES", 100}, {"frequency", "monthly"}, {"dueDay", 5},
        {"startDate", "2026-01-01"}},
       "Please choose the fund the schedule collects for: shares or welfare."},
      {"/api/schedule",
       {{"fund", "shares"}, {"amountKES", 0.001}, {"frequency", "monthly"}, {"dueDay", 5},
        {"startDate", "2026-01-01"}},
       "Please enter an amount greater than KES 0."},
      {"/api/schedule",
       {{"fund", "shares"}, {"amountKES", 10.125}, {"frequency", "monthly"}, {"dueDay", 5},
        {"startDate", "2026-01-01"}},
       "Amount (KES): At most 2 decimal places (cents)."},
      {"/api/schedule",
       {{"fund", "shares"}, {"amountKES", 100}, {"frequency", "monthly"}, {"dueDay", 5},
        {"startDate", "2026-01-01"}, {"endDate", "2025-06-30"}},
       "The end date cannot be before the start date."},
      {"/api/schedule",
       {{"fund", "shares"}, {"amountKES", 100}, {"frequency", "monthly"}, {"dueDay", 5},
        {"startDate", "2026-13-01"}},
       "Please enter the date as yyyy-mm-dd, for example 2026-03-20."},
      {"/api/schedule",
       {{"fund", "shares"}, {"amountKES", 100}, {"frequency", "monthly"}, {"dueDay", 5},
        {"startDate", "2026-01-01"}, {"memberIds", {otieno_, 77}}},
       "Please select a registered Chama member first."},
      {"/api/schedule",
       {{"fund", "shares"}, {"amountKES", 100}, {"frequency", "meetings"},
        {"startDate", "2026-01-01"}, {"meetingDates", "2026-02-01"}},
       "Please check the entered details and try again."},
      {"/api/schedule", {{"id", 1}, {"effectiveFrom", "2025-12-01"}},
       "A change cannot take effect before the schedule starts (2026-01-01)."},
      {"/api/schedule", {{"id", 9}, {"effectiveFrom", "2026-05-01"}}, "Schedule not found."},
      {"/api/schedule-excusal",
       {{"memberId", 77}, {"scheduleId", 1}, {"from", "2026-01-01"}, {"to", "2026-01-31"},
        {"reason", "away"}},
       "Please select a registered Chama member first."},
      {"/api/schedule-excusal",
       {{"memberId", otieno_}, {"scheduleId", 1}, {"from", "2026-02-01"}, {"to", "2026-01-31"},
        {"reason", "away"}},
       "The last day of an excusal cannot be before its first day."},
  };
  // The table holds only posted requests; the refused reads follow separately.
  for (const Case& c : cases) ExpectRefusal(ApiPost(ts_, c.path, c.body), 400, c.error);
  // The raw text is compared, so any difference in a version, an excusal or the order of members
  // counts.
  EXPECT_EQ(ApiGet(ts_, "/api/schedules").raw, before);
  ExpectRefusal(ApiGet(ts_, "/api/list/arrears?sort=name"), 400,
                "Sort the arrears by amount or by age.");
  ExpectRefusal(ApiGet(ts_, "/api/member-dues?memberId=77"), 400,
                "Please select a registered Chama member first.");
}

// Repeats the reads as a staff member without the right to totals. Amounts must be left out of the
// answers altogether, not sent as zero, while names, dates and counts remain.
TEST_F(ScheduleEndpoints, AmountsOnlyForACallerWhoMaySeeTotals) {
  ASSERT_EQ(CreateMonthly().status, 200);
  // Staff access is switched on after the members and the schedule exist, because the fixture's
  // own requests carry no session.
  ASSERT_EQ(ApiPost(ts_, "/api/orvane/rbac/save", {{"enabled", true}, {"users", Team()}}).status,
            200);
  const ApiAnswer login =
      ApiPost(ts_, "/api/orvane/rbac/login", {{"username", "Kamau"}, {"pin", "5555"}});
  ASSERT_EQ(login.status, 200) << login.raw;
  // Sends the login's token in the session header, which the plain ApiGet calls above do not do.
  // Only the JSON is returned, so a refused read shows up in the checks on its content.
  const auto get = [&](const std::string& path) {
    return ToApiAnswer(HttpRequest("GET", ts_.Url(path), "", "application/json",
                                   {"X-Tandaro-Session: " + login.json.value("token", "")}))
        .json;
  };
  const OJson list = get("/api/list/arrears");
  EXPECT_FALSE(list.contains("totalArrearsKES"));
  // The exact list of keys is checked, so an amount added to the row under a new name would fail
  // here as well.
  EXPECT_EQ(Keys(list["rows"][0]), (Names{"memberId", "memberNo", "fullName", "oldestUnpaid"}));
  EXPECT_FALSE(get("/api/schedules")["schedules"][0]["versions"][0].contains("amountKES"));
  const OJson dues = get("/api/member-dues?memberId=" + std::to_string(otieno_));
  EXPECT_EQ(Keys(dues["funds"][0]), (Names{"fund", "oldestUnpaid", "oldestPeriod"}));
  EXPECT_FALSE(dues["dues"][0].contains("paidKES"));
  // Nobody has paid anything in this test, so both members are behind. The count may be seen; the
  // sum is gone.
  EXPECT_EQ(get("/api/state")["arrears"], OJson({{"membersInArrears", 2}}));
}

}  // namespace
