// Over HTTP: a parked M-Pesa payment split or dismissed, an opening balance corrected by an
// adjustment, a member leaving, and a meeting dated after today refused.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/api/api_client.h"

using namespace tandaro::test;
using Names = std::vector<std::string>;

namespace {

class MemberChangeEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    wanjiku_ = AddMember(ts_, "CHM001", "Wanjiku Kamau", 5000, 300);
    otieno_ = AddMember(ts_, "CHM002", "Otieno Odhiambo", 40000);
  }
  // Parks a payment no member's account or phone matches and returns its id.
  int64_t Park(const std::string& code, const char* amount) {
    const ApiAnswer a = ApiPost(
        ts_, "/api/import-mpesa",
        {{"csvContent", code + "," + Today() + " 08:00,0799999999,JOHN DOE,NOBODY," + amount}});
    EXPECT_EQ(a.json["unmatchedCount"], 1) << a.raw;
    const OJson state = State();
    for (const OJson& u : state["unmatchedMpesa"])
      if (u["refCode"] == code) return u["id"];
    return 0;
  }
  static std::string Today() { return tandaro::clock::NowText("%Y-%m-%d"); }
  OJson State() { return ApiGet(ts_, "/api/state").json; }
  OJson Member(int64_t id) {
    const OJson state = State();
    for (const OJson& m : state["members"])
      if (m["id"] == id) return m;
    return {};
  }

  TestServer ts_;
  int64_t wanjiku_ = 0, otieno_ = 0;
};

TEST_F(MemberChangeEndpoints, ParkedPaymentIsSplitOrAssignedWhole) {
  const int64_t split = Park("QS00000001", "1500");
  ApiAnswer refused = ApiPost(ts_, "/api/assign-unmatched",
                              {{"unmatchedId", split}, {"memberId", wanjiku_}, {"sharesKES", 1000},
                               {"welfareKES", 400}});
  ExpectRefusal(refused, 400,
                "The parts add up to KES 1,400.00 but the payment is KES 1,500.00. Split the "
                "whole payment.");

  ApiAnswer a = ApiPost(ts_, "/api/assign-unmatched",
                        {{"unmatchedId", split}, {"memberId", wanjiku_}, {"sharesKES", 1000},
                         {"welfareKES", 400}, {"finesKES", 100}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "receiptNo", "officialHTML", "thermal80mm"}));
  const OJson receipt = State()["recentReceipts"][0];
  EXPECT_EQ(receipt["refCode"], "QS00000001");
  EXPECT_EQ(receipt["sharesPaidKES"], 1000);
  EXPECT_EQ(receipt["welfarePaidKES"], 400);
  EXPECT_EQ(receipt["finesPaidKES"], 100);

  // Without the amounts the whole payment goes where allocTarget says, as it always has.
  const int64_t whole = Park("QS00000002", "700");
  a = ApiPost(ts_, "/api/assign-unmatched",
              {{"unmatchedId", whole}, {"memberId", otieno_}, {"allocTarget", "welfare"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(State()["recentReceipts"][0]["welfarePaidKES"], 700);
  EXPECT_EQ(State()["kpis"]["unmatchedMpesaCount"], 0);
}

TEST_F(MemberChangeEndpoints, DismissedPaymentIsListedWithItsReasonAndBlocksItsCode) {
  const int64_t id = Park("QD00000001", "250");
  ExpectRefusal(ApiPost(ts_, "/api/unmatched-dismiss", {{"id", id}}), 400,
                "Please enter the reason for this correction.");
  ApiAnswer a =
      ApiPost(ts_, "/api/unmatched-dismiss", {{"id", id}, {"reason", "refund to a stranger"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.raw, "{\"ok\":true,\"id\":" + std::to_string(id) + "}");
  const OJson state = State();
  EXPECT_TRUE(state["unmatchedMpesa"].empty());
  EXPECT_EQ(state["kpis"]["unmatchedMpesaCount"], 0);

  ApiAnswer list = ApiGet(ts_, "/api/list/unmatched?status=DISMISSED");
  ASSERT_EQ(list.status, 200) << list.raw;
  ASSERT_EQ(list.json["total"], 1);
  const OJson& row = list.json["rows"][0];
  EXPECT_EQ(Keys(row), (Names{"id", "refCode", "senderPhone", "senderName", "accountHint",
                              "amountKES", "txTime", "status", "dismissedReason", "dismissedBy",
                              "dismissedAt"}));
  EXPECT_EQ(row["status"], "DISMISSED");
  EXPECT_EQ(row["dismissedReason"], "refund to a stranger");
  EXPECT_EQ(row["dismissedBy"], "Treasurer");
  EXPECT_EQ(ApiGet(ts_, "/api/list/unmatched?status=OPEN").json["total"], 0);

  ExpectRefusal(ApiPost(ts_, "/api/assign-unmatched",
                        {{"unmatchedId", id}, {"memberId", wanjiku_}, {"allocTarget", "shares"}}),
                400, "Payment QD00000001 was dismissed and cannot be assigned.");
  a = ApiPost(ts_, "/api/import-mpesa",
              {{"csvContent", "QD00000001," + Today() + " 08:00,0799999999,JOHN DOE,CHM001,250"}});
  EXPECT_EQ(a.json["skippedDupes"], 1) << a.raw;
  EXPECT_EQ(a.json["matchedCount"], 0);
}

TEST_F(MemberChangeEndpoints, AdjustmentMovesTheMemberAndTheTotalsAndIsListed) {
  const OJson before = State()["kpis"];
  ExpectRefusal(ApiPost(ts_, "/api/member-adjust",
                        {{"memberNo", "CHM001"}, {"sharesKES", -6000}, {"reason", "typo"}}),
                400,
                "This would take the shares of Wanjiku Kamau from KES 5,000.00 to -KES 1,000.00. "
                "A balance cannot go below KES 0.00.");
  ApiAnswer a = ApiPost(ts_, "/api/member-adjust",
                        {{"memberNo", "CHM001"}, {"sharesKES", -4500}, {"welfareKES", 50},
                         {"reason", "typed 5000 for 500"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.raw, "{\"ok\":true}");

  const OJson kpis = State()["kpis"];
  EXPECT_EQ(kpis["totalSharesKES"], before["totalSharesKES"].get<double>() - 4500);
  EXPECT_EQ(kpis["totalWelfareKES"], before["totalWelfareKES"].get<double>() + 50);
  EXPECT_EQ(kpis["receiptCount"], before["receiptCount"]);
  EXPECT_EQ(Member(wanjiku_)["sharesKES"], 500);

  ApiAnswer list =
      ApiGet(ts_, "/api/list/member-adjustments?memberId=" + std::to_string(wanjiku_));
  ASSERT_EQ(list.json["total"], 1) << list.raw;
  const OJson& row = list.json["rows"][0];
  EXPECT_EQ(Keys(row), (Names{"id", "memberId", "memberNo", "memberName", "sharesKES",
                              "welfareKES", "reason", "madeBy", "madeAt"}));
  EXPECT_EQ(row["sharesKES"], -4500);
  EXPECT_EQ(row["welfareKES"], 50);
  EXPECT_EQ(row["reason"], "typed 5000 for 500");
  EXPECT_EQ(row["madeBy"], "Treasurer");
}

TEST_F(MemberChangeEndpoints, AMemberWhoLeftIsMarkedFilteredAndRefusedNewBusiness) {
  EXPECT_FALSE(Member(wanjiku_).contains("leftOn"));  // rows of members in the group as before
  ExpectRefusal(ApiPost(ts_, "/api/member-leave",
                        {{"memberNo", "CHM001"}, {"reason", "moved"}, {"leftOn", "2999-01-01"}}),
                400, "The date 2999-01-01 is in the future: a member can leave today at the latest.");
  ApiAnswer a = ApiPost(ts_, "/api/member-leave",
                        {{"memberNo", "CHM001"}, {"reason", "moved to Mombasa"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Member(wanjiku_)["leftOn"], Today());
  EXPECT_EQ(State()["kpis"]["memberCount"], 2);

  for (const auto& [standing, no] : {std::pair{"left", "CHM001"}, std::pair{"active", "CHM002"}}) {
    ApiAnswer list = ApiGet(ts_, std::string("/api/list/members?standing=") + standing);
    ASSERT_EQ(list.json["total"], 1) << list.raw;
    EXPECT_EQ(list.json["rows"][0]["memberNo"], no);
  }
  EXPECT_EQ(ApiGet(ts_, "/api/list/members").json["total"], 2);

  const std::string left = "Wanjiku Kamau (CHM001) left the group on " + Today() + ".";
  ExpectRefusal(ApiPost(ts_, "/api/loan", {{"memberId", otieno_}, {"principalKES", 42000},
                                           {"guarantor1Id", wanjiku_}}),
                400, left + " A member who has left cannot guarantee a loan.");
  ExpectRefusal(ApiPost(ts_, "/api/receipt", {{"memberId", wanjiku_}, {"paymentMode", "Cash"},
                                              {"sharesKES", 100}}),
                400, left + " A receipt cannot be posted for a member who has left.");
  ExpectRefusal(ApiPost(ts_, "/api/merry-round", {{"memberId", wanjiku_}, {"potAmountKES", 5000}}),
                400, left + " A member who has left takes no new turn.");

  // A borrower who still owes cannot leave.
  ASSERT_EQ(ApiPost(ts_, "/api/loan", {{"memberId", otieno_}, {"principalKES", 10000}}).status, 200);
  ExpectRefusal(ApiPost(ts_, "/api/member-leave", {{"memberNo", "CHM002"}, {"reason", "moved"}}),
                400,
                "Otieno Odhiambo (CHM002) still owes KES 11,500.00 on a loan. The loan must be "
                "repaid before they leave.");
}

TEST_F(MemberChangeEndpoints, AMeetingIsDatedLikeAPayment) {
  ExpectRefusal(ApiPost(ts_, "/api/meeting-fine",
                        {{"memberId", wanjiku_}, {"amountKES", 200}, {"meetingDate", "2999-01-01"}}),
                400,
                "The date 2999-01-01 is in the future: a payment can be dated today at the latest.");
  ExpectRefusal(ApiPost(ts_, "/api/meeting-fine",
                        {{"memberId", wanjiku_}, {"amountKES", 200}, {"meetingDate", "2001-01-01"}}),
                400, "The date 2001-01-01 is before the member joined on " + Today() + ".");
  EXPECT_TRUE(State()["meetingFines"].empty());
}

}  // namespace
