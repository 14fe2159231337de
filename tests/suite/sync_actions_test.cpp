// What a team-sync action turns into before it is replayed: the request it asks for, with the
// caller's session and none of its own, or nothing when it is not one of the ledger's recording
// routes or not plainly a request of the local API.
#include "suite/sync/sync_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tandaro::suite::sync::ReplayRequestFor;

TEST(SyncActions, AnActionBecomesItsRequestWithTheCallersSessionAlone) {
  struct Case {
    TJson action;
    std::string token;
    std::string method, target, body;
  };
  const std::vector<Case> cases = {
      {{{"path", " /api/member "}, {"body", {{"memberNo", "A1"}}}},
       "",
       "POST",
       "/api/member",
       "{\"memberNo\":\"A1\"}"},
      {{{"path", "/api/member"}}, "tok 1/+", "POST", "/api/member", "{}"},
      {{{"method", " post "}, {"path", "/api/receipt?x=CHM-2026-0001"}},
       "t",
       "POST",
       "/api/receipt?x=CHM-2026-0001",
       "{}"},
      {{{"path", "/api/meeting-fine?a=c%201"}, {"body", "plain"}},
       "",
       "POST",
       "/api/meeting-fine?a=c%201",
       "plain"},
      {{{"path", "/api/loan"}}, "", "POST", "/api/loan", "{}"},
      {{{"path", "/api/merry-round"}}, "", "POST", "/api/merry-round", "{}"},
      {{{"path", "/api/assign-unmatched"}}, "", "POST", "/api/assign-unmatched", "{}"},
      // The action's own session members are dropped, whatever their case.
      {{{"path", "/api/member?_orv_tok=evil&x=1&_ORV_TOK=evil2"},
        {"body", {{"_orvToken", "evil"}, {"memberNo", "A1"}}}},
       "t",
       "POST",
       "/api/member?x=1",
       "{\"memberNo\":\"A1\"}"},
      {{{"path", "/api/member?_orv_tok=evil"}, {"body", "{\"_orvToken\":\"evil\",\"n\":1}"}},
       "",
       "POST",
       "/api/member",
       "{\"n\":1}"},
      {{{"path", "/api/member"}, {"body", "{\"n\": 1}"}}, "", "POST", "/api/member", "{\"n\": 1}"},
  };
  for (const Case& c : cases) {
    const auto request = ReplayRequestFor(c.action, c.token);
    ASSERT_TRUE(request) << c.action.dump();
    EXPECT_EQ(request->method, c.method) << c.action.dump();
    EXPECT_EQ(request->target, c.target) << c.action.dump();
    EXPECT_EQ(request->body, c.body) << c.action.dump();
  }
}

TEST(SyncActions, AnythingButAPlainRequestOfARecordingRouteIsRefused) {
  const auto post = [](const std::string& path) { return TJson{{"path", path}}; };
  const std::vector<TJson> skipped = {
      42,
      "POST /api/member",
      TJson::array(),
      TJson::object(),
      TJson{{"path", 7}},
      // Methods: letters the API answers, nothing that could reach a header.
      TJson{{"method", "PO ST"}, {"path", "/api/member"}},
      TJson{{"method", "POST\r\nX-Evil: 1"}, {"path", "/api/member"}},
      TJson{{"method", "HEAD"}, {"path", "/api/state"}},
      TJson{{"method", 1}, {"path", "/api/member"}},
      // Outside the API, or written so that the server would route something else than checked.
      post(""),
      post("/state"),
      post("api/member"),
      post("/API/member"),
      post("http://x/api/a"),
      post("/api/orvane/sync/import"),
      post("/api/orvane/SYNC/cloud-now"),
      post("/api/orvane/sync"),
      post("/api/orvane/rbac/save"),
      post("/api/Orvane/Rbac/login"),
      post("/api/orvane/restart-update"),
      post("/api/orvane/restart-update/"),
      post("/api/orvane/backup/restore"),
      post("/api/orvane/backup/cloud/restore"),
      // Every route but the ledger's recording ones: reads, settings, corrections, deletions and
      // the framework's, whatever their neighbours.
      TJson{{"method", "GET"}, {"path", "/api/state"}},
      TJson{{"method", "GET"}, {"path", "/api/receipt-view?receiptNo=CHM-2026-0001"}},
      TJson{{"method", "DELETE"}, {"path", "/api/orvane/customers?id=c1"}},
      TJson{{"method", "PUT"}, {"path", "/api/receipt"}},
      post("/api/settings"),
      post("/api/preset"),
      post("/api/receipt-reverse"),
      post("/api/loan-cancel"),
      post("/api/meeting-reverse"),
      post("/api/import-mpesa"),
      post("/api/export-reports"),
      post("/api/orvane/rbacx"),
      post("/api/orvane/backup/run-now"),
      post("/api/orvane/integrations"),
      post("/api/receipt/"),
      post("/api/Receipt"),
      post("/api//orvane/sync/import"),
      post("/api/orvane/x/../sync/import"),
      post("/api/orvane/./sync/import"),
      post("/api/orvane%2Fsync/import"),
      post("/api/orvane/%73ync/import"),
      post("/api/orvane\\sync/import"),
      post("/api/member\r\nX-Evil: 1"),
      post("/api/orvane/restart-update#x"),
      post("/api/member x"),
      post(std::string("/api/member\0x", 13)),
      // Queries: only URL characters, and no session member hidden behind an encoding.
      post("/api/member?a=b c"),
      post("/api/member?a=\r\nX-Evil: 1"),
      post("/api/member?a=\"b\""),
      post("/api/member?%5Forv_tok=x"),
      post("/api/member?_orv+tok=x"),
  };
  for (const TJson& action : skipped) EXPECT_FALSE(ReplayRequestFor(action, "t")) << action.dump();
}

TEST(SyncActions, TheSessionTravelsInItsHeaderAndNeverBreaksAHeaderLine) {
  struct Case {
    std::string token;
    std::vector<std::string> headers;
  };
  const std::vector<Case> cases = {
      {"", {"X-Tandaro-Replay: 1"}},
      {"tok 1/+", {"X-Tandaro-Replay: 1", "X-Tandaro-Session: tok 1/+"}},
      {"t\r\nX-Tandaro-Replay: 0", {"X-Tandaro-Replay: 1"}},
      {std::string("t\0x", 3), {"X-Tandaro-Replay: 1"}},
      {"t\x7f", {"X-Tandaro-Replay: 1"}},
  };
  for (const Case& c : cases) {
    const auto request = ReplayRequestFor(TJson{{"path", "/api/member?_orv_tok=evil"}}, c.token);
    ASSERT_TRUE(request) << c.token;
    EXPECT_EQ(request->target, "/api/member") << c.token;
    EXPECT_EQ(request->headers, c.headers) << c.token;
  }
}
