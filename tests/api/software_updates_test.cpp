// Software updates against a stand-in for the maker's service on 127.0.0.1 that serves both the
// manifest and the new executable: only a newer, plainly named version is fetched; only a
// download that matches the manifest's digest and carries the trusted key's signature is
// staged; a staged update is announced, shown in the information answer, keeps the manifest
// from being asked again and is started once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/text_util.h"
#include "suite/core/helpers.h"
#include "suite/updates/apply_script.h"
#include "tests/api/api_client.h"
#include "tests/fakes/fake_service.h"
#include "tests/support/scoped_env.h"
#include "tests/support/signing_key.h"

using namespace tandaro::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestPath = "/api/suite/tandaro/update-manifest";
constexpr const char* kBinaryPath = "/downloads/tandaro-next.bin";
const std::string kBinary = std::string("\x7f" "ELF the next release\0\1\2", 25);

// A server whose maker service is the fake and which trusts the test's own key. The update
// script is never run here: its start is recorded instead.
struct UpdateWorld {
  FakeService maker;
  TestSigningKey key;
  ScopedEnv base{"ORVANE_API_BASE", maker.BaseUrl()};
  ScopedEnv trusted{"TANDARO_UPDATE_PUBLIC_KEY", key.PublicPem()};
  std::vector<std::vector<std::string>> started;  // each start of the update script
  std::unique_ptr<TestServer> server = std::make_unique<TestServer>();

  UpdateWorld() {
    Manager().SetUpdateStarter([this](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return true;
    });
    // The start-up round asks once, 1.2 s after start; the test's own rounds come after it.
    for (int i = 0; i < 500 && ManifestRequests() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ManifestRequests(), 1u);
  }

  TestServer& ts() { return *server; }
  TOrvaneManager& Manager() { return ts().program().Manager(); }
  std::string UpdatesDir() const { return server->appDir().File("updates/"); }

  // A manifest that offers 1.3.0 with every proof right; the digest is given in upper case.
  OJson GoodManifest() const {
    return {{"latest_version", "1.3.0"},
            {"release_notes", "Faster reports."},
            {"binary_update_url", maker.BaseUrl() + kBinaryPath},
            {"binary_sha256", tandaro::text::UpperAscii(tandaro::suite::Sha256Hex(kBinary))},
            {"binary_signature", key.Sign(kBinary)}};
  }
  void Offer(const FakeAnswer& manifest) {
    maker.Answer("GET", kManifestPath, manifest);
    maker.Answer("GET", kBinaryPath, {200, {}, kBinary});
  }
  void Offer(const OJson& manifest) { Offer(FakeAnswer{200, {}, manifest.dump()}); }

  // One maker-service round now, once any round still running has ended.
  void Round() {
    while (!Manager().CloudSyncTick()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  size_t ManifestRequests() const { return Count(kManifestPath); }
  size_t Downloads() const { return maker.Requests().size() - ManifestRequests(); }
  size_t Count(const std::string& path) const {
    size_t n = 0;
    for (const FakeRequest& r : maker.Requests()) n += r.target.rfind(path, 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> UpdateFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(UpdatesDir()))
      names.push_back(entry.path().filename().string());
    return names;
  }
  OJson Info() { return ApiGet(ts(), "/api/orvane/info").json; }
  std::string PendingScript() {
    auto held = Manager().Lock();
    return Manager().State(held).pendingUpdateScript;
  }
};

}  // namespace

TEST(SoftwareUpdates, OnlyANewerVersionIsFetched) {
  UpdateWorld w;
  // Signed by a key this build does not trust: a fetched offer is dropped again, so every row
  // starts from nothing staged.
  const TestSigningKey stranger;
  struct Case {
    const char* version;
    bool fetched;
  } cases[] = {{"1.2.0", false}, {" v1.2 ", false}, {"1.1.9", false},
               {"1.2.1", true},  {"V2", true}};
  for (const Case& c : cases) {
    OJson manifest = w.GoodManifest();
    manifest["latest_version"] = c.version;
    manifest["binary_signature"] = stranger.Sign(kBinary);
    w.Offer(manifest);
    const size_t before = w.Downloads();
    w.Round();
    EXPECT_EQ(w.Downloads() - before, c.fetched ? 1u : 0u) << c.version;
    const OJson update = w.Info()["update"];
    EXPECT_EQ(update["status"], "up_to_date") << c.version;
    EXPECT_EQ(update["latestVersion"], tandaro::text::Trim(c.version));
    EXPECT_EQ(update["currentVersion"], "1.2.0");
    EXPECT_TRUE(w.UpdateFiles().empty()) << c.version;
  }
  // The manifest names this application, platform and version.
  EXPECT_EQ(w.maker.Requests().front().target,
            std::string(kManifestPath) + "?os=linux64&current=1.2.0");
}

TEST(SoftwareUpdates, AnUnprovenOfferIsNeverStaged) {
  UpdateWorld w;
  const TestSigningKey stranger;
  const auto without = [&](const char* member) {
    OJson m = w.GoodManifest();
    m.erase(member);
    return FakeAnswer{200, {}, m.dump()};
  };
  const auto with = [&](const char* member, const std::string& value) {
    OJson m = w.GoodManifest();
    m[member] = value;
    return FakeAnswer{200, {}, m.dump()};
  };
  const FakeAnswer good{200, {}, w.GoodManifest().dump()};
  struct Case {
    const char* name;
    FakeAnswer manifest;
    std::optional<std::string> trustedKey;  // nothing: the test's key
    const char* status;
    bool fetched;
  } cases[] = {
      {"no digest", without("binary_sha256"), {}, "up_to_date", false},
      {"wrong digest", with("binary_sha256", tandaro::suite::Sha256Hex("other")), {},
       "up_to_date", true},
      {"no signature", without("binary_signature"), {}, "up_to_date", false},
      {"signed by another key", with("binary_signature", stranger.Sign(kBinary)), {},
       "up_to_date", true},
      {"signature over other bytes", with("binary_signature", w.key.Sign(kBinary + "x")), {},
       "up_to_date", true},
      {"signature not Base64", with("binary_signature", "c2lnbmVk!"), {}, "up_to_date", true},
      {"no key configured", good, "", "up_to_date", false},
      {"version that is a path", with("latest_version", "1.3.0/../../../tandaro"), {},
       "up_to_date", false},
      {"version over 32 characters", with("latest_version", "1.3.0-" + std::string(27, 'a')),
       {}, "up_to_date", false},
      {"download refused", with("binary_update_url", w.maker.BaseUrl() + "/missing.bin"), {},
       "up_to_date", true},
      {"no download address", without("binary_update_url"), {}, "checking", false},
      {"answer not an object", {200, {}, "[\"1.3.0\"]"}, {}, "checking", false},
      {"manifest request failed", {503, {}, ""}, {}, "offline", false},
  };
  for (const Case& c : cases) {
    std::optional<ScopedEnv> key;
    if (c.trustedKey) key.emplace("TANDARO_UPDATE_PUBLIC_KEY", *c.trustedKey);
    w.Offer(c.manifest);
    const size_t before = w.Downloads();
    w.Round();
    EXPECT_EQ(w.Info()["update"]["status"], c.status) << c.name;
    EXPECT_EQ(w.Downloads() - before, c.fetched ? 1u : 0u) << c.name;
    EXPECT_EQ(w.PendingScript(), "") << c.name;
    EXPECT_TRUE(w.UpdateFiles().empty()) << c.name;
  }
  EXPECT_TRUE(w.started.empty());
  EXPECT_EQ(w.Info()["notifications"], OJson::array());
}

TEST(SoftwareUpdates, AProvenUpdateIsStagedAnnouncedAndNotAskedForAgain) {
  UpdateWorld w;
  w.Offer(w.GoodManifest());
  w.Round();

  const OJson info = w.Info();
  EXPECT_EQ(info["update"], OJson({{"status", "ready_to_restart"},
                                   {"currentVersion", "1.2.0"},
                                   {"latestVersion", "1.3.0"},
                                   {"releaseNotes", "Faster reports."},
                                   {"readyToRestart", true}}));
  ASSERT_FALSE(info["notifications"].empty());
  const OJson notice = info["notifications"][0];
  EXPECT_EQ(notice["title"], info["appName"].get<std::string>() + " Update Ready (v1.3.0)");
  EXPECT_EQ(notice["body"], "Verified update downloaded in background. Restart anytime to apply.");
  EXPECT_EQ(notice["kind"], "update");

  // The verified download and the script that puts it in place.
  const std::string download = w.UpdatesDir() + "tandaro_1.3.0_linux64.bin";
  const std::string script = w.UpdatesDir() + "apply_update.sh";
  EXPECT_EQ(ReadWholeFile(download), kBinary);
  EXPECT_EQ(w.PendingScript(), script);
  EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms::owner_all);
  const std::string text = ReadWholeFile(script);
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  using tandaro::suite::updates::ShellQuote;
  EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
  EXPECT_NE(text.find("while kill -0 " + std::to_string(::getpid()) + " "), std::string::npos)
      << text;
  EXPECT_NE(text.find("mv -f " + ShellQuote(exe) + " " + ShellQuote(exe + ".bak")),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("mv -f " + ShellQuote(download) + " " + ShellQuote(exe)), std::string::npos)
      << text;
  EXPECT_NE(text.find("rm -f " + ShellQuote(script)), std::string::npos) << text;

  // While it waits for its restart, the rounds leave the manifest alone, through the request
  // as much as through the scheduler.
  const size_t asked = w.ManifestRequests();
  w.Round();
  ASSERT_EQ(ApiPost(w.ts(), "/api/orvane/check-update", OJson::object()).status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  w.Round();
  EXPECT_EQ(w.ManifestRequests(), asked);
  EXPECT_EQ(w.Downloads(), 1u);
}

TEST(SoftwareUpdates, AStagedUpdateIsStartedOnce) {
  UpdateWorld w;
  int exits = 0;
  w.Manager().SetProcessExit([&](int) { ++exits; });
  w.Offer(w.GoodManifest());
  w.Round();
  const std::string script = w.UpdatesDir() + "apply_update.sh";
  ASSERT_EQ(w.PendingScript(), script);

  // The restart starts it; a second restart, and the shutdown after it, do not.
  EXPECT_EQ(ApiPost(w.ts(), "/api/orvane/restart-update", OJson::object()).status, 200);
  ASSERT_EQ(w.started.size(), 1u);
  EXPECT_EQ(w.started[0], (std::vector<std::string>{"/bin/sh", script}));
  EXPECT_EQ(ApiPost(w.ts(), "/api/orvane/restart-update", OJson::object()).status, 200);
  w.Manager().RunPendingUpdate();
  EXPECT_EQ(w.started.size(), 1u);
  EXPECT_EQ(exits, 2);
  // Nothing is pending any more: the status stays, but the next round asks again.
  EXPECT_EQ(w.Info()["update"]["status"], "ready_to_restart");
  EXPECT_EQ(w.Info()["update"]["readyToRestart"], false);
  const size_t asked = w.ManifestRequests();
  w.Round();
  EXPECT_EQ(w.ManifestRequests(), asked + 1);
}

TEST(SoftwareUpdates, AnOrderlyShutdownStartsTheStagedUpdate) {
  UpdateWorld w;
  w.Offer(w.GoodManifest());
  w.Round();
  const std::string script = w.UpdatesDir() + "apply_update.sh";
  ASSERT_EQ(w.PendingScript(), script);
  EXPECT_TRUE(w.started.empty());
  w.server.reset();  // the program's shutdown: the server stops, then the update starts
  EXPECT_EQ(w.started, (std::vector<std::vector<std::string>>{{"/bin/sh", script}}));
}
