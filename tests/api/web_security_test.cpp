// The local server against callers it must not serve: pages of other sites and names re-pointed
// at this computer (refused before anything changes), and signed-in staff held to their role,
// for changes (route by route) and for what the answers show them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/api/api_client.h"
#include "tests/api/staff_team.h"
#include "tests/support/gate_messages.h"
#include "tests/support/scoped_env.h"

using namespace tandaro::test;

namespace {

constexpr const char* kForeignPage = "Changes are accepted only from this program's own page.";
constexpr const char* kNotJson = "Changes must be sent as JSON (Content-Type: application/json).";
constexpr const char* kNotThisComputer =
    "This address does not name this computer. Open the ledger at this computer's own address.";

std::string Port(TestServer& ts) { return std::to_string(ts.server().Port()); }

TEST(WebSecurity, OtherSitesAndForeignNamesAreRefusedAndChangeNothing) {
  TestServer ts;
  const std::string port = Port(ts);
  const std::string member = OJson{{"memberNo", "X1"}, {"fullName", "Intruder"}}.dump();
  struct Case {
    const char* method;
    const char* path;
    std::string contentType;
    std::vector<std::string> headers;
    long status;
    const char* error;  // nullptr when the request is served
  };
  const std::string json = "application/json";
  const std::vector<Case> cases = {
      // A page of another site: a form or a no-cors fetch, or a fetch naming its origin.
      {"POST", "/api/member", "text/plain", {}, 415, kNotJson},
      {"POST", "/api/member", "application/x-www-form-urlencoded", {}, 415, kNotJson},
      {"POST", "/api/import-mpesa", "multipart/form-data; boundary=x", {}, 415, kNotJson},
      {"POST", "/api/orvane/backup/restore", "text/plain", {}, 415, kNotJson},
      {"POST", "/api/member", json, {"Origin: http://evil.example"}, 403, kForeignPage},
      {"POST", "/api/member", json, {"Origin: null"}, 403, kForeignPage},
      {"POST", "/api/member", json, {"Origin: http://127.0.0.1:1"}, 403, kForeignPage},
      {"POST", "/api/member", json, {"Origin: https://127.0.0.1:" + port}, 403, kForeignPage},
      {"POST", "/api/member", json, {"Referer: http://evil.example/x"}, 403, kForeignPage},
      {"DELETE", "/api/orvane/customers?id=c1", json, {"Origin: http://evil.example"}, 403,
       kForeignPage},
      // A name re-pointed at this computer.
      {"GET", "/api/state", "", {"Host: attacker.example:" + port}, 421, kNotThisComputer},
      {"GET", "/api/state", "", {"Host: attacker.example"}, 421, kNotThisComputer},
      {"GET", "/", "", {"Host: attacker.example:" + port}, 421, kNotThisComputer},
      {"GET", "/api/state", "", {"Host: 127.0.0.1:1"}, 421, kNotThisComputer},
      {"POST", "/api/member", json, {"Host: attacker.example:" + port}, 421, kNotThisComputer},
      // This program's own page, under each of this computer's names.
      {"POST", "/api/member", json, {"Origin: http://127.0.0.1:" + port}, 200, nullptr},
      {"POST", "/api/member", "application/json; charset=utf-8",
       {"Host: localhost:" + port, "Referer: http://localhost:" + port + "/#members"}, 200,
       nullptr},
      {"GET", "/api/state", "", {"Host: [::1]:" + port}, 200, nullptr},
      {"GET", "/api/state", "", {"Host: LOCALHOST."}, 200, nullptr},
      {"GET", "/api/state", "", {"Origin: http://evil.example"}, 200, nullptr},
  };
  int served = 0;
  for (const Case& c : cases) {
    const std::string label = std::string(c.method) + " " + c.path + " " + c.contentType + " " +
                              (c.headers.empty() ? "" : c.headers[0]);
    const std::string body = std::string(c.method) == "GET" ? "" : member;
    const ApiAnswer a =
        ToApiAnswer(HttpRequest(c.method, ts.Url(c.path), body, c.contentType, c.headers));
    EXPECT_EQ(a.status, c.status) << label << " " << a.raw;
    if (c.error) {
      EXPECT_EQ(a.raw, OJson({{"ok", false}, {"error", c.error}}).dump()) << label;
    } else if (std::string(c.method) == "POST") {
      ++served;
    }
  }
  // Only the two requests of this program's own page saved the member (the second edited it).
  EXPECT_EQ(served, 2);
  EXPECT_EQ(ApiGet(ts, "/api/list/members").json["total"], 1);
}

// The built-in roles' action flags, as the role cards state them.
struct Role {
  const char* user;
  const char* pin;
  bool create, edit, remove, exportData, totals, settings, expenses;
};
const std::vector<Role>& Roles() {
  static const std::vector<Role> roles = {
      {"admin", "1234", true, true, true, true, true, true, true},
      {"Mary", "5555", true, true, false, true, true, false, true},       // manager
      {"Kamau", "5555", true, false, false, false, false, false, false},  // cashier
      {"Achieng", "5555", false, false, false, true, true, false, true},  // accountant
      {"Otieno", "5555", false, false, false, false, false, false, false},  // viewer
  };
  return roles;
}

// What a route needs of a signed-in user.
enum class Need { kNothing, kRecord, kMoneyOut, kEdit, kDelete, kExport, kTotals, kSettings };

// The refusal a role gets for a route, or "" when it passes.
std::string RefusalFor(const Role& role, Need need) {
  switch (need) {
    case Need::kNothing: return "";
    case Need::kRecord: return role.create || role.edit ? "" : kReadOnly;
    case Need::kMoneyOut: return role.expenses ? "" : kRestricted;
    case Need::kEdit: return role.edit ? "" : kRestricted;
    case Need::kDelete: return role.remove ? "" : kRestricted;
    case Need::kExport: return role.exportData || role.settings ? "" : kNoExport;
    case Need::kTotals: return role.totals ? "" : kRestricted;
    case Need::kSettings: return role.settings ? "" : kRestricted;
  }
  return kRestricted;
}

class RoleRules : public ::testing::Test {
 protected:
  void SetUp() override {
    member_ = AddMember(ts_, "CHM001", "Wanjiru", 1000, 0, "0712345678");
    ASSERT_EQ(ApiPost(ts_, "/api/orvane/rbac/save", {{"enabled", true}, {"users", Team()}}).status,
              200);
    for (const Role& role : Roles()) {
      const ApiAnswer a =
          ApiPost(ts_, "/api/orvane/rbac/login", {{"username", role.user}, {"pin", role.pin}});
      ASSERT_EQ(a.status, 200) << a.raw;
      tokens_[role.user] = a.json.value("token", "");
    }
  }
  // A request as the page sends it for the signed-in user: the session in its header.
  ApiAnswer As(const std::string& user, const std::string& method, const std::string& path,
               const std::string& body) {
    return ToApiAnswer(HttpRequest(method, ts_.Url(path), body, "application/json",
                                   {"X-Tandaro-Session: " + tokens_[user]}));
  }

  // Routes an owner passes on reach no outside service.
  ScopedEnv vault_{"ORVANE_VAULT_BASE", "http://127.0.0.1:9"};
  ScopedEnv mspace_{"ORVANE_MSPACE_URL", "http://127.0.0.1:9/send"};
  ScopedEnv maker_{"ORVANE_API_BASE", "http://127.0.0.1:9"};
  ScopedEnv paystack_{"ORVANE_PAYSTACK_BASE", "http://127.0.0.1:9"};
  ScopedEnv paypal_{"ORVANE_PAYPAL_BASE", "http://127.0.0.1:9"};
  ScopedEnv paypalSandbox_{"ORVANE_PAYPAL_SANDBOX_BASE", "http://127.0.0.1:9"};
  TestServer ts_;
  int64_t member_ = 0;
  std::map<std::string, std::string> tokens_;
};

// Every route a role may or may not use, from this computer with a session. Requests go with
// bodies the handlers refuse (or harmless ones), so only the gate's answer is compared.
TEST_F(RoleRules, EveryRouteAgainstEveryRole) {
  struct Route {
    const char* method;
    const char* path;
    Need need;
  };
  const std::vector<Route> routes = {
      {"GET", "/api/state", Need::kNothing},
      {"POST", "/api/preset", Need::kSettings},
      {"POST", "/api/settings", Need::kSettings},
      {"POST", "/api/member", Need::kRecord},
      {"POST", "/api/member-adjust", Need::kEdit},
      {"POST", "/api/member-leave", Need::kEdit},
      {"POST", "/api/loan", Need::kRecord},
      {"GET", "/api/loan-view", Need::kNothing},
      {"POST", "/api/receipt", Need::kRecord},
      {"GET", "/api/receipt-view", Need::kNothing},
      {"POST", "/api/import-mpesa", Need::kRecord},
      {"POST", "/api/statement-preview", Need::kRecord},
      {"POST", "/api/statement-import", Need::kRecord},
      {"GET", "/api/statement-imports", Need::kNothing},
      {"GET", "/api/statement-import-report", Need::kNothing},
      {"POST", "/api/assign-unmatched", Need::kRecord},
      {"POST", "/api/unmatched-dismiss", Need::kEdit},
      {"POST", "/api/template", Need::kRecord},
      {"POST", "/api/merry-round", Need::kRecord},
      {"POST", "/api/meeting-fine", Need::kRecord},
      {"POST", "/api/meeting-pay", Need::kRecord},
      {"POST", "/api/receipt-reverse", Need::kEdit},
      {"POST", "/api/loan-cancel", Need::kEdit},
      {"POST", "/api/meeting-reverse", Need::kEdit},
      {"POST", "/api/merry-cancel", Need::kEdit},
      {"GET", "/api/report-preview", Need::kTotals},
      {"POST", "/api/export-reports", Need::kExport},
      {"GET", "/api/list/receipts", Need::kNothing},
      {"GET", "/api/list/loans", Need::kNothing},
      {"GET", "/api/list/meeting-entries", Need::kNothing},
      {"GET", "/api/list/merry-rounds", Need::kNothing},
      {"GET", "/api/list/members", Need::kNothing},
      {"GET", "/api/list/unmatched", Need::kNothing},
      {"GET", "/api/list/member-adjustments", Need::kNothing},
      {"GET", "/api/accounts", Need::kNothing},
      {"GET", "/api/list/money-entries", Need::kNothing},
      {"POST", "/api/account", Need::kSettings},
      {"POST", "/api/account-map", Need::kSettings},
      {"POST", "/api/money-category", Need::kSettings},
      {"POST", "/api/expense", Need::kMoneyOut},
      {"POST", "/api/income", Need::kRecord},
      {"POST", "/api/transfer", Need::kMoneyOut},
      {"POST", "/api/money-reverse", Need::kEdit},
      {"POST", "/api/reconcile", Need::kTotals},
      // The group's money reports.
      {"GET", "/api/list/cash-book", Need::kTotals},
      {"GET", "/api/income-expenditure", Need::kTotals},
      {"GET", "/api/money-report", Need::kTotals},
      // Contribution schedules and what members owe.
      {"GET", "/api/schedules", Need::kNothing},
      {"POST", "/api/schedule", Need::kSettings},
      {"POST", "/api/schedule-excusal", Need::kRecord},
      {"GET", "/api/list/arrears", Need::kNothing},
      {"GET", "/api/member-dues", Need::kNothing},
      {"GET", "/api/loan-instalments", Need::kNothing},
      {"GET", "/api/list/overdue-loans", Need::kNothing},
      {"GET", "/api/orvane/info", Need::kNothing},
      {"GET", "/api/orvane/hardware/scan", Need::kNothing},
      {"GET", "/api/orvane/sync/export", Need::kExport},
      {"GET", "/api/orvane/backup/status", Need::kNothing},
      {"GET", "/api/orvane/backup/download", Need::kExport},
      {"GET", "/api/orvane/business-profile", Need::kNothing},
      {"GET", "/api/orvane/customers", Need::kNothing},
      {"DELETE", "/api/orvane/customers", Need::kDelete},
      {"POST", "/api/orvane/open-url", Need::kNothing},
      {"POST", "/api/orvane/integrations", Need::kSettings},
      {"POST", "/api/orvane/hardware/print", Need::kRecord},
      {"POST", "/api/orvane/sms/send", Need::kRecord},
      {"POST", "/api/orvane/sync/import", Need::kRecord},
      {"POST", "/api/orvane/sync/cloud-now", Need::kSettings},
      {"POST", "/api/orvane/notify", Need::kNothing},
      {"POST", "/api/orvane/backup/config", Need::kSettings},
      {"POST", "/api/orvane/backup/run-now", Need::kSettings},
      {"POST", "/api/orvane/backup/restore", Need::kSettings},
      {"POST", "/api/orvane/backup/cloud/status", Need::kNothing},
      {"POST", "/api/orvane/backup/cloud/restore", Need::kSettings},
      {"POST", "/api/orvane/backup/cloud/delete", Need::kSettings},
      {"POST", "/api/orvane/business-profile", Need::kSettings},
      {"POST", "/api/orvane/customers", Need::kRecord},
      {"GET", "/api/orvane/sync/ping", Need::kNothing},
      {"GET", "/api/orvane/customer-paystack/verify", Need::kNothing},
      {"GET", "/api/orvane/customer-paypal/verify", Need::kNothing},
      {"POST", "/api/orvane/customer-paystack/charge", Need::kRecord},
      {"POST", "/api/orvane/customer-paypal/create", Need::kRecord},
      {"POST", "/api/orvane/support-ticket", Need::kRecord},
      {"POST", "/api/orvane/provider-request", Need::kRecord},
      {"POST", "/api/orvane/error-report", Need::kNothing},
      {"POST", "/api/orvane/check-update", Need::kNothing},
      {"POST", "/api/orvane/messaging/send", Need::kRecord},
      {"POST", "/api/orvane/hardware/cash-drawer", Need::kRecord},
      {"GET", "/api/no-such-route", Need::kSettings},
  };
  for (const Role& role : Roles()) {
    for (const Route& route : routes) {
      const std::string body = std::string(route.method) == "GET" ? "" : "{\"id\":-1}";
      const ApiAnswer a = As(role.user, route.method, route.path, body);
      const std::string refusal = RefusalFor(role, route.need);
      const std::string label = std::string(role.user) + " " + route.method + " " + route.path;
      if (refusal.empty()) {
        EXPECT_FALSE(a.json.value("rbacDenied", false)) << label << " " << a.raw;
      } else {
        EXPECT_EQ(a.status, 403) << label << " " << a.raw;
        EXPECT_EQ(a.raw, OJson({{"ok", false}, {"rbacDenied", true}, {"error", refusal}}).dump())
            << label;
      }
    }
  }
}

// What a body turns into a change of another kind needs that kind's right: a member's details
// are changed only with the edit right (a new member needs only the right to record), and a
// customer deleted by a POST needs the delete right as a DELETE does.
TEST_F(RoleRules, ChangesChosenByTheBodyNeedTheirOwnRight) {
  ASSERT_EQ(As("admin", "POST", "/api/orvane/customers", OJson{{"name", "Duka"}}.dump()).status,
            200);
  const OJson removal = {{"action", "delete"}, {"id", "any"}};
  for (const char* user : {"Kamau", "Mary"}) {
    const ApiAnswer a = As(user, "POST", "/api/orvane/customers", removal.dump());
    EXPECT_EQ(a.status, 403) << user;
    EXPECT_EQ(a.json["error"], kRestricted) << user;
  }

  const OJson edit = {{"memberNo", "chm001"}, {"fullName", "Wanjiru"}, {"phoneNo", "0799999999"}};
  const ApiAnswer cashier = As("Kamau", "POST", "/api/member", edit.dump());
  EXPECT_EQ(cashier.status, 403);
  EXPECT_EQ(cashier.json["error"], kRestricted);
  EXPECT_EQ(ApiGet(ts_, "/api/list/members").json["rows"][0]["phoneNo"], "254712345678");
  EXPECT_EQ(As("Kamau", "POST", "/api/member",
               OJson{{"memberNo", "CHM002"}, {"fullName", "Njeri"}}.dump())
                .status,
            200);
  EXPECT_EQ(As("Mary", "POST", "/api/member", edit.dump()).status, 200);
  EXPECT_EQ(ApiGet(ts_, "/api/list/members?q=Wanjiru").json["rows"][0]["phoneNo"],
            "254799999999");
}

// The session header is the page's way and decides who is asking: a token also written in the
// address or the body (older callers' ways, still read when there is no header) does not
// outrank it, and a header with a token that names no session signs nobody in.
TEST_F(RoleRules, TheSessionHeaderDecidesWhoIsAsking) {
  const OJson before = ApiGet(ts_, "/api/state").json["settings"];
  const OJson settings = {{"groupName", "Umoja"}, {"_orvToken", tokens_["admin"]}};
  const auto post = [&](const std::string& query, const std::vector<std::string>& headers) {
    return ToApiAnswer(HttpRequest("POST", ts_.Url("/api/settings" + query), settings.dump(),
                                   "application/json", headers));
  };
  const ApiAnswer cashier = post("?_orv_tok=" + tokens_["admin"],
                                 {"X-Tandaro-Session: " + tokens_["Kamau"]});
  EXPECT_EQ(cashier.status, 403);
  EXPECT_EQ(cashier.json["error"], kRestricted);
  const ApiAnswer stranger = post("", {"X-Tandaro-Session: not-a-session"});
  EXPECT_EQ(stranger.status, 401) << stranger.raw;
  EXPECT_EQ(ApiGet(ts_, "/api/state").json["settings"], before) << "nothing was saved";
  EXPECT_EQ(post("?_orv_tok=" + tokens_["admin"], {}).status, 200);
  EXPECT_EQ(post("", {"X-Tandaro-Session: " + tokens_["admin"]}).status, 200);

  const OJson config = ToApiAnswer(HttpRequest("GET", ts_.Url("/api/orvane/rbac/config"), "",
                                               "", {"X-Tandaro-Session: " + tokens_["Kamau"]}))
                           .json;
  EXPECT_EQ(config["currentUser"]["username"], "Kamau");
}

// What each role reads: the group's totals only with the totals right, members' national IDs,
// phones and next of kin only with the members screen, the texts sent and the tickets only with
// the messaging (settings) right. This computer without a session reads everything.
TEST_F(RoleRules, AnswersShowEachRoleOnlyWhatItMaySee) {
  std::ofstream(ts_.appDir().File("data/orvane_sms_log.json"))
      << R"([{"to":"254712345678","message":"Dues","status":"sent"}])";
  std::ofstream(ts_.appDir().File("data/orvane_tickets.json"))
      << R"([{"subject":"Help","message":"Wanjiru 0712345678"}])";
  struct Case {
    const char* user;  // "" for this computer without a session
    bool totals, details, messaging;
  };
  const std::vector<Case> cases = {
      {"", true, true, true},          {"admin", true, true, true},
      {"Mary", true, true, false},     {"Kamau", false, true, false},
      {"Achieng", true, true, false},  {"Otieno", false, false, false},
  };
  for (const Case& c : cases) {
    const auto get = [&](const std::string& path) {
      return *c.user ? As(c.user, "GET", path, "") : ApiGet(ts_, path);
    };
    const OJson state = get("/api/state").json;
    const OJson listed = get("/api/list/members").json["rows"][0];
    const OJson info = get("/api/orvane/info").json;
    const std::string label = *c.user ? c.user : "this computer";
    EXPECT_EQ(state["kpis"].contains("totalSharesKES"), c.totals) << label;
    EXPECT_EQ(state["kpis"].contains("dividendPoolGrossKES"), c.totals) << label;
    EXPECT_EQ(state["kpis"]["memberCount"], 1) << label;
    for (const OJson& row : {state["members"][0], listed}) {
      EXPECT_EQ(row["fullName"], "Wanjiru") << label;
      EXPECT_EQ(row["memberNo"], "CHM001") << label;
      EXPECT_EQ(row.contains("phoneNo"), c.details) << label;
      EXPECT_EQ(row.contains("nationalId"), c.details) << label;
      EXPECT_EQ(row.contains("nextOfKin"), c.details) << label;
      EXPECT_EQ(row.contains("shareWeightPct"), c.totals) << label;
    }
    EXPECT_EQ(info["smsLogs"].size(), c.messaging ? 1u : 0u) << label;
    EXPECT_EQ(info["tickets"].size(), c.messaging ? 1u : 0u) << label;
  }
}

}  // namespace
