// The program's wiring: the framework learns the port actually bound, and a framework step run
// through the ledger port holds every ledger request back until it returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/program.h"
#include "tests/support/http_client.h"
#include "tests/support/temp_dir.h"

using namespace tandaro::test;

TEST(Program, TheManagerReportsThePortActuallyBound) {
  TempDir dir;
  tandaro::app::TProgram program(dir.path(), 0);
  EXPECT_EQ(program.Manager().Port(), 0);
  ASSERT_TRUE(program.Start());
  EXPECT_NE(program.Server().Port(), 0);
  EXPECT_EQ(program.Manager().Port(), program.Server().Port());
}

TEST(Program, AnExclusiveFrameworkStepHoldsLedgerRequestsBack) {
  TempDir dir;
  tandaro::app::TProgram program(dir.path(), 0);
  ASSERT_TRUE(program.Start());
  const std::string url =
      "http://127.0.0.1:" + std::to_string(program.Server().Port()) + "/api/state";
  tandaro::app::TLedgerPort port(program.Ledger());

  std::atomic<bool> answered{false};
  std::thread client;
  bool answeredDuringStep = true;
  port.RunExclusive([&] {
    client = std::thread([&] {
      EXPECT_EQ(HttpGet(url).status, 200);
      answered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    answeredDuringStep = answered;
  });
  client.join();
  EXPECT_FALSE(answeredDuringStep);
  EXPECT_TRUE(answered);
}
