/*
 * Spawns Chromium directly and judges the run by the PNG it leaves, not by its exit status. The
 * child leads its own process group and is polled until it exits or the deadline passes; either
 * way the whole group is then killed. An empty result means a non-empty image exists.
 */
#include "tests/documents/chromium_shot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace tandaro::test {
namespace {
constexpr const char* kChromium = "/usr/bin/chromium";
}

bool ChromiumAvailable() { return ::access(kChromium, X_OK) == 0; }

std::string ScreenshotPage(const std::string& htmlPath, const std::string& pngPath, int width,
                           int height) {
  TempDir profile;
  // A leftover image from an earlier run would otherwise pass the check at the end even if this
  // run wrote nothing.
  std::filesystem::remove(pngPath);
  tandaro::paths::CreateFolderChain(tandaro::paths::ParentFolder(pngPath));
  std::vector<std::string> args = {
      kChromium,
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--user-data-dir=" + profile.path(),
      "--screenshot=" + pngPath,
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "file://" + htmlPath,
  };
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must stay unchanged until posix_spawn
  // has returned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Chromium's chatter goes to /dev/null so it does not fill the test log.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // own group: killed with its helpers
  // Group 0 makes the child's group id equal to its pid, so kill(-pid) below reaches its helpers
  // and not the test process.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, kChromium, &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return "cannot start chromium (error " + std::to_string(rc) + ")";

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (true) {
    // With WNOHANG this returns 0 while the child still runs, which lets the loop reach the
    // deadline check.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return "chromium did not finish within 60 s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(-pid, SIGKILL);  // any helper process it left behind in its group
  // The existence test comes first because file_size throws for a missing file.
  if (!tandaro::paths::FileExists(pngPath) || std::filesystem::file_size(pngPath) == 0)
    return "chromium exited without writing " + pngPath;
  return "";
}

}  // namespace tandaro::test
