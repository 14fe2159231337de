// The outside services of a soak, all in one stand-in on 127.0.0.1: the maker service (support
// tickets, team cloud sync, update checks), MSpace, Africa's Talking and Resend. The messaging
// services and the ticket desk take turns: answering, failing, and hanging past the program's
// outbound time limit. The cloud sync room always answers, queueing a read and a receipt that
// carries no session (which the gate must refuse).
#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tests/fakes/fake_service.h"
#include "tests/support/scoped_env.h"

namespace tandaro::test {

inline constexpr const char* kMspacePath = "/smsapi/v2/sendtext";
inline constexpr const char* kTicketPath = "/api/suite/support-ticket";
inline constexpr const char* kCloudPush = "/api/suite/tandaro/cloud-sync/push";
inline constexpr const char* kAnonymousRef = "SYNC-NO-SESSION";

class SoakOutsideWorld {
 public:
  SoakOutsideWorld() {
    fake_.Answer("POST", kCloudPush,
                 {200, {}, nlohmann::json{{"ok", true},
                                          {"queued_actions",
                                           {{{"method", "GET"}, {"path", "/api/state"}},
                                            {{"path", "/api/receipt"},
                                             {"body",
                                              {{"memberId", 1},
                                               {"paymentMode", "Cash"},
                                               {"refCode", kAnonymousRef},
                                               {"sharesKES", 50}}}}}}}
                               .dump()});
    Phase(0);
  }

  // Turns the phases every few seconds until `going` says stop.
  void TurnPhases(const std::function<bool()>& going) {
    for (int phase = 0; going(); phase = (phase + 1) % 3) {
      Phase(phase);
      for (int i = 0; i < 80 && going(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Every service answers at once from now on.
  void AnswerEverything() { Phase(0); }

  // Requests received whose target begins with the path.
  int Received(const std::string& path) const {
    int n = 0;
    for (const FakeRequest& r : fake_.Requests()) n += r.target.rfind(path, 0) == 0;
    return n;
  }

 private:
  // 0: every service answers; 1: each fails; 2: each hangs longer than the outbound limit.
  void Phase(int phase) {
    const auto answer = [&](const std::string& target, int status, const std::string& body) {
      FakeAnswer a{status, {}, body};
      if (phase == 1) a = {503, {}, "Service Unavailable"};
      if (phase == 2) a.delay = std::chrono::seconds(20);
      fake_.Answer("POST", target, a);
    };
    answer(kMspacePath, 200, "{\"message\":[{\"status\":111}]}");
    answer("/AT/version1/messaging", 201, "{}");
    answer("/RESEND/emails", 200, "{\"id\":\"re-1\"}");
    answer(kTicketPath, 200, "{\"ok\":true,\"ticket_ref\":\"TCK-1001\"}");
  }

  FakeService fake_;
  ScopedEnv maker_{"ORVANE_API_BASE", fake_.BaseUrl()};
  ScopedEnv vault_{"ORVANE_VAULT_BASE", fake_.BaseUrl()};
  ScopedEnv mspace_{"ORVANE_MSPACE_URL", fake_.BaseUrl() + kMspacePath};
  ScopedEnv africasTalking_{"ORVANE_AFRICASTALKING_BASE", fake_.BaseUrl() + "/AT"};
  ScopedEnv resend_{"ORVANE_RESEND_BASE", fake_.BaseUrl() + "/RESEND"};
};

}  // namespace tandaro::test
