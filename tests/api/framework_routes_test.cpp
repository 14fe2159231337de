// The framework's front door over real HTTP: the information answer, the shared assets and
// their stand-ins, opening a web address (refusals start nothing; a good address reaches the
// browser starter as one argument), the unknown-action answer, and the update restart, which
// waits for the ledger's request in progress before it ends the process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net.h"
#include "tests/api/api_client.h"
#include "tests/support/http_client.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_server.h"

using namespace tandaro::test;
using OrderedJson = nlohmann::ordered_json;

namespace {

// The whole body is compared as text in the tests below, so member order and spacing count as much
// as the wording.
constexpr const char* kUnknownAction =
    "{\"ok\":false,\"error\":\"Requested action is not available.\"}";

}  // namespace

TEST(FrameworkRoutes, InfoAnswerHasEveryMemberInOrder) {
  TestServer ts;
  // Both files are written after the server has started, so the ticket expected at the end shows
  // that the route reads the data folder when asked, not only at start.
  WriteWholeFile(ts.appDir().File("data/orvane_tickets.json"),
                 "[{\"ticketRef\":\"TCK-LOCAL-101500\",\"synced\":false}]");
  WriteWholeFile(ts.appDir().File("data/orvane_notifications.json"), "{\"not\":\"a list\"}");
  const HttpAnswer answer = HttpGet(ts.Url("/api/orvane/info"));
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.headers.at("content-type"), "application/json; charset=utf-8");
  // ordered_json keeps members in the order they arrive; plain nlohmann::json would sort them by
  // name, and the order check below would no longer see what was sent.
  const OrderedJson info = OrderedJson::parse(answer.body);

  EXPECT_EQ(Keys(info), (std::vector<std::string>{
                            "ok", "appSlug", "appName", "version", "platform", "machineId",
                            "lanPhoneURL", "update", "integrations", "businessProfile",
                            "notifications", "hardware", "smsLogs", "tickets"}));
  EXPECT_EQ(info["ok"], true);
  EXPECT_EQ(info["appSlug"], "tandaro");
  EXPECT_EQ(info["appName"], "Tandaro — Chama, SACCO, Loans & Dividends");
  EXPECT_EQ(info["version"], "1.2.0");
  EXPECT_EQ(info["platform"], "linux64");
  // regex_match must match the whole string, so an identifier with a thirteenth digit or a
  // lower-case letter fails. Only the form is checked, not the value.
  EXPECT_TRUE(std::regex_match(info["machineId"].get<std::string>(),
                               std::regex("ORM-[0-9A-F]{12}")));
  EXPECT_EQ(info["lanPhoneURL"], "http://" + tandaro::net::LanAddress() + ":" +
                                     std::to_string(ts.server().Port()) + "/");
  // dump() writes no spaces and keeps the order, so this one comparison covers names, values and
  // order together.
  EXPECT_EQ(info["update"].dump(),
            "{\"status\":\"up_to_date\",\"currentVersion\":\"1.2.0\",\"latestVersion\":\"1.2.0\","
            "\"releaseNotes\":\"\",\"readyToRestart\":false}");

  // Nothing is configured yet: every secret reads as unset, never as a value.
  const OrderedJson& integrations = info["integrations"];
  EXPECT_EQ(Keys(integrations).front(), "paystackPublicKey");
  EXPECT_EQ(Keys(integrations).back(), "notificationsEnabled");
  EXPECT_EQ(integrations["paystackSecretConfigured"], false);
  EXPECT_EQ(integrations["paystackSecretMask"], "");
  EXPECT_EQ(integrations["paystackCurrency"], "KES");
  EXPECT_EQ(integrations["smsProviderConfig"], OrderedJson::object());
  EXPECT_EQ(integrations["notificationsEnabled"], true);
  // The secret's own member must be absent altogether, not merely empty; only the flag and the
  // mask speak of it.
  EXPECT_FALSE(integrations.contains("paystackSecretKey"));

  EXPECT_EQ(info["businessProfile"], OrderedJson::object());
  EXPECT_EQ(info["notifications"], OrderedJson::array());  // the file held no list
  EXPECT_EQ(info["hardware"].dump(), "{\"printers\":[],\"modems\":[]}");
  EXPECT_EQ(info["smsLogs"], OrderedJson::array());
  // ASSERT rather than EXPECT: the next line reads element 0, and indexing past the end of a const
  // JSON array is undefined.
  ASSERT_EQ(info["tickets"].size(), 1u);
  EXPECT_EQ(info["tickets"][0]["ticketRef"], "TCK-LOCAL-101500");
}

TEST(FrameworkRoutes, HardwareIsLeftOutWhenTheCacheIsNotAnObject) {
  TestServer ts;
  {
    // The inner block gives the lock back before the request is sent. A handler needing the same
    // lock would otherwise wait for this thread, while this thread waits for its answer.
    auto held = ts.program().Manager().Lock();
    // An array is valid JSON but not an object, so the member is dropped rather than passed on;
    // smsLogs, which follows hardware in the answer, must still be there.
    ts.program().Manager().State(held).hardwareCache = "[]";
  }
  const OrderedJson info = OrderedJson::parse(HttpGet(ts.Url("/api/orvane/info")).body);
  EXPECT_FALSE(info.contains("hardware"));
  EXPECT_TRUE(info.contains("smsLogs"));
}

TEST(FrameworkRoutes, SharedAssetsHaveStandInsWhenTheirFilesAreMissing) {
  TestServer ts;
  const struct {
    const char* path;
    long status;
    const char* type;
    const char* bodyStart;
  } cases[] = {
      {"/favicon.ico", 200, "image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                             "viewBox=\"0 0 64 64\">"},
      {"/app-icon.png", 404, "text/plain", ""},
      {"/orvane-mobile-first.css", 200, "text/css; charset=utf-8",
       "/* orvane-mobile-first.css not found */"},
      {"/orvane-shell.js", 200, "application/javascript; charset=utf-8",
       "/* orvane-shell not found */"},
  };
  for (const auto& c : cases) {
    // Not const, because headers[...] may add a missing key: an absent content type then reads as
    // empty and fails the check for this path instead of throwing.
    HttpAnswer answer = HttpGet(ts.Url(c.path));
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(answer.headers["content-type"], c.type) << c.path;
    // With a start position of 0, rfind can match only at the very beginning, so 0 means "starts
    // with". An empty bodyStart matches any body, which is why the 404 row needs the separate
    // check below.
    EXPECT_EQ(answer.body.rfind(c.bodyStart, 0), 0u) << c.path << ": " << answer.body;
    if (c.status == 404) {
      EXPECT_EQ(answer.body, "") << c.path;
    }
  }
}

TEST(FrameworkRoutes, SharedAssetsComeFromUiThenFromTheCommonFolderBesideTheApplication) {
  TempDir suiteDir;  // holds the application's folder and common/ side by side
  // The trailing slash matters, since the paths below are made by plain concatenation.
  const std::string appDir = suiteDir.File("tandaro/");
  // The length is given because the data holds a zero byte: 8 signature bytes, the zero and the 4
  // letters of "icon" make 13. Without it the string would end after 8 bytes, and a body cut at
  // the zero would go unnoticed.
  const std::string png("\x89PNG\r\n\x1a\n\0icon", 13);
  WriteWholeFile(appDir + "ui/app-icon.png", png);
  // The shell script exists in both folders with different text, so the answer tells which one
  // wins; the style sheet exists only in common/ and proves the second lookup.
  WriteWholeFile(appDir + "ui/orvane-shell.js", "// the application's own shell\n");
  WriteWholeFile(suiteDir.File("common/orvane-shell.js"), "// the shared shell\n");
  WriteWholeFile(suiteDir.File("common/orvane-mobile-first.css"), "body{margin:0}\n");
  // Declared after suiteDir, so it is destroyed first, while the temporary folder's owner still
  // exists.
  tandaro::app::TProgram program(appDir, 0);
  ASSERT_TRUE(program.Start());
  const std::string base = "http://127.0.0.1:" + std::to_string(program.Server().Port());

  for (const char* icon : {"/favicon.ico", "/app-icon.png"}) {
    HttpAnswer answer = HttpGet(base + icon);
    EXPECT_EQ(answer.status, 200) << icon;
    EXPECT_EQ(answer.headers["content-type"], "image/png") << icon;
    EXPECT_EQ(answer.body, png) << icon;
  }
  EXPECT_EQ(HttpGet(base + "/orvane-shell.js").body, "// the application's own shell\n");
  HttpAnswer css = HttpGet(base + "/orvane-mobile-first.css");
  EXPECT_EQ(css.headers["content-type"], "text/css; charset=utf-8");
  EXPECT_EQ(css.body, "body{margin:0}\n");

  // Only GET is an asset: a POST goes on to the ledger, which knows no such route.
  const HttpAnswer post = HttpPost(base + "/orvane-shell.js", "{}");
  EXPECT_EQ(post.status, 404);
  EXPECT_EQ(post.body, kUnknownAction);
}

// A known path asked with the wrong method gets the same 404 and body as an unknown path, not a
// 405.
TEST(FrameworkRoutes, UnknownAndNotYetAvailableActionsAnswerTheUnknownActionEnvelope) {
  TestServer ts;
  const struct {
    const char* method;
    const char* path;
  } cases[] = {
      {"GET", "/api/orvane/nothing-here"},
      {"PUT", "/api/orvane/info"},
      {"POST", "/api/orvane/info"},           // known path, other method
      {"GET", "/api/orvane/open-url"},
      {"POST", "/api/orvane/sync/ping"},    // the ping answers GET only
      {"POST", "/api/orvane/rbac/config"},  // staff access answers GET only
      {"GET", "/api/orvane/sms/send"},
  };
  for (const auto& c : cases) {
    const HttpAnswer answer = HttpRequest(c.method, ts.Url(c.path), "");
    EXPECT_EQ(answer.status, 404) << c.method << " " << c.path;
    EXPECT_EQ(answer.body, kUnknownAction) << c.method << " " << c.path;
  }
}

TEST(FrameworkRoutes, OpenUrlRefusesUnsafeAddressesAndHandsAGoodOneOverAsOneArgument) {
  TestServer ts;
  // A recording browser starter first on PATH: one line with the argument count, then each
  // argument on its own line.
  const std::string bin = ts.appDir().File("fakebin/");
  const std::string log = ts.appDir().File("xdg-open.log");
  // The script appends, so a start caused by any refused body would leave extra lines ahead of the
  // one record expected at the end.
  WriteWholeFile(bin + "xdg-open",
                 "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" + log +
                     "'\n");
  ::chmod((bin + "xdg-open").c_str(), 0755);
  // Set once the server is already running, so the recorder is found only if PATH is looked up
  // when the address is opened.
  ScopedEnv path("PATH", bin + ":" + std::string(::getenv("PATH")));

  const std::string refused =
      "{\"ok\":false,\"opened\":false,\"error\":\"Invalid or unsupported browser URL.\"}";
  const char* bodies[] = {
      "{\"url\":\"javascript:alert(1)\"}",
      "{\"url\":\"https://example.org/\\\"onload\"}",
      "{\"url\":\"https://example.org/\\u0001x\"}",
      "{\"url\":\"https://example.org/a\\nb\"}",
      "{\"url\":\"https://example.org/$(reboot)\"}",
      "{\"url\":\"https://example.org/it's\"}",
      "{\"url\":\"https://example.org/`id`\"}",
      "{\"url\":\"file:///etc/passwd\"}",
      "{\"url\":\"httpx://example.org/\"}",
      "{\"url\":42}",
      "{}",
      "not json",
      "",
  };
  for (const char* body : bodies) {
    const HttpAnswer answer = HttpPost(ts.Url("/api/orvane/open-url"), body);
    EXPECT_EQ(answer.status, 422) << body;
    EXPECT_EQ(answer.body, refused) << body;
  }

  // An upper-case scheme, a space and the characters & ; | are accepted and must arrive unchanged,
  // while the two spaces sent on either side are trimmed.
  const std::string url = "HTTPS://example.org/pay?a=1&b=two words;x|y";
  const HttpAnswer opened =
      HttpPost(ts.Url("/api/orvane/open-url"), "{\"url\":\"  " + url + "  \"}");
  EXPECT_EQ(opened.status, 200);
  EXPECT_EQ(opened.body, "{\"ok\":true,\"opened\":true}");
  // The starter is not waited for: give it a moment to write its record.
  std::string recorded;
  // The record starts with "1" and a newline at index 1, so a newline found from index 2 on means
  // the argument's line is complete. The wait ends after 100 rounds of 20 ms, about 2 seconds.
  for (int i = 0; i < 100 && recorded.find('\n', 2) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    recorded = ReadWholeFile(log);
  }
  // Only the good address ever reached it, whole and as one argument.
  EXPECT_EQ(recorded, "1\n" + url + "\n");
}

TEST(FrameworkRoutes, CheckUpdateAnswersAtOnce) {
  TestServer ts;
  const HttpAnswer answer = HttpPost(ts.Url("/api/orvane/check-update"), "");
  EXPECT_EQ(answer.status, 200);
  const OrderedJson body = OrderedJson::parse(answer.body);
  // Only the member names and ok are fixed; the wording of the message is free to change.
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"ok", "message"}));
  EXPECT_EQ(body["ok"], true);
}

TEST(FrameworkRoutes, TheUpdateRestartWaitsForTheLedgerRequestInProgress) {
  TestServer ts;
  // -1 means the exit handler has not run. The value is atomic because the handler runs on another
  // thread than the one reading it here.
  std::atomic<int> exitCode{-1};
  ts.program().Manager().SetProcessExit([&](int code) { exitCode = code; });

  // Declared outside the block so that it can be joined after the lock is released; joining while
  // holding the lock could wait forever.
  std::thread client;
  {
    auto ledgerRequest = ts.program().Ledger().Lock();  // a ledger write mid-way
    client = std::thread([&] { HttpPost(ts.Url("/api/orvane/restart-update"), "{}"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // EXPECT lets the test go on to join() after a failure; returning early would destroy a
    // joinable std::thread, which ends the whole process.
    EXPECT_EQ(exitCode, -1) << "the process ended during a ledger request";
  }
  client.join();
  // Read straight after the join without polling, so the handler must have run by the time the
  // request has finished.
  EXPECT_EQ(exitCode, 0);
}
