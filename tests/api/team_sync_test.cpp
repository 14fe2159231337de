// Team sync on the local network over real HTTP: the ping a phone finds the ledger by, the export
// with and without a readable state, and the import of a device's batch, replayed against the
// real server: only actions answered with success count, closed paths are skipped, and with
// Staff Access on each action is allowed exactly as its caller would be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/api/team_sync_fixture.h"

using namespace tandaro::test;

namespace {

std::vector<std::string> MemberNumbers(const OJson& state) {
  std::vector<std::string> numbers;
  for (const OJson& member : state["members"]) numbers.push_back(member["memberNo"]);
  return numbers;
}

}  // namespace

TEST(TeamSync, PingNamesThisLedgerAndWhereAPhoneReachesIt) {
  TestServer ts;
  const TOrvaneManager& manager = ts.program().Manager();
  const std::string port = std::to_string(ts.server().Port());
  EXPECT_EQ(ApiGet(ts, "/api/orvane/sync/ping").raw,
            "{\"ok\":true,\"appSlug\":\"tandaro\",\"appName\":\"Tandaro — Chama, SACCO, Loans & "
            "Dividends\",\"version\":\"1.2.0\",\"machineId\":\"" +
                manager.MachineId() + "\",\"port\":" + port + ",\"lanPhoneURL\":\"http://" +
                manager.LanAddress() + ":" + port + "/\"}");
}

TEST(TeamSync, ExportCarriesTheStateOnlyWhenItCanBeRead) {
  TestServer ts;
  SyncClockGuard clock;
  tandaro::clock::SetNow(2026, 3, 5, 14, 7, 33);
  AddMember(ts, "A1", "Akinyi", 500);
  const std::vector<std::string> head = {"ok",      "appSlug",   "appName",
                                         "version", "machineId", "exportedAt"};
  const auto exported = [&] {
    const ApiAnswer a = ApiGet(ts, "/api/orvane/sync/export");
    EXPECT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(a.json["exportedAt"], "2026-03-05 14:07:33");
    EXPECT_EQ(a.json["machineId"], ts.program().Manager().MachineId());
    return a.json;
  };

  OJson full = exported();
  std::vector<std::string> keys = head;
  keys.push_back("state");
  EXPECT_EQ(Keys(full), keys);
  EXPECT_EQ(full["state"], ApiGet(ts, "/api/state").json);
  EXPECT_EQ(MemberNumbers(full["state"]), std::vector<std::string>{"A1"});

  // The own server cannot be reached (nothing listens on port 1) ...
  TOrvaneManager& manager = ts.program().Manager();
  manager.SetPort(1);
  EXPECT_EQ(Keys(exported()), head);
  manager.SetPort(ts.server().Port());
  // ... or answers its error envelope instead of the state (a table of the state is gone).
  ts.db().Prepare("DROP TABLE meeting_fines;").Execute();
  ASSERT_EQ(ApiGet(ts, "/api/state").status, 500);
  EXPECT_EQ(Keys(exported()), head);
}

TEST(TeamSync, AnImportCountsTheActionsAnsweredWithSuccessAndReportsTheRefusedOnes) {
  TestServer ts;
  const OJson actions = OJson::array({
      {{"path", "/api/member"}, {"body", MemberBody("A1", "Akinyi")}},  // applied, POST by default
      {{"method", " get "}, {"path", "/api/state"}},                    // refused: a read
      {{"method", "GET"}, {"path", "/api/orvane/sync/ping"}},           // refused: sync
      {{"path", "/api/orvane/rbac/audit"}, {"body", {{"event", "From a phone"}}}},  // refused
      {{"path", "/index.html"}},  // refused: not the API
      "POST /api/member",         // refused: not an object
      {{"path", "/api/member"}, {"body", {{"memberNo", ""}, {"fullName", "Nobody"}}}},  // 400
      {{"path", "/api/no-such-action"}},  // refused: no recording route
      {{"path", "/api/member"}, {"body", MemberBody("A2", "Baraka").dump()}},  // applied, text
  });
  const ApiAnswer a = ApiPost(ts, kSyncImport, {{"actions", actions}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json),
            (std::vector<std::string>{"ok", "appliedCount", "refusedCount", "refused", "state"}));
  EXPECT_EQ(a.json["appliedCount"], 2);
  EXPECT_EQ(a.json["refusedCount"], 6);
  EXPECT_EQ(a.json["refused"][0],
            OJson({{"method", "GET"}, {"path", "/api/state"},
                   {"reason", "Team sync may only record receipts, new members, loans, meeting "
                              "entries, merry-go-round turns and M-Pesa assignments."}}));
  EXPECT_EQ(a.json["refused"][4]["path"], "");
  EXPECT_EQ(a.json["refused"][5]["path"], "/api/no-such-action");
  const OJson state = ApiGet(ts, "/api/state").json;
  EXPECT_EQ(a.json["state"], state);
  EXPECT_EQ(MemberNumbers(state), (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(ApiGet(ts, "/api/orvane/rbac/config").json["auditLog"], OJson::array());

  for (const OJson& nothing : {OJson::object(), OJson{{"actions", "x"}}})
    EXPECT_EQ(ApiPost(ts, kSyncImport, nothing).json["appliedCount"], 0);
  EXPECT_EQ(Kpis(ts)["memberCount"], 2);
}

TEST(TeamSync, WithStaffAccessOnEachActionIsAllowedExactlyAsItsCallerWouldBe) {
  TestServer ts;
  const int64_t member = AddMember(ts, "CHM001", "Wanjiru", 1000);
  const StaffTokens staff = TurnOnStaffAccess(ts);
  const OJson takeOver = {{"groupName", "Taken Over"}};
  // What a cashier may do (a receipt) and may not (settings, deleting), the latter also with the
  // owner's token written into the action itself.
  const auto batch = [&](const std::string& ref) {
    OJson ownerBody = takeOver;
    ownerBody["_orvToken"] = staff.owner;
    return OJson::array({{{"path", "/api/receipt"}, {"body", ReceiptBody(member, ref)}},
                         {{"path", "/api/settings"}, {"body", takeOver}},
                         {{"path", "/api/settings?_orv_tok=" + staff.owner}, {"body", ownerBody}},
                         {{"method", "DELETE"}, {"path", "/api/orvane/customers?id=c1"}}});
  };

  const ApiAnswer anonymous = ApiPost(ts, kSyncImport, {{"actions", batch("R0")}});
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(anonymous.json["rbacRequired"], true);
  EXPECT_EQ(Kpis(ts)["receiptCount"], 0);

  // The cashier's session in the query, then in the body.
  const ApiAnswer byQuery = ApiPost(ts, std::string(kSyncImport) + "?_orv_tok=" + staff.cashier,
                                    {{"actions", batch("R1")}});
  EXPECT_EQ(byQuery.status, 200) << byQuery.raw;
  EXPECT_EQ(byQuery.json["appliedCount"], 1);
  const ApiAnswer byBody =
      ApiPost(ts, kSyncImport, {{"_orvToken", staff.cashier}, {"actions", batch("R2")}});
  EXPECT_EQ(byBody.json["appliedCount"], 1);
  OJson state = ApiGet(ts, "/api/state").json;
  EXPECT_EQ(state["kpis"]["receiptCount"], 2);
  EXPECT_NE(state["settings"]["groupName"], "Taken Over");

  EXPECT_EQ(byBody.json["refusedCount"], 3);

  // Not even the owner's own import reaches the settings: a sync only records.
  const ApiAnswer byOwner =
      ApiPost(ts, std::string(kSyncImport) + "?_orv_tok=" + staff.owner,
              {{"actions", OJson::array({{{"path", "/api/settings"}, {"body", takeOver}}})}});
  EXPECT_EQ(byOwner.json["appliedCount"], 0);
  EXPECT_EQ(byOwner.json["refusedCount"], 1);
  EXPECT_NE(ApiGet(ts, "/api/state").json["settings"]["groupName"], "Taken Over");
}
