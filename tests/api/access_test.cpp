// Staff access over real HTTP: the staff document's requests with their exact answers, the PIN
// rules, sessions, the role rules at the gate for the ledger's paths and the framework's, the
// audit log's cap, the wrong-PIN lock-out, and parallel sign-ins and saves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "tests/api/api_client.h"
#include "tests/api/staff_team.h"
#include "tests/support/gate_messages.h"

using namespace tandaro::test;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own ts_ and
// no staff, sessions or audit entries from another test. The helpers wrap the staff requests;
// those that return a value check with EXPECT, because ASSERT can only be used in functions
// returning void.
class StaffAccess : public ::testing::Test {
 protected:
  ApiAnswer Save(const OJson& body) { return ApiPost(ts_, "/api/orvane/rbac/save", body); }
  ApiAnswer Login(const std::string& user, const std::string& pin) {
    return ApiPost(ts_, "/api/orvane/rbac/login", {{"username", user}, {"pin", pin}});
  }
  // For sign-ins that must succeed. A failure is recorded here and an answer without a token gives
  // "", so the test goes on and its later checks fail too.
  std::string TokenOf(const std::string& user, const std::string& pin) {
    const ApiAnswer a = Login(user, pin);
    EXPECT_EQ(a.status, 200) << a.raw;
    return a.json.value("token", "");
  }
  // Staff Access on with the whole team; returns the owner's token from the save.
  std::string TurnOn() {
    // No token is sent: Staff Access is still off at this point, so the save needs no session.
    const ApiAnswer a = Save({{"enabled", true}, {"users", Team()}});
    EXPECT_EQ(a.status, 200) << a.raw;
    return a.json.value("token", "");
  }
  // Without a token the configuration is still answered, even with Staff Access on; only
  // currentUser depends on the session. AuditEvents relies on this.
  OJson Config(const std::string& token = "") {
    return ApiGet(ts_, "/api/orvane/rbac/config?_orv_tok=" + token).json;
  }
  // The event texts in the log's own order, newest first, so index 0 is the entry made last.
  OJson AuditEvents() {
    const OJson config = Config();
    OJson events = OJson::array();
    for (const OJson& entry : config["auditLog"]) events.push_back(entry["event"]);
    return events;
  }
  // Reads the file itself rather than an answer, so it also shows what the answers leave out, such
  // as pinHash. The file must exist already: a fresh installation has none until something is
  // saved.
  OJson StoredDocument() {
    return OJson::parse(*tandaro::paths::ReadWholeFile(ts_.appDir().File("data/orvane_rbac.json")));
  }

  TestServer ts_;
};

TEST_F(StaffAccess, FreshInstallationAnswersTheDefaultOwnerAsCurrentUser) {
  const OJson config = Config();
  // The whole list is compared, so a member that is added or missing fails the test as well.
  EXPECT_EQ(Keys(config), (std::vector<std::string>{"ok", "enabled", "requireLoginOnStart",
                                                    "autoLockMinutes", "roles", "users",
                                                    "currentUser", "auditLog"}));
  EXPECT_EQ(config["enabled"], false);
  ASSERT_EQ(config["roles"].size(), 5u);
  std::vector<std::string> roles;
  for (const OJson& role : config["roles"]) roles.push_back(role["name"]);
  EXPECT_EQ(roles, (std::vector<std::string>{"Owner / Administrator", "Branch / Shift Manager",
                                             "Cashier / Front Desk", "Accountant / Auditor",
                                             "Read-Only Viewer"}));
  EXPECT_EQ(config["roles"][2]["description"],
            "Counter operations, sales, collections, check-ins & receipts. Hides financial "
            "reports, payouts & settings.");
  EXPECT_EQ(config["roles"][4]["allowedSuiteTabs"], OJson::array());
  ASSERT_EQ(config["users"].size(), 1u);
  const OJson& owner = config["users"][0];
  EXPECT_EQ(Keys(owner), (std::vector<std::string>{"id", "name", "username", "roleId", "active",
                                                   "useCustomPermissions", "allowedViews",
                                                   "allowedSuiteTabs", "actions", "createdAt",
                                                   "hasPin"}));
  EXPECT_EQ(owner["hasPin"], false);
  // With Staff Access off and no token, the single default owner counts as the current user, and
  // it is the same cleaned object as in the users list.
  EXPECT_EQ(config["currentUser"], owner);
  // Checked after the configuration was read, to show that reading it answers the defaults without
  // writing them to disk.
  EXPECT_FALSE(tandaro::paths::FileExists(ts_.appDir().File("data/orvane_rbac.json")));
}

TEST_F(StaffAccess, SignInFindsUsersAndRefusesWithExactMessages) {
  // Neither save sends "enabled", so Staff Access stays off; signing in works all the same. The
  // second save sends the team again with two more users, one without a PIN and one suspended.
  ASSERT_EQ(Save({{"users", Team()}}).status, 200);
  ASSERT_EQ(Save({{"users", [] {
                    OJson team = Team();
                    team.push_back(Staff("usr-nopin", "Njeri", "cashier", ""));
                    OJson away = Staff("usr-away", "Baraka", "cashier", "5555");
                    away["active"] = false;
                    team.push_back(away);
                    return team;
                  }()}})
                .status,
            200);
  struct Case {
    OJson body;
    long status;
    std::string error;  // "" for a sign-in
  };
  // User names match in any case ("ADMIN"), blanks around a PIN are dropped, and a user without a
  // PIN gets in even with a wrong one. The wrong PIN comes last so that its audit entry is the
  // newest when it is checked after the loop.
  const std::vector<Case> cases = {
      {{{"username", "ADMIN"}, {"pin", "1234"}}, 200, ""},
      {{{"userId", "usr-admin"}, {"pin", " 1234 "}}, 200, ""},
      {{{"userId", "usr-nopin"}}, 200, ""},  // no PIN asked
      {{{"username", "njeri"}, {"pin", "9999"}}, 200, ""},
      {{{"username", "nobody"}, {"pin", "1234"}}, 404, "User account not found."},
      {{{"username", ""}}, 404, "User account not found."},
      {{{"username", "Baraka"}, {"pin", "5555"}},
       403,
       "This staff account is currently suspended. Contact your administrator."},
      {{{"username", "Kamau"}, {"pin", "5556"}}, 401, "Incorrect PIN. Please try again."},
  };
  for (const Case& c : cases) {
    const ApiAnswer a = ApiPost(ts_, "/api/orvane/rbac/login", c.body);
    EXPECT_EQ(a.status, c.status) << c.body.dump() << " " << a.raw;
    if (c.error.empty()) {
      EXPECT_EQ(Keys(a.json), (std::vector<std::string>{"ok", "token", "user", "config"}));
      // Tokens are random, so only their form is checked: the prefix and 24 upper-case hexadecimal
      // digits.
      EXPECT_TRUE(std::regex_match(a.json["token"].get<std::string>(),
                                   std::regex("ORVSESS-[0-9A-F]{24}")));
      EXPECT_FALSE(a.json["user"].contains("pinHash"));
      // The configuration in the answer is already the one seen by the new session, so the client
      // needs no second request.
      EXPECT_EQ(a.json["config"]["currentUser"], a.json["user"]);
    } else {
      // The raw text is compared, so an extra member in a refusal would fail here.
      EXPECT_EQ(a.raw, OJson({{"ok", false}, {"error", c.error}}).dump());
    }
  }
  // Only the wrong PIN is audited; the right PIN after it still works.
  EXPECT_EQ(AuditEvents()[0], "Failed PIN sign-in attempt blocked");
  EXPECT_EQ(Login("kamau", "5555").status, 200);
  EXPECT_EQ(AuditEvents()[0], "Signed in (cashier)");
}

TEST_F(StaffAccess, SessionsAreSeparateAndEndBySignOutOrSuspension) {
  TurnOn();
  const std::string first = TokenOf("Kamau", "5555");
  const std::string second = TokenOf("Kamau", "5555");
  // Signing in twice gives two tokens, and the second does not replace the first: both lead to the
  // same user below.
  EXPECT_NE(first, second);
  for (const std::string& token : {first, second})
    EXPECT_EQ(Config(token)["currentUser"]["id"], "usr-cash");

  ASSERT_EQ(ApiPost(ts_, "/api/orvane/rbac/logout", {{"token", first}}).raw, "{\"ok\":true}");
  // An ended token does not make the configuration request fail; it answers with a null
  // currentUser. The second token still works, so signing out ends one session and not all of the
  // user's.
  EXPECT_TRUE(Config(first)["currentUser"].is_null());
  EXPECT_EQ(Config(second)["currentUser"]["id"], "usr-cash");
  EXPECT_EQ(AuditEvents()[0], "Signed out / locked workstation");

  // Suspending the user ends the remaining session at once, at the gate too.
  const std::string owner = TokenOf("admin", "1234");
  // Staff Access is on now, so the save carries the owner's token. team[2] is the cashier to whom
  // the second session belongs.
  OJson team = Team();
  team[2]["active"] = false;
  ASSERT_EQ(Save({{"token", owner}, {"users", team}}).status, 200);
  EXPECT_TRUE(Config(second)["currentUser"].is_null());
  EXPECT_EQ(ApiPost(ts_, "/api/member?_orv_tok=" + second, {{"fullName", "X"}}).json["error"],
            kSignIn);
}

TEST_F(StaffAccess, SavingKeepsPinsGivesIdsAndNeverStoresPlainPins) {
  ASSERT_EQ(Save({{"users", Team()}}).status, 200);
  // Kept to compare with after the next save: an unchanged hash shows that a user sent back
  // without a PIN keeps the stored one.
  const std::string adminHash = StoredDocument()["users"][0]["pinHash"];
  EXPECT_TRUE(std::regex_match(adminHash, std::regex("[0-9a-f]{64}")));

  // A save from the interface sends cleaned users back: no PIN, "hasPin" set, one new user.
  OJson users = Config()["users"];
  // The new user has no id, so the server must give one. The team takes places 0 to 4, this user
  // gets place 5, and the id checked below ends in that number.
  users.push_back({{"name", "New"}, {"username", "new"}, {"roleId", "viewer"}, {"pin", "4321"}});
  ASSERT_EQ(Save({{"users", users}}).status, 200);
  const OJson stored = StoredDocument();
  EXPECT_EQ(stored["users"][0]["pinHash"], adminHash);
  for (const OJson& user : stored["users"]) {
    // Both members belong to the exchange with the interface only: "pin" arrives in plain text and
    // "hasPin" is worked out for the answer, so neither may reach the file.
    EXPECT_FALSE(user.contains("pin"));
    EXPECT_FALSE(user.contains("hasPin"));
  }
  EXPECT_TRUE(std::regex_match(stored["users"][5]["id"].get<std::string>(),
                               std::regex("usr-[0-9]+-5")));
  EXPECT_EQ(Login("new", "4321").status, 200);

  // A new PIN replaces the hash; the old one stops working.
  users = Config()["users"];
  // Only users[0], the administrator, gets a PIN in this save; the others come back without one
  // and keep theirs.
  users[0]["pin"] = "8765";
  ASSERT_EQ(Save({{"users", users}}).status, 200);
  EXPECT_EQ(Login("admin", "1234").status, 401);
  EXPECT_EQ(Login("admin", "8765").status, 200);

  struct stat info {};
  ASSERT_EQ(::stat(ts_.appDir().File("data/orvane_rbac.json").c_str(), &info), 0);
  // The mask drops the file type bits from st_mode. What is left must be exactly read and write
  // for the owner, since the file holds the PIN hashes.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StaffAccess, SaveRefusalsChangeNothing) {
  ASSERT_EQ(Save({{"users", Team()}}).status, 200);
  const OJson before = StoredDocument();
  OJson noPinOwner = Team();
  // Removing the PIN alone would not be enough: under the old id the server would keep the stored
  // hash. The new id makes this an owner for whom no PIN is known.
  noPinOwner[0].erase("pin");
  noPinOwner[0]["id"] = "usr-owner2";  // a new owner without a PIN; the cashier has one
  OJson noOwner = Team();
  noOwner[0]["active"] = false;
  struct Case {
    OJson body;
    std::string error;
  };
  // The first case tries to turn Staff Access on. The second does not send "enabled", so the rule
  // about an active owner is shown to hold while access is off too.
  const std::vector<Case> cases = {
      {{{"enabled", true}, {"users", noPinOwner}},
       "Set a 4-8 digit PIN on your Owner / Administrator account before turning on Staff "
       "Access."},
      {{{"users", noOwner}}, "At least one active Owner / Administrator account must remain enabled."},
  };
  for (const Case& c : cases) {
    const ApiAnswer a = Save(c.body);
    EXPECT_EQ(a.status, 422) << a.raw;
    EXPECT_EQ(a.json["error"], c.error);
  }
  // The audit log is part of this document, so the comparison also shows that a refused save
  // leaves no entry in it.
  EXPECT_EQ(StoredDocument(), before);
}

TEST_F(StaffAccess, TurningOnHandsOutATokenAndAdminPinAuthorisesACashiersSave) {
  // The save that turns access on answers with a token, so the person who did it is signed in as
  // the owner and not locked out by the change.
  const std::string owner = TurnOn();
  EXPECT_EQ(Config(owner)["currentUser"]["id"], "usr-admin");

  const std::string cashier = TokenOf("Kamau", "5555");
  // The same change is sent twice with the cashier's token, first alone and then with the
  // administrator's PIN, so the PIN is the only difference between refusal and success.
  const OJson change = {{"token", cashier}, {"autoLockMinutes", 5}, {"auditNote", "Lock after 5"}};
  const ApiAnswer refused = Save(change);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.raw,
            "{\"ok\":false,\"rbacDenied\":true,\"error\":\"Administrator permission or Admin PIN "
            "is required to update users and roles.\"}");
  OJson withPin = change;
  withPin["adminPin"] = "1234";
  const ApiAnswer saved = Save(withPin);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.json["autoLockMinutes"], 5);
  // The entry names the administrator whose PIN allowed the save, not the cashier whose session
  // sent it, and the note becomes the event's text.
  EXPECT_EQ(saved.json["auditLog"][0]["actor"], "Admin / Owner");
  EXPECT_EQ(saved.json["auditLog"][0]["event"], "Lock after 5");
}

// Each role against the rules, on the ledger's paths and the framework's. A pass means the gate
// let the request through: the handler's own answer follows, whatever it is.
TEST_F(StaffAccess, RolesAgainstTheRules) {
  // Added before Staff Access is turned on, because a POST to /api/member without a session is
  // refused afterwards, as one of the cases shows.
  const int64_t member = AddMember(ts_, "CHM001", "Wanjiru", 1000);
  TurnOn();
  struct Case {
    const char* user;  // "" for no session
    const char* method;
    std::string path;
    std::string refusal;  // "" when the gate lets it through
  };
  const std::string receipt = "/api/receipt";
  const std::vector<Case> cases = {
      {"", "GET", "/api/state", ""},
      {"", "GET", "/api/list/members", ""},
      {"", "GET", "/api/orvane/backup/status", kSignIn},
      {"", "GET", "/api/orvane/sync/export", kSignIn},
      {"", "POST", "/api/member", kSignIn},
      {"", "POST", "/api/orvane/error-report", ""},
      {"Kamau", "POST", receipt, ""},
      {"Kamau", "DELETE", "/api/orvane/customers", kRestricted},
      {"Kamau", "POST", "/api/settings", kRestricted},
      {"Kamau", "GET", "/api/settings", kRestricted},
      {"Kamau", "POST", "/api/export-reports", kNoExport},
      {"Kamau", "GET", "/api/orvane/backup/download", kNoExport},
      {"Otieno", "POST", "/api/orvane/hardware/scan", ""},
      {"Otieno", "POST", "/api/orvane/check-update", ""},
      {"Otieno", "POST", "/api/orvane/backup/cloud/status", ""},
      {"Otieno", "POST", "/api/orvane/open-url", ""},
      {"Otieno", "POST", "/api/orvane/notify", ""},
      {"Otieno", "POST", "/api/member", kReadOnly},
      {"Otieno", "GET", "/api/receipt-view", ""},
      {"Achieng", "POST", "/api/export-reports", ""},
      {"Achieng", "GET", "/api/orvane/backup/download", ""},
      {"Achieng", "POST", receipt, kReadOnly},
      {"Mary", "POST", "/api/orvane/business-profile", kRestricted},
      {"Mary", "GET", "/api/orvane/business-profile", ""},
      {"Mary", "DELETE", "/api/orvane/customers", kRestricted},
      // A manager may post and edit, but not replace the ledger from the remote vault or
      // delete a copy there.
      {"Mary", "POST", "/api/orvane/backup/cloud/restore", kRestricted},
      {"Mary", "POST", "/api/orvane/backup/cloud/delete", kRestricted},
      {"Kamau", "POST", "/api/orvane/backup/cloud/restore", kRestricted},
      {"admin", "DELETE", "/api/orvane/customers", ""},
      {"admin", "POST", "/api/settings", ""},
  };
  // One session per user, opened before the loop and used for all of that user's cases.
  std::map<std::string, std::string> tokens;
  for (const char* user : {"Kamau", "Otieno", "Achieng", "Mary"}) tokens[user] = TokenOf(user, "5555");
  tokens["admin"] = TokenOf("admin", "1234");
  // A complete receipt, so that the cashier's request is carried out by the handler and can be
  // counted at the end.
  const std::string receiptBody =
      OJson({{"memberId", member}, {"sharesKES", 100}, {"paymentMode", "Cash"}}).dump();
  for (const Case& c : cases) {
    std::string url = ts_.Url(c.path);
    // True when the name is not empty, as its first character is then not the terminating zero.
    // Cases without a user send no token at all.
    if (*c.user) url += "?_orv_tok=" + tokens[c.user];
    const std::string body = c.path == receipt ? receiptBody : std::string(c.method) == "GET" ? "" : "{}";
    const ApiAnswer a = ToApiAnswer(HttpRequest(c.method, url, body));
    const std::string label = std::string(c.user) + " " + c.method + " " + c.path;
    // A refusal by the gate is known by these two members and not by the status, so a handler that
    // turns down the body "{}" with its own error still counts as a pass.
    const bool refused = a.json.value("rbacDenied", false) || a.json.value("rbacRequired", false);
    if (c.refusal.empty()) {
      EXPECT_FALSE(refused) << label << " " << a.raw;
    } else {
      EXPECT_TRUE(refused) << label << " " << a.raw;
      // 401 means nobody is signed in and signing in would help; 403 means the role does not allow
      // the request.
      EXPECT_EQ(a.status, c.refusal == kSignIn ? 401 : 403) << label;
      EXPECT_EQ(a.json.value("error", ""), c.refusal) << label;
    }
  }
  // The cashier's receipt went through (and only it: the accountant's was refused).
  EXPECT_EQ(ApiGet(ts_, "/api/list/receipts").json["total"], 1);
}

TEST_F(StaffAccess, QueryTokenWinsOverBodyToken) {
  TurnOn();
  const std::string cashier = TokenOf("Kamau", "5555");
  const std::string owner = TokenOf("admin", "1234");
  const OJson body = {{"_orvToken", owner}, {"groupName", "Umoja"}};
  // The address carries the cashier's token and the body the owner's. The refusal shows that the
  // one in the address decides.
  EXPECT_EQ(ApiPost(ts_, "/api/settings?_orv_tok=" + cashier, body).json["error"], kRestricted);
  // The same body without a token in the address succeeds, which proves that the body's token is
  // valid and that the refusal above came from the cashier's.
  EXPECT_EQ(ApiPost(ts_, "/api/settings", body).status, 200);
}

TEST_F(StaffAccess, TheAuditLogKeepsTheNewestHundred) {
  // One entry more than the log holds, so exactly the oldest, "Event 1", must drop out.
  for (int i = 1; i <= 101; ++i)
    ApiPost(ts_, "/api/orvane/rbac/audit", {{"event", "Event " + std::to_string(i)}});
  // Had this blank event been recorded, it would stand at index 0 and push "Event 2" out of the
  // log, so both checks below would fail.
  ApiPost(ts_, "/api/orvane/rbac/audit", {{"event", "   "}});  // nothing recorded
  const OJson log = Config()["auditLog"];
  ASSERT_EQ(log.size(), 100u);
  EXPECT_EQ(log[0]["event"], "Event 101");
  // No session came with these requests, so the entry is credited to "System".
  EXPECT_EQ(log[0]["actor"], "System");
  EXPECT_EQ(log[99]["event"], "Event 2");
  EXPECT_TRUE(std::regex_match(log[0]["ts"].get<std::string>(),
                               std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")));
}

TEST_F(StaffAccess, FiveWrongPinsLockTheUserOutOfThisAddressForFiveMinutes) {
  TurnOn();
  // The throttle reads this variable through the clock set below, so adding five minutes to it
  // passes the waiting time at once.
  auto now = std::chrono::steady_clock::now();
  {
    // The state may only be touched with the manager's lock held. The block ends before the first
    // request, so the lock is free again when the server handles it.
    auto held = ts_.program().Manager().Lock();
    ts_.program().Manager().State(held).pinThrottle.SetClock([&now] { return now; });
  }
  constexpr const char* kTooMany = "Too many incorrect PINs. Wait 5 minutes and try again.";
  // The fifth wrong PIN is still answered as an ordinary wrong PIN; the lock shows from the next
  // attempt on.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Login("Kamau", "0000").status, 401);
  // This is the right PIN, refused all the same: while the lock lasts, the answer does not reveal
  // whether a PIN is correct.
  ApiAnswer locked = Login("Kamau", "5555");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.raw, OJson({{"ok", false}, {"error", kTooMany}}).dump());
  EXPECT_EQ(AuditEvents()[0], "Sign-in refused after too many incorrect PINs");
  EXPECT_EQ(Login("Mary", "5555").status, 200);  // other users are not affected

  // Exactly five minutes are enough; the user need not wait any longer than that.
  now += std::chrono::minutes(5);
  EXPECT_EQ(Login("Kamau", "5555").status, 200);
  // The count started again: four wrong PINs do not lock.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Login("Kamau", "0000").status, 401);
  EXPECT_EQ(Login("Kamau", "5555").status, 200);

  // Wrong admin PINs on a save count against the administrators too.
  const std::string cashier = TokenOf("Kamau", "5555");
  // A wrong admin PIN is answered with 403 like a missing one, and the sixth save gets 429
  // although its PIN is right. The administrator's own sign-in is then refused too, so saves and
  // sign-ins share one count.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Save({{"token", cashier}, {"adminPin", "9999"}}).status, 403);
  EXPECT_EQ(Save({{"token", cashier}, {"adminPin", "1234"}}).status, 429);
  EXPECT_EQ(Login("admin", "1234").status, 429);
  now += std::chrono::minutes(5);
  EXPECT_EQ(Save({{"token", cashier}, {"adminPin", "1234"}}).status, 200);
}

// Sign-ins, saves and audit entries in parallel: every entry within the cap is kept and the
// file stays whole.
TEST_F(StaffAccess, ParallelRequestsLoseNoAuditEntry) {
  TurnOn();
  const std::string owner = TokenOf("admin", "1234");
  // 48 requests in all: each thread signs in twice, saves twice and posts four audit entries. With
  // the two entries made before, that gives 50, well under the cap of 100, so a missing entry
  // cannot be mistaken for one dropped by the cap.
  constexpr int kThreads = 6, kEach = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while the threads run. The rest is captured by
    // reference, which holds because all threads are joined before these variables go out of
    // scope.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        if (i % 4 == 0) {
          Login("Mary", "5555");
        } else if (i % 4 == 1) {
          // The save names no users, so it must leave the stored team as it is; the count of 5 at
          // the end checks that.
          Save({{"token", owner}, {"auditNote", "save " + std::to_string(t)}});
        } else {
          ApiPost(ts_, "/api/orvane/rbac/audit", {{"event", "t" + std::to_string(t)}});
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Two owner entries (turning on, signing in) plus one per request above.
  const size_t expected = 2 + kThreads * kEach;
  // Read from the file and parsed, so a document left half-written by overlapping saves would fail
  // here as well.
  const OJson log = StoredDocument()["auditLog"];
  EXPECT_EQ(log.size(), std::min<size_t>(expected, 100));
  EXPECT_EQ(StoredDocument()["users"].size(), 5u);
}

}  // namespace
