// A whole software update on the built program: it runs from a copied folder whose name needs
// quoting, the maker's stand-in offers 1.3.0 (a second build of the program that reports that
// version) with its digest and a signature by the test's key, the program stages it, and after
// an orderly stop the script it leaves behind puts the new build in place and starts it on the
// same port with the same arguments, keeping the old one as tandaro.bak.
//
// The test process collects the orphans of the program it started (the script and the new
// program), so every one of them is stopped and reaped even when the test fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "suite/core/helpers.h"
#include "tests/fakes/fake_service.h"
#include "tests/support/built_program.h"
#include "tests/support/http_client.h"
#include "tests/support/scoped_env.h"
#include "tests/support/signing_key.h"
#include "tests/support/temp_dir.h"
#include "tests/support/build_paths.h"

using namespace tandaro::test;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The processes running from the folder or naming it on their command line: the programs and
// the update script.
std::vector<pid_t> ProcessesOf(const std::string& folder) {
  std::vector<pid_t> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    const std::string exe = fs::read_symlink(entry.path() / "exe", ec).string();
    const std::string cmdline = ReadWholeFile(entry.path().string() + "/cmdline");
    if ((!ec && exe.rfind(folder, 0) == 0) || cmdline.find(folder) != std::string::npos)
      pids.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return pids;
}

// The info answer of the program on the port; an empty object while nothing answers.
Json Info(const std::string& base) {
  const HttpAnswer answer = HttpGet(base + "api/orvane/info");
  Json info = Json::parse(answer.body, nullptr, false);
  return answer.status == 200 && info.is_object() ? info : Json::object();
}

// Waits up to the limit for the condition.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class UpdateApply : public ::testing::Test {
 protected:
  void SetUp() override { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  void TearDown() override {
    for (int round = 0; round < 3; ++round) {
      for (pid_t pid : ProcessesOf(appDir_)) ::kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      while (::waitpid(-1, nullptr, WNOHANG) > 0) {
      }
    }
    EXPECT_TRUE(ProcessesOf(appDir_).empty()) << "a process of the test outlived it";
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  TempDir dir_;
  std::string appDir_ = fs::weakly_canonical(dir_.path()).string() + "/it's the app/";
};

}  // namespace

TEST_F(UpdateApply, AnOrderlyStopPutsTheSignedNewBuildInPlaceAndStartsIt) {
  fs::copy(DistDir(), appDir_, fs::copy_options::recursive);
  const std::string exe = appDir_ + "tandaro";
  const uintmax_t oldSize = fs::file_size(exe);
  const std::string next = ReadWholeFile(NextReleaseProgram());

  FakeService maker;
  const TestSigningKey key;
  ScopedEnv base("ORVANE_API_BASE", maker.BaseUrl());
  ScopedEnv trusted("TANDARO_UPDATE_PUBLIC_KEY", key.PublicPem());
  maker.Answer("GET", "/downloads/tandaro-next", {200, {}, next});
  maker.Answer("GET", "/api/suite/tandaro/update-manifest",
               {200, {},
                Json{{"latest_version", NextReleaseVersion()},
                     {"release_notes", "The next release."},
                     {"binary_update_url", maker.BaseUrl() + "/downloads/tandaro-next"},
                     {"binary_sha256", tandaro::suite::Sha256Hex(next)},
                     {"binary_signature", key.Sign(next)}}
                    .dump()});

  const int port = FreePort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  const pid_t old = StartHeadless(appDir_, port, dir_.File("stdout.txt"));
  ASSERT_GT(old, 0);
  // The start-up round, 1.2 s after start, stages the update.
  ASSERT_TRUE(WaitFor(
      [&] { return Info(url).value("update", Json::object()).value("status", "") ==
                   "ready_to_restart"; },
      std::chrono::seconds(15)))
      << Info(url).dump();
  EXPECT_EQ(Info(url)["version"], "1.2.0");

  ASSERT_EQ(::kill(old, SIGTERM), 0);
  const int status = WaitExit(old, std::chrono::seconds(5));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  ASSERT_TRUE(WaitFor([&] { return Info(url).value("version", "") == NextReleaseVersion(); },
                      std::chrono::seconds(15)))
      << "the new build did not come up";
  EXPECT_EQ(fs::file_size(exe + ".bak"), oldSize);
  EXPECT_EQ(ReadWholeFile(exe), next);
  EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_TRUE(WaitFor([&] { return fs::is_empty(appDir_ + "updates"); }, std::chrono::seconds(3)))
      << "the download or the script was left behind";

  // The new program runs from the same file with the same arguments; stopped, it ends cleanly.
  std::vector<pid_t> running;
  for (pid_t pid : ProcessesOf(appDir_))
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe") == exe) running.push_back(pid);
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(ReadWholeFile("/proc/" + std::to_string(running[0]) + "/cmdline"),
            std::string(exe + '\0' + "--headless" + '\0'));
  ASSERT_EQ(::kill(running[0], SIGTERM), 0);
  const int newStatus = WaitExit(running[0], std::chrono::seconds(5));
  EXPECT_TRUE(WIFEXITED(newStatus) && WEXITSTATUS(newStatus) == 0) << newStatus;
}
