// The rules an update must pass before it is staged, and the script that applies it: versions
// compare as numbers and only plain ones may name a file; a signature counts only from the
// trusted Ed25519 key over exactly the downloaded bytes; and the script, run for real, waits
// for the old process, swaps the executable (or keeps the old one when it cannot) and starts it
// with its arguments intact.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "suite/updates/apply_script.h"
#include "suite/updates/update_signature.h"
#include "suite/updates/versions.h"
#include "tests/support/signing_key.h"
#include "tests/support/temp_dir.h"

using namespace tandaro::suite::updates;
using namespace tandaro::test;
namespace fs = std::filesystem;

extern char** environ;

TEST(UpdateVersions, ComponentsCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.2.0", "1.2.0", 0},     {"1.10.0", "1.9.9", 1},   {"1.9.9", "1.10.0", -1},
      {"v1.2", "1.2.0", 0},      {" V2 ", "1.9.9", 1},     {"1.2", "1.2.0", 0},
      {"1.2.1", "1.2.0", 1},     {"1.1.9", "1.2.0", -1},   {"1.2.0.9", "1.2.0", 0},
      {"1.x.3", "1.0.3", 0},     {"", "0.0.0", 0},         {"1.2.3-rc1", "1.2.0", 0},
      {"vv1", "0.0.0", 0},       {"01.002.3", "1.2.3", 0}, {"1..5", "1.0.5", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(UpdateVersions, OnlyPlainVersionsMayNameAFile) {
  struct Case {
    std::string version;
    bool plain;
  } cases[] = {
      {"1.3.0", true},        {"v2", true},           {"1.3.0-rc1", true},
      {std::string(32, '1'), true},                   {std::string(33, '1'), false},
      {"", false},            {"1.3/../../x", false}, {"..\\x", false},
      {"1.3 0", false},       {"1.3.0\n", false},     {"1.3_0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainVersion(c.version), c.plain) << c.version;
}

TEST(UpdateSignature, OnlyTheTrustedKeyOverTheSameBytesCounts) {
  const TestSigningKey trusted;
  const TestSigningKey other;
  const std::string bytes = std::string("\x7f" "ELF next\0release", 17);
  const std::string good = trusted.Sign(bytes);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ec(
      EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
  ASSERT_EQ(PEM_write_bio_PUBKEY(out.get(), ec.get()), 1);
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  const std::string ecPem(data, static_cast<size_t>(size));
  std::string oneLine = trusted.PublicPem();  // as a build setting holds it
  std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');

  struct Case {
    const char* name;
    std::string key;
    std::string bytes;
    std::string signature;
    bool matches;
  } cases[] = {
      {"trusted key", trusted.PublicPem(), bytes, good, true},
      {"trusted key on one line", oneLine, bytes, good, true},
      {"another key", trusted.PublicPem(), bytes, other.Sign(bytes), false},
      {"one byte changed", trusted.PublicPem(), bytes + "x", good, false},
      {"not Base64", trusted.PublicPem(), bytes, "not base64!", false},
      {"no signature", trusted.PublicPem(), bytes, "", false},
      {"no key", "", bytes, good, false},
      {"not a key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", bytes, good,
       false},
      {"a key of another kind", ecPem, bytes, good, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SignatureMatches(c.key, c.bytes, c.signature), c.matches) << c.name;
}

namespace {

// A stand-in executable: records its name and arguments, one a line, in started.txt beside it.
std::string RecordingProgram(const std::string& name) {
  return "#!/bin/sh\nprintf '%s\\n' " + name + " \"$@\" > \"${0%/*}/started.txt\"\n";
}

// A child that lives for the time, reaped by a thread of its own once it ends.
pid_t ShortLivedChild(const char* seconds, std::thread& reaper) {
  pid_t pid = -1;
  char sleepName[] = "sleep";
  std::string time = seconds;
  char* argv[] = {sleepName, time.data(), nullptr};
  if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) return -1;
  reaper = std::thread([pid] { ::waitpid(pid, nullptr, 0); });
  return pid;
}

std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 300 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the writer finish
  return fs::exists(path) ? ReadWholeFile(path) : "";
}

// An installation in a folder whose name needs quoting, with a script planned over it.
struct Installation {
  TempDir dir;
  std::string folder = dir.File("it's a $(folder)/");
  TApplyPlan plan;

  Installation() {
    fs::create_directories(folder + "updates");
    plan.executable = folder + "tandaro";
    plan.download = folder + "updates/tandaro_1.3.0_linux64.bin";
    plan.script = folder + "updates/" + kApplyScriptName;
    plan.arguments = {"--headless", "a b", "it's", "$(touch pwned)", ""};
    WriteWholeFile(plan.executable, RecordingProgram("old"));
    fs::permissions(plan.executable, fs::perms(0755));
  }
  // Runs the script as the program would leave it behind; returns how long it took.
  std::chrono::milliseconds Apply() {
    WriteWholeFile(plan.script, ApplyScriptText(plan));
    const auto start = std::chrono::steady_clock::now();
    const auto result = tandaro::process::RunProcess("/bin/sh", {plan.script}, 10000);
    EXPECT_TRUE(result.ok) << result.output;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
  }
};

}  // namespace

TEST(ApplyScript, WaitsForTheOldProcessThenSwapsAndStartsTheNewWithTheSameArguments) {
  Installation app;
  WriteWholeFile(app.plan.download, RecordingProgram("new"));
  fs::permissions(app.plan.download, fs::perms(0600));
  std::thread reaper;
  app.plan.waitForPid = ShortLivedChild("0.6", reaper);
  ASSERT_GT(app.plan.waitForPid, 0);

  EXPECT_GE(app.Apply().count(), 400) << "the script did not wait for the old process";
  reaper.join();
  EXPECT_EQ(WaitForFile(app.folder + "started.txt"),
            "new\n--headless\na b\nit's\n$(touch pwned)\n\n");
  EXPECT_EQ(ReadWholeFile(app.plan.executable), RecordingProgram("new"));
  EXPECT_EQ(ReadWholeFile(app.plan.executable + ".bak"), RecordingProgram("old"));
  EXPECT_EQ(fs::status(app.plan.executable).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_FALSE(fs::exists(app.plan.download));
  EXPECT_FALSE(fs::exists(app.plan.script)) << "the script did not delete itself";
  EXPECT_FALSE(fs::exists(app.folder + "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST(ApplyScript, WhenTheSwapCannotHappenTheOldExecutableStaysAndIsStarted) {
  Installation app;  // the download is gone: nothing can be moved into place
  std::thread reaper;
  app.plan.waitForPid = ShortLivedChild("0", reaper);
  reaper.join();

  app.Apply();
  EXPECT_EQ(WaitForFile(app.folder + "started.txt"),
            "old\n--headless\na b\nit's\n$(touch pwned)\n\n");
  EXPECT_EQ(ReadWholeFile(app.plan.executable), RecordingProgram("old"));
  EXPECT_FALSE(fs::exists(app.plan.executable + ".bak"));
}
