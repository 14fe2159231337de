// Whole-file replacement under failure: a process killed in the middle of writing, and a write
// that fails, both leave the old file exactly as it was. The fault is a file-size limit in a
// child process, so the write really stops part-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "tests/support/temp_dir.h"

using tandaro::test::TempDir;

TEST(AtomicWrite, AWriteCutOffPartWayLeavesTheOldFileWhole) {
  const struct {
    const char* what;
    bool killedMidWrite;  // SIGXFSZ ends the process; ignored, the write fails instead
  } cases[] = {{"process killed part-way", true}, {"write fails part-way", false}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("data/f.json");
    const std::string old = "{\"balance\": 100}\n";
    ASSERT_TRUE(tandaro::paths::WriteFileAtomically(path, old));

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, c.killedMidWrite ? SIG_DFL : SIG_IGN);
      const rlimit limit{64 * 1024, 64 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const bool ok = tandaro::paths::WriteFileAtomically(path, std::string(1 << 20, 'x'));
      ::_exit(ok ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (c.killedMidWrite) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << c.what;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.what;
      // A failed write cleans up after itself.
      EXPECT_EQ(tandaro::paths::FileNamesIn(dir.File("data")),
                std::vector<std::string>{"f.json"});
    }
    EXPECT_EQ(tandaro::paths::ReadWholeFile(path), old) << c.what;
  }
}
