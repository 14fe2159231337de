// Many clients posting at once: every posting is answered, numbered without gaps and counted
// exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "tests/api/api_client.h"

using namespace tandaro::test;

// Real client threads post to one running server, and the outcome is judged only after they are
// joined. The first test gives each posting its own code, so all 120 must succeed, and then checks
// the numbering in the database and the members' totals in the state document. The second lets two
// clients race for one code per round, where exactly one may win.
TEST(ApiConcurrency, EightClientsPostingReceiptsAtOnce) {
  TestServer ts;
  constexpr int kClients = 8, kEach = 15;
  std::vector<int64_t> members;
  for (int c = 0; c < kClients; ++c)
    members.push_back(AddMember(ts, "M" + std::to_string(c), "Member " + std::to_string(c), 100));

  std::atomic<int> ok{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // c is captured by value because the loop changes it while the thread runs; the rest is shared
    // by reference and outlives the joins.
    clients.emplace_back([&, c] {
      for (int i = 0; i < kEach; ++i) {
        ApiAnswer a = ApiPost(ts, "/api/receipt",
                              {{"memberId", members[c]},
                               {"refCode", "C" + std::to_string(c) + "R" + std::to_string(i)},
                               {"sharesKES", 10 + c}});
        if (a.status == 200) ++ok;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(ok.load(), kClients * kEach);

  // A repeated number would shrink the set below 120, and the zero padding makes its text order
  // the numeric order.
  std::set<std::string> numbers;
  auto rows = ts.db().OpenQuery("SELECT receipt_no FROM member_receipts ORDER BY id;");
  for (; !rows.Eof(); rows.Next()) numbers.insert(rows.Text("receipt_no"));
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kClients * kEach));
  // Numbers run CHM-yyyy-0001 .. 0120 with no gap.
  int expected = 1;
  for (const auto& n : numbers) {
    char want[16];
    std::snprintf(want, sizeof want, "%04d", expected++);
    EXPECT_EQ(n.substr(n.size() - 4), want);
  }
  OJson state = ApiGet(ts, "/api/state").json;
  for (const auto& m : state["members"]) {
    // Member "M3" gives c = 3, so fifteen receipts of 13 on top of the opening 100 make 295.
    const int c = std::stoi(m["memberNo"].get<std::string>().substr(1));
    EXPECT_DOUBLE_EQ(m["sharesKES"].get<double>(), 100 + kEach * (10 + c)) << c;
  }
}

TEST(ApiConcurrency, TheSameCodeFromTwoClientsIsPostedOnce) {
  TestServer ts;
  const int64_t a = AddMember(ts, "A", "Ann", 0);
  const int64_t b = AddMember(ts, "B", "Ben", 0);
  for (int round = 0; round < 10; ++round) {
    const std::string code = "SAME" + std::to_string(round);
    ApiAnswer answers[2];
    std::thread t1([&] { answers[0] = ApiPost(ts, "/api/receipt", {{"memberId", a}, {"refCode", code}, {"sharesKES", 50}}); });
    std::thread t2([&] { answers[1] = ApiPost(ts, "/api/receipt", {{"memberId", b}, {"refCode", code}, {"sharesKES", 50}}); });
    t1.join();
    t2.join();
    const int successes = (answers[0].status == 200) + (answers[1].status == 200);
    EXPECT_EQ(successes, 1) << code;
    for (const auto& answer : answers) {
      if (answer.status == 200) continue;
      EXPECT_EQ(answer.status, 400);
      // Either the duplicate check or the database's UNIQUE constraint may stop the loser, so both
      // wordings pass.
      const std::string error = answer.json["error"];
      EXPECT_TRUE(error.rfind("DUPLICATE BLOCKED", 0) == 0 ||
                  error.find("UNIQUE constraint failed") != std::string::npos)
          << error;
    }
  }
  OJson k = ApiGet(ts, "/api/state").json["kpis"];
  EXPECT_EQ(k["receiptCount"], 10);
  EXPECT_EQ(k["totalSharesKES"], 500);
}
