// Team cloud sync against a stand-in for the maker's service on 127.0.0.1: the push a sync makes
// (members in order, the queue consumed once), the queued actions replayed in order and
// anonymously, the code and sealed password stored only after a successful push, the cloud's
// own refusals passed through and our answers when it cannot be used; and the automatic round.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/api/team_sync_fixture.h"
#include "tests/fakes/fake_service.h"
#include "tests/support/gate_messages.h"
#include "tests/support/scoped_env.h"

using namespace tandaro::test;

namespace {

// Used both to set the fake's answer and to pick the pushes out of its requests, so the two cannot
// drift apart.
constexpr const char* kPush = "/api/suite/tandaro/cloud-sync/push";
// Compared as the whole raw answer. It covers a code or password that is missing as well as one
// that is too short after trimming.
constexpr const char* kTooShort =
    "{\"ok\":false,\"error\":\"Enter your Team Sync Code and Team Sync Password (at least 4 "
    "characters each) first.\"}";
// The reason given for a single queued action, not a whole answer: the sync itself still succeeds.
constexpr const char* kNotReplayable =
    "Team sync may only record receipts, new members, loans, meeting entries, merry-go-round "
    "turns and M-Pesa assignments.";
constexpr const char* kNotCompleted =
    "{\"ok\":false,\"error\":\"Could not complete Cloud Sync right now. Please try again.\"}";

// The value with its objects' members in any order (the ledger hands actions back as it read
// them, not as they were written).
nlohmann::json Unordered(const OJson& value) { return nlohmann::json::parse(value.dump()); }

// A server whose maker service is `base` (the fake's unless given), with its own key folder.
struct CloudWorld {
  // An empty base selects the fake's address. Members are built in the order they are declared,
  // not in the order of this list, so cloud must stay above maker for BaseUrl() to be called on a
  // finished object.
  explicit CloudWorld(const std::string& base = "")
      : maker("ORVANE_API_BASE", base.empty() ? cloud.BaseUrl() : base) {}

  TempDir config;
  FakeService cloud;
  ScopedEnv xdg{"XDG_CONFIG_HOME", config.path()};
  ScopedEnv maker;
  // Declared last so that both environment variables are set before the server starts, and so that
  // it is torn down before them, the fake service and the key folder.
  TestServer ts;

  // The query goes straight onto the path, so it must bring its own question mark, as the session
  // token does in the Staff Access test.
  ApiAnswer SyncNow(const OJson& body, const std::string& query = "") {
    return ApiPost(ts, "/api/orvane/sync/cloud-now" + query, body);
  }
  // The delay keeps a push waiting for its answer, which lets a test act while a round is still
  // under way.
  void AnswerPush(int status, const OJson& answer,
                  std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    cloud.Answer("POST", kPush, {status, {}, answer.dump(), delay});
  }
  // The pushes received so far, their bodies parsed.
  std::vector<OJson> Pushes() const {
    // Requests to other targets are left out, so counts and positions refer to pushes alone. A
    // push whose body is not JSON makes parse() throw.
    std::vector<OJson> pushes;
    for (const FakeRequest& request : cloud.Requests())
      if (request.target == kPush) pushes.push_back(OJson::parse(request.body));
    return pushes;
  }
  OJson Integrations() { return ApiGet(ts, "/api/orvane/info").json["integrations"]; }
  // The text is returned as it stands on disk, so a search finds a plain password wherever it
  // might have been written.
  std::string SettingsFile() const {
    return ReadWholeFile(ts.appDir().File("data/orvane_integrations.json"));
  }
  // One maker-service round, after the start-up round if that one is running.
  void RunRound() {
    TOrvaneManager& manager = ts.program().Manager();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // CloudSyncTick returns false when another round is running, so it is tried again every 20 ms
    // until one call runs a round itself. The deadline ends the retries after ten seconds.
    while (!manager.CloudSyncTick() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
};

}  // namespace

TEST(CloudSync, QueuedActionsAreReplayedInOrderAndTheRefreshedStateIsPushed) {
  CloudWorld w;
  SyncClockGuard clock;
  tandaro::clock::SetNow(2026, 3, 5, 14, 7, 33);
  // The receipt is for the member the first action adds (id 1): it lands only after it.
  const OJson queued = OJson::array({
      {{"path", "/api/member"}, {"body", MemberBody("Q1", "Wanjiku")}},
      {{"path", "/api/receipt"}, {"body", ReceiptBody(1, "Q-R1")}},
      {{"path", "/api/orvane/sync/cloud-now"}},                                    // skipped
      {{"path", "/api/member"}, {"body", {{"memberNo", ""}, {"fullName", "X"}}}},  // 400
  });
  w.AnswerPush(200, {{"ok", true}, {"queued_actions", queued}, {"room", "ignored"}});
  // Both values are trimmed, but only the code is upper-cased; the password must keep its letters
  // as typed.
  const ApiAnswer a =
      w.SyncNow({{"syncRoomCode", " team-room "}, {"syncPasskey", " s3cret-pass "}});
  EXPECT_EQ(a.status, 200);
  // Of the four actions, the member and the receipt count as applied and the cloud-now call as
  // refused. The member without a number fails with 400 and appears in neither count, nor is it
  // handed back to the room.
  EXPECT_EQ(a.raw,
            "{\"ok\":true,\"roomCode\":\"TEAM-ROOM\",\"appliedMobileActions\":2,\"syncedAt\":"
            "\"14:07:33\",\"message\":\"Cloud Sync completed (2 mobile action(s) merged, 1 "
            "refused and kept in the team's queue).\",\"refusedMobileActions\":1,\"refused\":[{"
            "\"method\":\"POST\",\"path\":\"/api/orvane/sync/cloud-now\",\"reason\":\"" +
                std::string(kNotReplayable) + "\"}]}");

  const std::vector<FakeRequest> requests = w.cloud.Requests();
  // The first push fetches the queue and the second sends the state as it is after the replay.
  ASSERT_EQ(requests.size(), 2u);
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].target, kPush);
    EXPECT_EQ(requests[i].Header("Content-Type"), "application/json");
    const OJson push = OJson::parse(requests[i].body);
    std::vector<std::string> keys = {"room_code", "passkey", "machine_id", "consume_queue",
                                     "state"};
    if (i == 1) keys.push_back("requeue_actions");  // the refused action goes back to the room
    EXPECT_EQ(Keys(push), keys);
    EXPECT_EQ(push["room_code"], "TEAM-ROOM");
    EXPECT_EQ(push["passkey"], "s3cret-pass");
    EXPECT_EQ(push["machine_id"], w.ts.program().Manager().MachineId());
    // Only the first push may consume the queue. The second still sends the member, with false.
    EXPECT_EQ(push["consume_queue"], i == 0);
    // The counts tell the two states apart: nothing recorded before the replay, one member and one
    // receipt after it.
    EXPECT_EQ(push["state"]["kpis"]["memberCount"], i == 0 ? 0 : 1);
    EXPECT_EQ(push["state"]["kpis"]["receiptCount"], i == 0 ? 0 : 1);
  }
  // The action goes back as it was queued, with its path alone; the POST shown in the answer is
  // not added to it.
  EXPECT_EQ(Unordered(OJson::parse(requests[1].body)["requeue_actions"]),
            Unordered(OJson::array({queued[2]})));

  const OJson stored = w.Integrations();
  EXPECT_EQ(stored["syncRoomCode"], "TEAM-ROOM");
  // Reading the settings tells only that a password is stored, not what it is.
  EXPECT_EQ(stored["syncPasskeyConfigured"], true);
  EXPECT_EQ(stored["lastCloudSyncAt"], "2026-03-05 14:07:33");
  EXPECT_EQ(stored.dump().find("s3cret"), std::string::npos);
  // A part of the password is enough to search for, since it would be found inside the full plain
  // text too.
  EXPECT_EQ(w.SettingsFile().find("s3cret"), std::string::npos);

  // The stored code and password serve the next sync; with nothing queued it pushes once.
  w.AnswerPush(200, {{"ok", true}, {"queued_actions", OJson::array()}});
  const ApiAnswer again = w.SyncNow(OJson::object());
  EXPECT_EQ(again.json["message"], "Cloud Sync completed (0 mobile action(s) merged).");
  const std::vector<OJson> pushes = w.Pushes();
  // Two pushes from the first sync and one from this sync, as nothing was replayed and so there
  // was no new state to send.
  ASSERT_EQ(pushes.size(), 3u);
  EXPECT_EQ(pushes[2]["room_code"], "TEAM-ROOM");
  EXPECT_EQ(pushes[2]["passkey"], "s3cret-pass");
  EXPECT_EQ(pushes[2]["consume_queue"], true);
}

TEST(CloudSync, RefusalsAndFailuresLeaveTheStoredSyncAsItWas) {
  CloudWorld w;
  SyncClockGuard clock;
  EXPECT_EQ(w.SyncNow(OJson::object()).raw, kTooShort);  // nothing stored yet
  tandaro::clock::SetNow(2026, 3, 5, 9, 0, 0);
  w.AnswerPush(200, {{"ok", true}});
  // Gives the cases below a stored code, password and time that they must leave alone.
  ASSERT_EQ(w.SyncNow({{"syncRoomCode", "room1"}, {"syncPasskey", "pass1"}}).status, 200);
  // A day later, so a case that stamped the sync by mistake would show 2026-03-06 instead of the
  // stored date.
  tandaro::clock::SetNow(2026, 3, 6, 9, 0, 0);

  const OJson fresh = {{"syncRoomCode", "newroom"}, {"syncPasskey", "newpass"}};
  // The extra member "code" shows that the cloud's refusal is passed on whole, with its status,
  // and not rebuilt from the error text.
  const OJson wrongPassword = {{"ok", false}, {"error", "Wrong team password."}, {"code", 7}};
  const OJson addMember = {{"path", "/api/member"}, {"body", MemberBody("X1", "Queued")}};
  struct Case {
    OJson body;
    FakeAnswer cloud;
    long status;
    std::string answer;
    size_t pushes;  // made by this case
  };
  // Codes and passwords under four characters after trimming, such as " abc ", stop before any
  // push. An object without "ok" true is passed on, with 422 when the cloud had answered 200. A
  // list, a page that is not JSON and an empty 503 give our own text with 502.
  const std::vector<Case> cases = {
      {{{"syncRoomCode", "abc"}, {"syncPasskey", "newpass"}}, {}, 422, kTooShort, 0},
      {{{"syncRoomCode", "newroom"}, {"syncPasskey", " abc "}}, {}, 422, kTooShort, 0},
      {fresh, {403, {}, wrongPassword.dump()}, 403, wrongPassword.dump(), 1},
      {fresh, {200, {}, "{\"ok\":false}"}, 422, "{\"ok\":false}", 1},
      // Without "ok" true the queue is not touched.
      {fresh,
       {200, {}, OJson{{"queued_actions", OJson::array({addMember})}}.dump()},
       422,
       OJson{{"queued_actions", OJson::array({addMember})}}.dump(),
       1},
      {fresh, {200, {}, "[1,2]"}, 502, kNotCompleted, 1},
      {fresh, {200, {}, "<html>maintenance</html>"}, 502, kNotCompleted, 1},
      {fresh, {503, {}, ""}, 502, kNotCompleted, 1},
  };
  for (const Case& c : cases) {
    w.cloud.Answer("POST", kPush, c.cloud);
    // Counted per case, because the fake keeps the pushes of the earlier ones.
    const size_t before = w.Pushes().size();
    const ApiAnswer a = w.SyncNow(c.body);
    EXPECT_EQ(a.status, c.status) << c.body.dump() << " " << c.cloud.body;
    EXPECT_EQ(a.raw, c.answer) << c.cloud.body;
    EXPECT_EQ(w.Pushes().size(), before + c.pushes) << c.cloud.body;
    const OJson stored = w.Integrations();
    EXPECT_EQ(stored["syncRoomCode"], "ROOM1");
    EXPECT_EQ(stored["lastCloudSyncAt"], "2026-03-05 09:00:00");
  }
  // The member queued in the answer without "ok" was not added.
  EXPECT_EQ(Kpis(w.ts)["memberCount"], 0);
  // The new password was really sent, so the cases failed at the cloud and not before it; it is
  // still not stored.
  EXPECT_EQ(w.Pushes().back()["passkey"], "newpass");
  EXPECT_EQ(w.SettingsFile().find("newpass"), std::string::npos);
  EXPECT_EQ(w.SettingsFile().find("pass1"), std::string::npos);

  // Our own state cannot be read: nothing is pushed.
  w.ts.db().Prepare("DROP TABLE meeting_fines;").Execute();
  const size_t before = w.Pushes().size();
  // The empty body falls back on the stored room1 and pass1, so the sync passes the length check
  // and fails only at reading the state.
  const ApiAnswer broken = w.SyncNow(OJson::object());
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.raw,
            "{\"ok\":false,\"error\":\"Could not read local application state for cloud sync.\"}");
  EXPECT_EQ(w.Pushes().size(), before);
}

TEST(CloudSync, AnUnreachableServiceIsReported) {
  // Port 1 on this machine takes the place of the fake, so the connection itself fails and there
  // is no answer to pass on.
  CloudWorld w("http://127.0.0.1:1");
  const ApiAnswer a = w.SyncNow({{"syncRoomCode", "room1"}, {"syncPasskey", "pass1"}});
  EXPECT_EQ(a.status, 502);
  EXPECT_EQ(a.raw,
            "{\"ok\":false,\"error\":\"Could not connect to Orvane Cloud Sync. Please check your "
            "internet connection.\"}");
  // A code is stored only after a push has succeeded, so a first sync that fails leaves both
  // values empty.
  EXPECT_EQ(w.Integrations()["syncRoomCode"], "");
  EXPECT_EQ(w.Integrations()["lastCloudSyncAt"], "");
}

TEST(CloudSync, QueuedActionsCarryNoSessionUnderStaffAccess) {
  CloudWorld w;
  // Added before Staff Access is switched on, as this call carries no session.
  const int64_t member = AddMember(w.ts, "CHM001", "Wanjiru", 1000);
  const StaffTokens staff = TurnOnStaffAccess(w.ts);
  OJson ownerReceipt = ReceiptBody(member, "Q-R2");
  // The owner's token is placed in the body here and in the path of the next receipt. Both must be
  // ignored, or a queued action could act as the owner.
  ownerReceipt["_orvToken"] = staff.owner;
  const OJson queued = OJson::array({
      {{"path", "/api/member"}, {"body", MemberBody("Q2", "Anonymous")}},
      {{"path", "/api/receipt"}, {"body", ownerReceipt}},
      {{"path", "/api/receipt?_orv_tok=" + staff.owner}, {"body", ReceiptBody(member, "Q-R3")}},
      {{"method", "GET"}, {"path", "/api/state"}},
  });
  w.AnswerPush(200, {{"ok", true}, {"queued_actions", queued}});
  const OJson credentials = {{"syncRoomCode", "room1"}, {"syncPasskey", "pass1"}};

  EXPECT_EQ(w.SyncNow(credentials).status, 401);  // the sync itself needs a session
  // The refusal comes before the cloud is contacted, so no queue is consumed for a caller who is
  // not signed in.
  EXPECT_TRUE(w.Pushes().empty());
  // The owner's session allows the sync itself but is not lent to the actions it replays.
  const ApiAnswer a = w.SyncNow(credentials, "?_orv_tok=" + staff.owner);
  EXPECT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["appliedMobileActions"], 0);
  EXPECT_EQ(a.json["refusedMobileActions"], 4);
  // The member action is on a route the queue may use, so it fails for want of a session. The GET
  // is refused for its route, whoever asks.
  EXPECT_EQ(a.json["refused"][0]["reason"], kSignIn);
  EXPECT_EQ(a.json["refused"][3]["reason"], kNotReplayable);
  EXPECT_EQ(Unordered(w.Pushes().back()["requeue_actions"]), Unordered(queued));
  const OJson kpis = Kpis(w.ts);
  // The one member is Wanjiru, added before the sync.
  EXPECT_EQ(kpis["memberCount"], 1);
  EXPECT_EQ(kpis["receiptCount"], 0);
}

// Whatever Staff Access says, the team's queue reaches only the ledger's recording routes: each
// framework route, settings, corrections and deletions are refused, reported and handed back to
// the room, and change nothing.
TEST(CloudSync, QueuedActionsReachOnlyTheLedgersRecordingRoutes) {
  CloudWorld w;
  const int64_t member = AddMember(w.ts, "CHM001", "Wanjiru", 1000);
  ASSERT_EQ(ApiPost(w.ts, "/api/orvane/customers", {{"name", "Duka"}}).status, 200);
  // The real id is needed, so that the queued DELETE aims at a customer that exists.
  const std::string customer =
      ApiGet(w.ts, "/api/orvane/customers").json["customers"][0].value("id", "");
  const OJson receipt = {{"memberId", member}, {"sharesKES", 100}, {"paymentMode", "Cash"}};
  ASSERT_EQ(ApiPost(w.ts, "/api/receipt", receipt).status, 200);
  const std::string before = ApiGet(w.ts, "/api/state").raw;
  const std::string integrations = w.SettingsFile();
  const OJson refused = OJson::array({
      {{"path", "/api/orvane/integrations"}, {"body", {{"paystackSecretKey", "sk_evil"}}}},
      {{"path", "/api/settings"}, {"body", {{"groupName", "Taken Over"}}}},
      {{"path", "/api/preset"}, {"body", {{"groupType", "sacco"}}}},
      {{"method", "DELETE"}, {"path", "/api/orvane/customers?id=" + customer}},
      {{"path", "/api/orvane/backup/config"}, {"body", {{"keepCount", 3}}}},
      {{"path", "/api/orvane/backup/run-now"}, {"body", {{"passphrase", "evil-pass"}}}},
      {{"path", "/api/orvane/business-profile"}, {"body", {{"businessName", "Evil"}}}},
      {{"path", "/api/orvane/customers"}, {"body", {{"name", "Evil"}}}},
      {{"path", "/api/orvane/rbac/save"}, {"body", {{"enabled", false}}}},
      {{"path", "/api/orvane/restart-update"}},
      {{"path", "/api/orvane/sms/send"}, {"body", {{"to", "0712345678"}, {"message", "x"}}}},
      {{"path", "/api/orvane/customer-paystack/charge"}, {"body", {{"amount", 1}}}},
      {{"path", "/api/orvane/hardware/cash-drawer"}},
      {{"path", "/api/orvane/sync/import"}, {"body", {{"actions", OJson::array()}}}},
      {{"path", "/api/receipt-reverse"}, {"body", {{"receiptNo", "x"}, {"reason", "r"}}}},
      {{"path", "/api/loan-cancel"}, {"body", {{"loanNo", "x"}, {"reason", "r"}}}},
      {{"path", "/api/meeting-reverse"}, {"body", {{"id", 1}, {"reason", "r"}}}},
      {{"path", "/api/import-mpesa"}, {"body", {{"csvContent", "x"}}}},
      {{"path", "/api/export-reports"}},
      // A change of an existing member is an edit, not a new member.
      {{"path", "/api/member"}, {"body", {{"memberNo", "CHM001"}, {"fullName", "Changed"}}}},
  });
  OJson queued = refused;
  // The one allowed action comes last, so it is applied only if the refusals before it do not end
  // the replay.
  queued.push_back({{"path", "/api/member"}, {"body", MemberBody("Q9", "Njeri")}});
  w.AnswerPush(200, {{"ok", true}, {"queued_actions", queued}});
  const ApiAnswer a = w.SyncNow({{"syncRoomCode", "room1"}, {"syncPasskey", "pass1"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.json["appliedMobileActions"], 1);
  EXPECT_EQ(a.json["refusedMobileActions"], refused.size());
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(a.json["refused"][i]["path"], refused[i]["path"]) << i;
    // The last refused action uses the permitted route /api/member but names the existing CHM001,
    // so it gets another reason than the rest.
    EXPECT_EQ(a.json["refused"][i]["reason"],
              i + 1 == refused.size() ? kRestricted : kNotReplayable)
        << refused[i].dump();
  }
  EXPECT_EQ(Unordered(w.Pushes().back()["requeue_actions"]), Unordered(refused));

  // Only the new member was added; nothing else moved.
  OJson state = ApiGet(w.ts, "/api/state").json;
  EXPECT_EQ(state["kpis"]["memberCount"], 2);
  // Only the settings are compared with the state from before, since the new member changes other
  // parts of it.
  EXPECT_EQ(state["settings"], OJson::parse(before)["settings"]);
  EXPECT_EQ(state["members"][0]["fullName"], "Wanjiru");
  EXPECT_EQ(ApiGet(w.ts, "/api/orvane/customers").json["customers"].size(), 1u);
  // No payment key was set: the sync keeps only its own code and password in the settings.
  EXPECT_EQ(integrations, "");
  // The sync has written the settings by now. The fallback "?" separates a key stored as empty
  // text from one that is absent.
  EXPECT_EQ(OJson::parse(w.SettingsFile()).value("paystackSecretKey", "?"), "");
}

TEST(CloudSync, TheAutomaticRoundPushesOnlyWhenSwitchedOnWithACodeAndPassword) {
  CloudWorld w;
  w.AnswerPush(200, {{"ok", true}});
  // The settings add up on one server. The first is switched off; the second has a code of three
  // characters once trimmed; the third has a good code, but its password "abc" replaces the longer
  // one.
  const std::vector<OJson> idle = {
      {{"cloudSyncEnabled", false}, {"syncRoomCode", "room1"}, {"syncPasskey", "pass1"}},
      {{"cloudSyncEnabled", true}, {"syncRoomCode", " abc "}},
      {{"cloudSyncEnabled", true}, {"syncRoomCode", "room1"}, {"syncPasskey", "abc"}},
  };
  for (const OJson& settings : idle) {
    ASSERT_EQ(ApiPost(w.ts, "/api/orvane/integrations", settings).status, 200);
    w.RunRound();
    EXPECT_TRUE(w.Pushes().empty()) << settings.dump();
  }
  // Only the password is sent. The switch and the code room1 stay from the last of the settings
  // above, so this one change makes the round push.
  ASSERT_EQ(ApiPost(w.ts, "/api/orvane/integrations", {{"syncPasskey", "pass1"}}).status, 200);
  w.RunRound();
  const std::vector<OJson> pushes = w.Pushes();
  // The server may run a round of its own beside this one, so the number of pushes is not fixed
  // and only the first is looked at.
  ASSERT_FALSE(pushes.empty());
  EXPECT_EQ(pushes[0]["room_code"], "ROOM1");
  EXPECT_EQ(pushes[0]["passkey"], "pass1");
  EXPECT_EQ(pushes[0]["consume_queue"], true);
  EXPECT_NE(w.Integrations()["lastCloudSyncAt"], "");
}

TEST(CloudSync, ARoundStartedWhileOneRunsReturnsAtOnce) {
  CloudWorld w;
  // The delay must be well above the 500 ms allowed below, so that a second round that waited for
  // the first would be noticed.
  w.AnswerPush(200, {{"ok", true}}, std::chrono::milliseconds(1500));
  ASSERT_EQ(
      ApiPost(w.ts, "/api/orvane/integrations",
              {{"cloudSyncEnabled", true}, {"syncRoomCode", "room1"}, {"syncPasskey", "pass1"}})
          .status,
      200);
  TOrvaneManager& manager = w.ts.program().Manager();
  std::thread first([&] { manager.CloudSyncTick(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Once the fake has received a push, a round is waiting for its delayed answer, and the second
  // call is sure to meet it.
  while (w.Pushes().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(w.Pushes().empty());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(manager.CloudSyncTick());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // The thread uses the manager, so it has to end before the server is torn down.
  first.join();
}
