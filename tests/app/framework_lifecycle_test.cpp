// The framework's life in the built program: a stop while its background threads wait is
// answered at once with the database closed cleanly, and the update restart ends the process
// with exit code 0 without answering.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/built_program.h"
#include "tests/support/http_client.h"
#include "tests/support/integrity_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

using namespace tandaro::test;

namespace {

// The built program copied to a fresh folder and started headless, ready to answer.
class RunningProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    appDir_ = dir_.File("app/");
    std::filesystem::copy(DistDir(), appDir_, std::filesystem::copy_options::recursive);
    const int port = FreePort();
    base_ = "http://127.0.0.1:" + std::to_string(port) + "/";
    pid_ = StartHeadless(appDir_, port, dir_.File("stdout.txt"));
    ASSERT_GT(pid_, 0);
    for (int i = 0; i < 250 && HttpGet(base_ + "api/orvane/info").status != 200; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  void TearDown() override {
    if (pid_ > 0) WaitExit(pid_, std::chrono::milliseconds(0));
  }

  TempDir dir_;
  std::string appDir_;
  std::string base_;
  pid_t pid_ = -1;
};

}  // namespace

TEST_F(RunningProgram, SigtermWhileTheBackgroundThreadsWaitIsAnsweredWithinASecond) {
  // The start-up round still waits its 1.2 s and the scheduler its 20 s.
  ASSERT_EQ(HttpPost(base_ + "api/orvane/check-update", "").status, 200);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  const int status = WaitExit(pid_, std::chrono::seconds(5));
  pid_ = -1;
  ASSERT_NE(status, -1) << "the program did not stop on SIGTERM";
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::string dbPath = appDir_ + "data/tandaro.sqlite3";
  const std::string wal = dbPath + "-wal";
  EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
  EXPECT_EQ(IntegrityCheck(dbPath), "ok");
}

TEST_F(RunningProgram, TheUpdateRestartEndsTheProcessWithoutAnAnswer) {
  const HttpAnswer answer = HttpPost(base_ + "api/orvane/restart-update", "{}");
  EXPECT_EQ(answer.status, 0);  // the connection dropped
  EXPECT_FALSE(answer.error.empty());
  const int status = WaitExit(pid_, std::chrono::seconds(5));
  pid_ = -1;
  ASSERT_NE(status, -1) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(IntegrityCheck(appDir_ + "data/tandaro.sqlite3"), "ok");
}
