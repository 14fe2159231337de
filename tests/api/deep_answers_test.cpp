// Outside services that answer with JSON nested a million levels deep: every framework route
// that calls one must read such an answer as unreadable and say so, or pass it on untouched
// where the route hands the service's answer to the page as it came. Copying, comparing or
// writing a value that deep recurses once per level, so reading it would overflow the stack of
// a request thread and end the program.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "http/json_envelope.h"
#include "tests/api/framework_fixture.h"
#include "tests/fakes/fake_service.h"
#include "tests/support/nested_json.h"

namespace {

using namespace tandaro::test;


// An answer with every member the routes look for, the containers among them nested deep.
FakeAnswer DeepAnswer() {
  const std::string deep = NestedArrays(1000000);
  FakeAnswer answer;
  answer.headers = {{"Content-Type", "application/json"}};
  answer.body = "{\"ok\":true,\"status\":true,\"access_token\":\"tok\",\"id\":\"ORDER1\","
                "\"latest_version\":\"99.0.0\",\"message\":" + deep + ",\"data\":" + deep +
                ",\"queued_actions\":" + deep + ",\"links\":" + deep + ",\"backups\":" + deep +
                "}";
  return answer;
}

TEST(DeepAnswers, AreReadAsUnreadableAndNeverFollowedDown) {
  FakeService outside;
  outside.AnswerEveryOther(DeepAnswer());
  FrameworkServer s(nullptr, outside.BaseUrl());
  const OJson settings = {
      {"mspaceUsername", "u"},          {"mspaceApiKey", "k"},
      {"mspaceSenderId", "CHAMA"},      {"paystackSecretKey", "sk_live_1"},
      {"paypalClientId", "id"},         {"paypalClientSecret", "secret"},
      {"paypalMode", "live"},           {"smsProvider", "africastalking"},
      {"smsProviderConfig", {{"username", "u"}, {"apiKey", "k"}}},
      {"emailProvider", "resend"},
      {"emailProviderConfig", {{"apiKey", "k"}, {"fromEmail", "a@example.org"}}},
      {"syncRoomCode", "ROOM1"},        {"syncPasskey", "pass"}};
  ASSERT_EQ(ApiPost(s.ts(), "/api/orvane/integrations", settings).status, 200);
  ASSERT_EQ(ApiPost(s.ts(), "/api/orvane/backup/config",
                    {{"cloudEmail", "a@example.org"}, {"passphrase", "Harambee-2025"}})
                .status,
            200);

  const struct {
    const char* method;
    const char* path;
    OJson body;
    bool passedOn = false;  // the service's answer is the route's answer
  } calls[] = {
      {"POST", "/api/orvane/sms/send",
       {{"recipient", "0711000001"}, {"message", "Hi"}, {"channel", "mspace"}}},
      {"POST", "/api/orvane/messaging/send",
       {{"recipient", "0711000001"}, {"message", "Hi"}, {"channel", "sms"}}},
      {"POST", "/api/orvane/messaging/send",
       {{"recipient", "a@example.org"}, {"message", "Hi"}, {"channel", "email"}}},
      {"POST", "/api/orvane/customer-paystack/charge", {{"amount", 100}, {"phone", "0711000001"}}},
      {"GET", "/api/orvane/customer-paystack/verify?reference=R1", nullptr},
      {"POST", "/api/orvane/customer-paypal/create", {{"amountUsd", 10}}},
      {"GET", "/api/orvane/customer-paypal/verify?orderId=ORDER1", nullptr},
      {"POST", "/api/orvane/support-ticket",
       {{"name", "Amina"}, {"email", "a@example.org"}, {"message", "Help"}}},
      {"POST", "/api/orvane/provider-request",
       {{"providerName", "Celcom"}, {"contact", "a@example.org"}}},
      {"POST", "/api/orvane/error-report", {{"error_message", "Blank screen"}}},
      {"POST", "/api/orvane/sync/cloud-now", OJson::object()},
      {"POST", "/api/orvane/backup/cloud/status", OJson::object(), true},
      {"POST", "/api/orvane/backup/cloud/restore", {{"backupId", "b1"}}},
      {"POST", "/api/orvane/backup/cloud/delete", {{"backupId", "b1"}}, true},
      {"POST", "/api/orvane/backup/run-now", {{"uploadToCloud", true}}},
      {"POST", "/api/orvane/check-update", OJson::object()},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(std::string(call.method) + " " + call.path);
    const std::string body = call.body.is_null() ? "" : call.body.dump();
    const HttpAnswer a = HttpRequest(call.method, s.ts().Url(call.path), body);
    if (call.passedOn) {
      EXPECT_EQ(a.body, DeepAnswer().body);
    } else {
      const OJson json = tandaro::http::ParseOutsideJson<OJson>(a.body);
      ASSERT_TRUE(json.is_object() && !json.empty() && json.begin().key() == "ok")
          << a.status << " " << a.body.substr(0, 200);
    }
    ASSERT_EQ(ApiGet(s.ts(), "/api/orvane/info").status, 200);
  }
  // The maker-service round that check-update started has read its deep answers by now.
  for (int i = 0; i < 100; ++i) {
    if (ApiGet(s.ts(), "/api/orvane/info").json["update"]["status"] != "checking") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ApiGet(s.ts(), "/api/orvane/info").status, 200);
}

}  // namespace
