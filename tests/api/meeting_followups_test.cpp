// The meeting and merry-go-round follow-ups over HTTP: a meeting entry typed twice within minutes
// is recorded only when the request confirms it, an unpaid fine is marked paid on a receipt, and
// a merry-go-round turn is kept to one per member per cycle and can be cancelled before payout.
#include <gtest/gtest.h>

#include "tests/api/api_client.h"

using namespace tandaro::test;
using Names = std::vector<std::string>;

namespace {

class MeetingFollowupEndpoints : public ::testing::Test {
 protected:
  void SetUp() override { wanjiku_ = AddMember(ts_, "CHM001", "Wanjiku Kamau", 20000, 1000); }
  ApiAnswer Fine(double amount, const char* status = "Paid", bool confirm = false) {
    OJson body{{"memberId", wanjiku_}, {"entryKind", "Absent Fine"}, {"amountKES", amount},
               {"status", status}};
    if (confirm) body["confirmRepeat"] = true;
    return ApiPost(ts_, "/api/meeting-fine", body);
  }
  ApiAnswer Turn(const char* cycle) {
    return ApiPost(ts_, "/api/merry-round",
                   {{"cycleName", cycle}, {"memberId", wanjiku_}, {"potAmountKES", 5000}});
  }
  OJson State() { return ApiGet(ts_, "/api/state").json; }

  TestServer ts_;
  int64_t wanjiku_ = 0;
};

TEST_F(MeetingFollowupEndpoints, TheSameEntryAgainIsRecordedOnlyWhenConfirmed) {
  ASSERT_EQ(Fine(200).status, 200);
  const ApiAnswer again = Fine(200);
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.raw,
            "{\"ok\":false,\"error\":\"The same entry (Absent Fine, KES 200.00) was recorded for "
            "this member in the last ten minutes, as entry 1. Confirm to record it a second "
            "time.\",\"repeatOf\":1}");
  EXPECT_EQ(State()["meetingFines"].size(), 1u);
  EXPECT_EQ(State()["kpis"]["totalFinesKES"], 200);

  EXPECT_EQ(Fine(200, "Paid", true).raw, "{\"ok\":true,\"id\":2}");
  EXPECT_EQ(Fine(300).status, 200);  // another amount is another entry
  EXPECT_EQ(State()["kpis"]["totalFinesKES"], 700);
}

TEST_F(MeetingFollowupEndpoints, MarkingAnUnpaidFinePaidPostsItsReceipt) {
  ASSERT_EQ(Fine(800, "UNPAID").status, 200);
  EXPECT_EQ(State()["kpis"]["totalFinesKES"], 0);
  ApiAnswer a = ApiPost(ts_, "/api/meeting-pay", {{"id", 1}, {"paymentMode", "Cash"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "receiptNo", "officialHTML", "thermal80mm"}));
  EXPECT_EQ(a.json["receiptNo"], "CHM-2026-0001");
  const OJson state = State();
  EXPECT_EQ(state["kpis"]["totalFinesKES"], 800);
  EXPECT_EQ(state["meetingFines"][0]["paidBy"], "CHM-2026-0001");
  EXPECT_EQ(state["meetingFines"][0]["status"], "UNPAID");  // as recorded at the meeting
  EXPECT_EQ(state["recentReceipts"][0]["finesPaidKES"], 800);
  EXPECT_EQ(ApiGet(ts_, "/api/list/meeting-entries").json["rows"][0]["paidBy"], "CHM-2026-0001");

  ExpectRefusal(ApiPost(ts_, "/api/meeting-pay", {{"id", 1}}), 400,
                "Meeting entry 1 was already paid on receipt CHM-2026-0001.");
  ExpectRefusal(ApiPost(ts_, "/api/meeting-reverse", {{"id", 1}, {"reason", "x"}}), 400,
                "Meeting entry 1 was paid on receipt CHM-2026-0001. Reverse that receipt first; "
                "the fine is then unpaid again.");
}

TEST_F(MeetingFollowupEndpoints, AMemberHasOneTurnACycleAndAnOpenTurnCanBeCancelled) {
  ASSERT_EQ(Turn("2026 Cycle").status, 200);
  ExpectRefusal(Turn("2026 Cycle"), 400,
                "Wanjiku Kamau (CHM001) already has turn 1 in 2026 Cycle. A member receives the "
                "pot once in a cycle.");
  EXPECT_EQ(State()["merryRounds"].size(), 1u);

  ExpectRefusal(ApiPost(ts_, "/api/merry-cancel", {{"id", 1}}), 400,
                "Please enter the reason for this correction.");
  EXPECT_EQ(ApiPost(ts_, "/api/merry-cancel", {{"id", 1}, {"reason", "left the group"}}).raw,
            "{\"ok\":true,\"id\":1}");
  EXPECT_EQ(State()["merryRounds"][0]["status"], "Cancelled");
  ASSERT_EQ(Turn("2026 Cycle").status, 200);

  ASSERT_EQ(ApiPost(ts_, "/api/merry-round", {{"id", 2}, {"status", "Paid Out"}}).status, 200);
  ExpectRefusal(ApiPost(ts_, "/api/merry-cancel", {{"id", 2}, {"reason", "x"}}), 400,
                "Turn 2 of 2026 Cycle (Wanjiku Kamau (CHM001)) was paid out and cannot be "
                "cancelled.");
}

}  // namespace
