// The built program end to end: copied to a fresh folder, started headless from elsewhere,
// serving its page, and stopping in order on SIGTERM with a clean database file.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/http_client.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using namespace tandaro::test;

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Waits for the child to exit; kills it after the time limit. Returns the wait status or -1.
int WaitExit(pid_t pid, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr);
  std::string result = sqlite3_step(st) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                           : "no answer";
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

}  // namespace

TEST(HeadlessProgram, ServesFromItsOwnFolderAndStopsCleanlyOnSigterm) {
  TempDir dir;
  const std::string appDir = dir.File("app/");
  std::filesystem::copy(TANDARO_DIST_DIR, appDir, std::filesystem::copy_options::recursive);
  const int port = FreePort();
  const std::string out = dir.File("stdout.txt");

  std::string exe = appDir + "tandaro";
  std::string headless = "--headless";
  char* argv[] = {exe.data(), headless.data(), nullptr};
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("TANDARO_PORT=", 0) != 0) envText.emplace_back(*e);
  envText.push_back("TANDARO_PORT=" + std::to_string(port));
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, "/");  // started from another folder
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  HttpAnswer page;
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

  EXPECT_EQ(ReadWholeFile(out), "[OrvaneCode] Local engine listening at " + url + "\n");
  const std::string dbPath = appDir + "data/tandaro.sqlite3";
  ASSERT_TRUE(std::filesystem::exists(dbPath));
  const std::string wal = dbPath + "-wal";
  EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
  EXPECT_EQ(IntegrityCheck(dbPath), "ok");
}
