// Hostile files over real HTTP: the framework's JSON files damaged on disk before the program
// starts (cut short, not JSON, of the wrong kind, nested 100,000 deep, huge), the staff file
// among them, which must never grant more than it plainly says; and backup archives that are
// cut short, oversized or crafted (100,000 entries, names that climb out of the data folder, a
// database copy that is no database). The program starts, answers every screen, and a refused
// restore leaves the data folder as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/base64.h"
#include "suite/access/credentials.h"
#include "suite/backup/archive.h"
#include "tests/api/framework_fixture.h"
#include "tests/fakes/fake_service.h"
#include "tests/support/nested_json.h"

namespace {

using namespace tandaro::test;
using tandaro::Base64Encode;
using tandaro::suite::backup::SealArchive;

constexpr const char* kDamaged =
    "The staff access file is damaged, so changes are locked until the owner repairs it.";
constexpr const char* kPassphrase = "Harambee-2025";


// The elements 0 to length - 1 of an array and then `last`, without the brackets.
std::string Numbers(size_t length, const std::string& last) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += std::to_string(i) + ",";
  return text + last;
}

OJson NewMemberBody(const std::string& no) {
  return {{"memberNo", no}, {"fullName", "Wanjiru Kamau"}, {"openingShares", 100}};
}

// ---- The staff file ------------------------------------------------------------------------

// A staff file that cannot be read locks every change instead of turning Staff Access off, and
// no request writes over it; reading on this computer goes on.
TEST(FrameworkHostileFiles, ADamagedStaffFileLocksChangesAndIsNeverOverwritten) {
  const std::string on = R"({"enabled":true,"users":[{"id":"usr-admin","roleId":"admin"}]})";
  const std::vector<std::string> damaged = {on.substr(0, on.size() / 2), "[]", "", "null",
                                            std::string("\0\0\xFF", 3), NestedArrays(100000),
                                            "{\"enabled\":true," + NestedArrays(100000) + "}"};
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.substr(0, 40));
    FrameworkServer s([&](const TempDir& dir) {
      WriteWholeFile(dir.File("data/orvane_rbac.json"), text);
    });
    TestServer& ts = s.ts();
    EXPECT_EQ(ApiGet(ts, "/api/state").status, 200);
    ExpectRefusal(ApiPost(ts, "/api/member", NewMemberBody("M001")), 423, kDamaged);
    ExpectRefusal(ApiPost(ts, "/api/orvane/business-profile", {{"tradingName", "X"}}), 423,
                  kDamaged);
    ExpectRefusal(ApiPost(ts, "/api/orvane/rbac/save", {{"enabled", false}}), 423, kDamaged);
    ExpectRefusal(ApiPost(ts, "/api/orvane/rbac/audit", {{"event", "x"}}), 423, kDamaged);
    ExpectRefusal(ApiPost(ts, "/api/orvane/rbac/login", {{"username", "admin"}}), 404,
                  "User account not found.");
    const OJson config = ApiGet(ts, "/api/orvane/rbac/config").json;
    EXPECT_EQ(config["enabled"], true);
    EXPECT_EQ(config["users"], OJson::array());
    EXPECT_EQ(config["currentUser"], nullptr);
    EXPECT_EQ(ReadWholeFile(s.Data("orvane_rbac.json")), text);

    // The owner removes the file: the default document applies again.
    std::filesystem::remove(s.Data("orvane_rbac.json"));
    EXPECT_EQ(ApiPost(ts, "/api/member", NewMemberBody("M002")).status, 200);
  }
}

// A staff file of the right shape with values of the wrong kind reads as the choice that grants
// less: each row states the file, a sign-in and what the signed-in user (or nobody) then gets.
TEST(FrameworkHostileFiles, WrongKindsInTheStaffFileNeverGrantMore) {
  const std::string pinHash = tandaro::suite::access::PinHash("tandaro", "usr-admin", "1234");
  const std::string owner = R"({"id":"usr-admin","username":"admin","roleId":"admin","pinHash":")" +
                            pinHash + R"("})";
  const auto file = [&](const std::string& enabled, const std::string& user,
                        const std::string& users = "") {
    return R"({"enabled":)" + enabled + R"(,"users":[)" + owner + "," +
           (users.empty() ? user : users) + "]}";
  };
  struct Row {
    const char* what;
    std::string file;
    std::string login;  // the username signing in, "" for nobody
    long loginStatus;
    long memberStatus;  // posting a member with that session (or none)
  };
  const std::vector<Row> rows = {
      {"enabled as text", file(R"("no")", R"({"id":"u1","username":"k","roleId":"manager"})"), "",
       0, 401},
      {"enabled as number", file("0", R"({"id":"u1","username":"k","roleId":"manager"})"), "", 0,
       401},
      {"active as text", file("true", R"({"id":"u1","username":"k","roleId":"admin",
         "active":"false"})"), "k", 403, 401},
      {"PIN hash as number", file("true", R"({"id":"u1","username":"k","roleId":"admin",
         "pinHash":1234})"), "k", 401, 401},
      {"custom choice as text", file("true", R"({"id":"u1","username":"k","roleId":"manager",
         "useCustomPermissions":"yes","actions":{"canCreate":false}})"), "k", 200, 403},
      {"custom choice as text, no own flags", file("true", R"({"id":"u1","username":"k",
         "roleId":"manager","useCustomPermissions":1})"), "k", 200, 403},
      {"role referencing nothing", file("true", R"({"id":"u1","username":"k","roleId":"ghost"})"),
       "k", 200, 403},
      {"role id as number", file("true", R"({"id":"u1","username":"k","roleId":7})"), "k", 200,
       403},
      {"flags as text", file("true", R"({"id":"u1","username":"k","roleId":"viewer",
         "useCustomPermissions":true,"actions":{"canCreate":"true","canEdit":1}})"), "k", 200,
       403},
      {"users holding numbers", file("true", "", Numbers(100000, "null")), "k", 404, 401},
      {"one user after 100,000 numbers",
       file("true", "", Numbers(100000, R"({"id":"u1","username":"k","roleId":"admin"})")),
       "k", 200, 200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FrameworkServer s([&](const TempDir& dir) {
      WriteWholeFile(dir.File("data/orvane_rbac.json"), row.file);
    });
    std::string token;
    if (!row.login.empty()) {
      const auto start = std::chrono::steady_clock::now();
      const ApiAnswer a = ApiPost(s.ts(), "/api/orvane/rbac/login", {{"username", row.login}});
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
      EXPECT_EQ(a.status, row.loginStatus) << a.raw.substr(0, 300);
      token = a.json.value("token", "");
    }
    const ApiAnswer member =
        ApiPost(s.ts(), "/api/member?_orv_tok=" + token, NewMemberBody("M001"));
    EXPECT_EQ(member.status, row.memberStatus) << member.raw.substr(0, 300);
    // The owner's PIN still opens everything.
    const ApiAnswer admin =
        ApiPost(s.ts(), "/api/orvane/rbac/login", {{"username", "admin"}, {"pin", "1234"}});
    EXPECT_EQ(admin.status, 200) << admin.raw.substr(0, 300);
  }
}

// ---- The other framework files -------------------------------------------------------------

// Each file damaged in each way: the program starts, every screen answers, and the feature
// that owns the file saves over it again.
TEST(FrameworkHostileFiles, DamagedFrameworkFilesReadAsEmpty) {
  const std::vector<std::string> damage = {
      "{\"cut", "[]", "{}", "", "null", std::string("\0\xFF\xFE", 3), NestedArrays(100000),
      "{\"a\":" + NestedArrays(100000) + "}", "[" + Numbers(100000, "{}") + "]",
      R"({"enabled":"yes","interval":5,"keepCount":"x","localFolder":[],"passphrase":7,
         "nextBackupEpoch":"soon","lastBackupAt":{},"notificationsEnabled":"no"})",
      R"([{"ticketRef":5,"createdAt":[],"synced":"no","sendTries":"x","lastTriedAt":"y"}])",
      R"({"smsProviderConfig":"x","paystackSecretKey":5,"cloudSyncEnabled":"yes",
         "notificationsEnabled":null,"mspaceEndpoint":[]})"};
  const std::vector<std::string> files = {
      "orvane_integrations.json", "orvane_business.json", "orvane_customers.json",
      "orvane_notifications.json", "orvane_sms_log.json", "orvane_tickets.json",
      "orvane_backup_config.json"};
  for (const std::string& text : damage) {
    SCOPED_TRACE(text.substr(0, 40));
    FrameworkServer s([&](const TempDir& dir) {
      for (const std::string& name : files) WriteWholeFile(dir.File("data/" + name), text);
    });
    TestServer& ts = s.ts();
    for (const char* path : {"/api/orvane/info", "/api/orvane/customers",
                             "/api/orvane/business-profile", "/api/orvane/backup/status",
                             "/api/orvane/rbac/config", "/api/state"}) {
      const ApiAnswer a = ApiGet(ts, path);
      EXPECT_EQ(a.status, 200) << path << " " << a.raw.substr(0, 300);
    }
    EXPECT_EQ(ApiPost(ts, "/api/orvane/business-profile", {{"tradingName", "Upendo"}})
                  .json["profile"]["tradingName"],
              "Upendo");
    EXPECT_EQ(ApiPost(ts, "/api/orvane/customers", {{"name", "Amina"}}).json["customer"]["name"],
              "Amina");
    EXPECT_EQ(ApiPost(ts, "/api/orvane/integrations", {{"defaultPrinter", "Till"}}).status, 200);
    EXPECT_EQ(ApiGet(ts, "/api/orvane/info").json["integrations"]["defaultPrinter"], "Till");
    const ApiAnswer config = ApiPost(ts, "/api/orvane/backup/config",
                                     {{"interval", "weekly"}, {"passphrase", kPassphrase}});
    EXPECT_EQ(config.status, 200) << config.raw.substr(0, 300);
    EXPECT_EQ(ApiGet(ts, "/api/orvane/backup/status").json["config"]["interval"], "weekly");
    EXPECT_EQ(ApiPost(ts, "/api/orvane/support-ticket",
                      {{"name", "Amina"}, {"email", "a@example.org"}, {"message", "Help"}})
                  .status,
              200);
  }
}

// One hand-edited ticket must not stop the maker-service round: the update check still goes out.
TEST(FrameworkHostileFiles, ADamagedTicketDoesNotStopTheUpdateCheck) {
  FakeService maker;
  FrameworkServer s(
      [](const TempDir& dir) {
        WriteWholeFile(dir.File("data/orvane_tickets.json"),
                       R"([{"ticketRef":5,"createdAt":[],"sendTries":"x","lastTriedAt":"y"}])");
      },
      maker.BaseUrl());
  ASSERT_EQ(ApiPost(s.ts(), "/api/orvane/check-update", OJson::object()).status, 200);
  bool asked = false;
  for (int i = 0; i < 150 && !asked; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const FakeRequest& r : maker.Requests())
      asked = asked || r.target.find("update") != std::string::npos;
  }
  EXPECT_TRUE(asked) << "the round stopped before the update check";
}

// ---- Backup archives -----------------------------------------------------------------------

std::string Manifest(const OJson& files) {
  return OJson{{"magic", "ORVANE_BACKUP_ARCHIVE_V1"}, {"appSlug", "tandaro"}, {"files", files}}
      .dump();
}

OJson Entry(const std::string& name, const std::string& bytes) {
  return {{"name", name}, {"kind", "json"}, {"dataBase64", Base64Encode(bytes)}};
}

// The data folder's files and their bytes, to compare before and after a refused restore.
std::string DataFolder(FrameworkServer& s) {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(s.Data("")))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      all += entry.path().filename().string() + "=" + ReadWholeFile(entry.path()) + "\n";
  return all;
}

// Each archive restored through the request: the exact answer, promptly, and a data folder
// that holds no more and no less than the row says.
TEST(FrameworkHostileFiles, HostileArchives) {
  TempDir outside;
  const std::string sealedBusiness =
      SealArchive(Manifest({Entry("orvane_business.json", R"({"tradingName":"Restored"})")}),
                  kPassphrase);
  const std::string truncated = sealedBusiness.substr(0, sealedBusiness.size() / 2);
  OJson many = OJson::array();
  for (int i = 0; i < 100000; ++i) many.push_back(Entry("../n" + std::to_string(i) + ".json", "{}"));
  OJson climbing = OJson::array(
      {Entry("../../" + outside.File("escaped.json").substr(1), "{}"),
       Entry("..\\..\\escaped.json", "{}"), Entry("data/../../escaped.json", "{}"),
       Entry("", "{}"), Entry("/", "{}"), Entry(".", "{}"),
       Entry("elsewhere/orvane_business.json", R"({"tradingName":"From a folder"})")});
  const std::string junkDb = std::string(200, 'x');
  OJson halfway = OJson::array(
      {Entry("orvane_customers.json", "[]"),
       {{"name", "tandaro.sqlite3"}, {"kind", "sqlite"}, {"dataBase64", Base64Encode(junkDb)}}});

  struct Row {
    const char* what;
    OJson body;
    long status;
    std::string error;           // "" for a success
    std::string businessAfter;   // the trading name shown afterwards
  };
  const std::vector<Row> rows = {
      {"not an archive", {{"dataBase64", Base64Encode("hello")}}, 403,
       "This file is not a valid Orvane backup copy.", "Before"},
      {"cut after the tag", {{"dataBase64", Base64Encode("ORVBKP1|abc|def")}}, 403,
       "This backup file appears incomplete.", "Before"},
      {"cut in half", {{"dataBase64", Base64Encode(truncated)}}, 403,
       "This backup file appears damaged or incomplete.", "Before"},
      {"not Base64", {{"dataBase64", "%%%%"}}, 422, "Uploaded backup file could not be decoded.",
       "Before"},
      {"100,000 entries that climb out",
       {{"dataBase64", Base64Encode(SealArchive(Manifest(many), kPassphrase))}}, 200, "",
       "Before"},
      {"names that climb out, and one in a folder",
       {{"dataBase64", Base64Encode(SealArchive(Manifest(climbing), kPassphrase))}}, 200, "",
       "From a folder"},
      {"a database copy that is no database",
       {{"dataBase64", Base64Encode(SealArchive(Manifest(halfway), kPassphrase))}}, 500,
       "Could not restore your records (tandaro.sqlite3): Backup copy could not be opened.",
       "Before"},
  };
  FrameworkServer s;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ApiPost(s.ts(), "/api/orvane/business-profile", {{"tradingName", "Before"}});
    ApiPost(s.ts(), "/api/orvane/customers", {{"name", "Amina"}});
    const std::string before = DataFolder(s);
    OJson body = row.body;
    body["passphrase"] = kPassphrase;
    const auto start = std::chrono::steady_clock::now();
    const ApiAnswer a = ApiPost(s.ts(), "/api/orvane/backup/restore", body);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    if (row.error.empty()) {
      EXPECT_EQ(a.status, 200) << a.raw.substr(0, 300);
    } else {
      ExpectRefusal(a, row.status, row.error);
      EXPECT_EQ(DataFolder(s), before);
    }
    EXPECT_EQ(ApiGet(s.ts(), "/api/orvane/business-profile").json["profile"]["tradingName"],
              row.businessAfter);
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    EXPECT_FALSE(std::filesystem::exists(s.ts().appDir().File("escaped.json")));
  }
}

// An archive file far larger than any backup is refused before it is read, and a body beyond
// what the server takes is refused before it is read whole.
TEST(FrameworkHostileFiles, OversizedArchivesAreRefusedBeforeTheyAreRead) {
  FrameworkServer s;
  TempDir dir;
  const std::string huge = dir.File("huge.orvbkp");
  WriteWholeFile(huge, "ORVBKP1|");
  std::filesystem::resize_file(huge, 1500ull << 20);  // sparse: no disk is used
  const auto start = std::chrono::steady_clock::now();
  ExpectRefusal(ApiPost(s.ts(), "/api/orvane/backup/restore",
                        {{"passphrase", kPassphrase}, {"filePath", huge}}),
                422, "This backup file is too large to be a backup of this program.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  const std::string body = R"({"passphrase":"x","dataBase64":")" + std::string(65u << 20, 'A') +
                           "\"}";
  const ApiAnswer tooLarge = ApiPostRaw(s.ts(), "/api/orvane/backup/restore", body);
  ExpectRefusal(tooLarge, 413, "Request body is too large.");
  EXPECT_EQ(ApiGet(s.ts(), "/api/orvane/info").status, 200);
}

}  // namespace
