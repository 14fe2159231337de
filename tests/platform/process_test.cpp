// The process runner: what a child writes comes back whole, its exit code decides success, a
// time-out takes down everything the child started, and arguments reach it untouched by any
// shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using tandaro::process::ProcessResult;
using tandaro::process::RunProcess;
using Clock = std::chrono::steady_clock;

namespace {

// Sh runs the script as its one argument, so a test can give a child any behaviour.
ProcessResult Sh(const std::string& script, int timeoutMs = 5000) {
  return RunProcess("sh", {"-c", script}, timeoutMs);
}

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Whether the process has ended (gone, or a zombie waiting to be reaped) within two seconds.
bool EndsSoon(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    if (stat >> pidText >> name >> state && state == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

TEST(RunProcess, FindsToolOnPathAndCapturesOutputAndErrorTogetherTrimmed) {
  tandaro::test::TempDir dir;
  const std::string tool = dir.File("tandaro-fake-tool");
  tandaro::test::WriteWholeFile(
      tool, "#!/bin/sh\necho '  out'\necho err >&2\necho last\nprintf '\\n\\n'\n");
  ::chmod(tool.c_str(), 0755);
  tandaro::test::ScopedEnv path("PATH", dir.path() + ":" + std::getenv("PATH"));

  const ProcessResult result = RunProcess("tandaro-fake-tool", {}, 5000);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.output, "out\nerr\nlast");
}

TEST(RunProcess, ExitCodeDecidesSuccess) {
  struct Case {
    const char* script;
    bool ok;
    int exitCode;
    const char* output;
  } cases[] = {
      {"echo fine", true, 0, "fine"},
      {"echo broke; exit 3", false, 3, "broke"},
      {"exit 1", false, 1, ""},
      {"kill -KILL $$", false, 128 + SIGKILL, ""},
  };
  for (const auto& c : cases) {
    const ProcessResult result = Sh(c.script);
    EXPECT_EQ(result.ok, c.ok) << c.script;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
    EXPECT_EQ(result.output, c.output) << c.script;
  }
}

TEST(RunProcess, ArgumentsArriveVerbatimWithoutAShell) {
  tandaro::test::TempDir dir;
  const std::string marker = dir.File("touched");
  const std::vector<std::string> args = {"[%s]",
                                         "two words",
                                         "it's \"quoted\"",
                                         "a;b",
                                         "$(touch " + marker + ")",
                                         "`touch " + marker + "`",
                                         "*",
                                         "",
                                         "back\\slash"};
  const ProcessResult result = RunProcess("printf", args, 5000);
  std::string expected;
  for (size_t i = 1; i < args.size(); ++i) expected += "[" + args[i] + "]";
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.output, expected);
  EXPECT_NE(::access(marker.c_str(), F_OK), 0) << "a shell ran the text";
}

TEST(RunProcess, ProgramThatCannotStartThrows) {
  tandaro::test::TempDir dir;
  const std::string notExecutable = dir.File("plain.sh");
  tandaro::test::WriteWholeFile(notExecutable, "#!/bin/sh\necho never\n");
  ::chmod(notExecutable.c_str(), 0644);
  for (const std::string& program :
       {std::string("tandaro-no-such-program"), notExecutable, dir.File("missing")}) {
    try {
      RunProcess(program, {}, 1000);
      ADD_FAILURE() << program << " started";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(program), std::string::npos) << e.what();
    }
  }
}

TEST(RunProcess, TimeOutKillsAChildIgnoringTermAndItsGrandchild) {
  // The grandchild prints its pid and would outlive a child that is only asked to stop.
  const auto start = Clock::now();
  const ProcessResult result =
      Sh("trap '' TERM; sh -c 'trap \"\" TERM; echo $$; exec sleep 30' & sleep 30", 300);
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_FALSE(result.output.empty()) << "output written before the time-out is kept";
  EXPECT_TRUE(EndsSoon(static_cast<pid_t>(std::stoi(result.output))));
}

TEST(RunProcess, ReturnsWhenTheChildEndsEvenIfAGrandchildHoldsTheOutputOpen) {
  const auto start = Clock::now();
  const ProcessResult result = Sh("sleep 30 & echo $!", 0);
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_TRUE(result.ok);
  const pid_t grandchild = static_cast<pid_t>(std::stoi(result.output));
  ::kill(grandchild, SIGKILL);
}

TEST(RunProcess, OutputLargerThanThePipeBufferComesBackWhole) {
  const ProcessResult result = Sh("head -c 1048576 /dev/zero | tr '\\0' x");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.output, std::string(1048576, 'x'));
}

TEST(RunProcess, ChildGetsNoStrayDescriptorsAndDefaultSignals) {
  // A descriptor of ours without close-on-exec must not reach the child.
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  const ProcessResult fds = Sh("ls /proc/$$/fd");
  ::close(stray);
  EXPECT_EQ(fds.output, "0\n1\n2");

  // This process ignores SIGPIPE; the child must not, or "yes" complains about a broken pipe.
  const ProcessResult piped = Sh("yes | head -n 1");
  EXPECT_TRUE(piped.ok);
  EXPECT_EQ(piped.output, "y");
}
