// Loan instalments over HTTP: a loan's instalments with what was repaid against each, the
// overdue loans list, and an unknown loan.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/api/api_client.h"

using namespace tandaro::test;

namespace {

// Fixes the clock before the server opens its ledger, whose cash box opens on that day: the
// loan is paid out of it on 15 March.
struct ClockAtIssue {
  ClockAtIssue() { tandaro::clock::SetNow(2026, 3, 15, 9, 0, 0); }
  ~ClockAtIssue() { tandaro::clock::ResetNow(); }
};

class InstalmentEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    member_ = AddMember(ts_, "CHM001", "Wanjiku Kamau", 20000);
    const ApiAnswer a = ApiPost(ts_, "/api/loan",
                                {{"memberId", member_}, {"principalKES", 9000},
                                 {"ratePctPerMonth", 0}, {"monthsTerm", 3}});
    ASSERT_EQ(a.status, 200) << a.raw;
    loanNo_ = a.json["loanNo"];
  }
  ClockAtIssue clock_;
  TestServer ts_;
  int64_t member_ = 0;
  std::string loanNo_;
};

TEST_F(InstalmentEndpoints, ALoanPastAnUnpaidInstalmentIsListedAsOverdue) {
  tandaro::clock::SetNow(2026, 5, 20, 9, 0, 0);
  ASSERT_EQ(ApiPost(ts_, "/api/receipt",
                    {{"memberId", member_}, {"paymentMode", "Cash"}, {"loanRepayKES", 4000}})
                .status,
            200);
  const ApiAnswer schedule = ApiGet(ts_, "/api/loan-instalments?no=" + loanNo_);
  ASSERT_EQ(schedule.status, 200) << schedule.raw;
  EXPECT_EQ(schedule.json["overdue"],
            OJson({{"oldestDue", "2026-05-15"}, {"daysOverdue", 5}, {"overdueKES", 2000}}));
  ASSERT_EQ(schedule.json["instalments"].size(), 3u);
  EXPECT_EQ(schedule.json["instalments"][1],
            OJson({{"number", 2}, {"dueDate", "2026-05-15"}, {"amountKES", 3000},
                   {"principalKES", 3000}, {"interestKES", 0}, {"paidKES", 1000}}));

  const ApiAnswer list = ApiGet(ts_, "/api/list/overdue-loans");
  ASSERT_EQ(list.status, 200) << list.raw;
  EXPECT_EQ(list.json["total"], 1);
  EXPECT_EQ(list.json["rows"][0],
            OJson({{"loanNo", loanNo_}, {"memberId", member_}, {"memberNo", "CHM001"},
                   {"fullName", "Wanjiku Kamau"}, {"oldestDue", "2026-05-15"},
                   {"daysOverdue", 5}, {"overdueKES", 2000}, {"balanceKES", 5000}}));

  ExpectRefusal(ApiGet(ts_, "/api/loan-instalments?no=LN-1999-0001"), 400, "Loan not found.");
}

}  // namespace
