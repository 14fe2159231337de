// The built program end to end: copied to a fresh folder, started headless from elsewhere,
// serving its page, and stopping in order on SIGTERM with a clean database file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/built_program.h"
#include "tests/support/http_client.h"
#include "tests/support/integrity_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

using namespace tandaro::test;

// The steps depend on their order: the database and output checks near the end hold only once the
// process has exited, so the fatal assertions before them stop the test early.
TEST(HeadlessProgram, ServesFromItsOwnFolderAndStopsCleanlyOnSigterm) {
  TempDir dir;
  const std::string appDir = dir.File("app/");
  std::filesystem::copy(DistDir(), appDir, std::filesystem::copy_options::recursive);
  const int port = FreePort();
  const std::string out = dir.File("stdout.txt");

  const pid_t pid = StartHeadless(appDir, port, out);
  ASSERT_GT(pid, 0);

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  HttpAnswer page;
  // Up to 250 pauses of 40 ms give the server about 10 seconds to come up. If it never answers
  // 200, the loop just ends and the status check below fails.
  for (int i = 0; i < 250 && page.status != 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    page = HttpGet(url);
  }
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  EXPECT_EQ(HttpGet(url + "fonts/fontawesome.ttf").headers["content-type"], "font/ttf");

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  const int status = WaitExit(pid, std::chrono::seconds(15));
  ASSERT_NE(status, -1) << "the program did not stop on SIGTERM";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The comparison covers the whole output, so one extra line printed at start-up or shutdown
  // fails it.
  EXPECT_EQ(ReadWholeFile(out), "[OrvaneCode] Local engine listening at " + url + "\n");
  const std::string dbPath = appDir + "data/tandaro.sqlite3";
  ASSERT_TRUE(std::filesystem::exists(dbPath));
  const std::string wal = dbPath + "-wal";
  // SQLite normally deletes its write-ahead log when the last connection closes. The log is
  // examined before IntegrityCheck, because opening the database can itself change it.
  EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
  EXPECT_EQ(IntegrityCheck(dbPath), "ok");
}
