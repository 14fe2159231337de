// Merchant payments over real HTTP against recording stand-ins for Paystack and PayPal on
// 127.0.0.1: what each gateway receives (members in order, amounts in their units, the
// credentials' headers), the checkout fallback, the refusals with their exact texts, verify's
// pending answer while a gateway is unreachable, the capture made once, and the sandbox choice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/api/api_client.h"
#include "tests/fakes/fake_service.h"
#include "tests/support/scoped_env.h"

using namespace tandaro::test;

namespace {

constexpr const char* kSecret = "sk_test_4f9a0c1d2e3b";

// A base address where nothing listens: a gateway that cannot be reached.
constexpr const char* kNowhere = "http://127.0.0.1:9";

// The server with both gateways aimed at stand-ins (or at kNowhere) and the merchant's
// credentials saved in the integration settings.
class Payments {
 public:
  explicit Payments(const OJson& settings, const std::string& paystackBase = "",
                    const std::string& paypalBase = "")
      : paystackEnv_("ORVANE_PAYSTACK_BASE",
                     paystackBase.empty() ? paystack.BaseUrl() : paystackBase),
        paypalEnv_("ORVANE_PAYPAL_BASE", paypalBase.empty() ? paypal.BaseUrl() : paypalBase),
        sandboxEnv_("ORVANE_PAYPAL_SANDBOX_BASE", sandbox.BaseUrl()),
        server(std::make_unique<TestServer>()) {
    WriteWholeFile(server->appDir().File("data/orvane_integrations.json"), settings.dump());
  }

  FakeService paystack;
  FakeService paypal;
  FakeService sandbox;

 private:
  ScopedEnv paystackEnv_;
  ScopedEnv paypalEnv_;
  ScopedEnv sandboxEnv_;

 public:
  std::unique_ptr<TestServer> server;
};

FakeAnswer Json(const std::string& body, int status = 200) {
  FakeAnswer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "application/json"}};
  answer.body = body;
  return answer;
}

const OJson kPaystackSettings = {{"paystackSecretKey", std::string(" ") + kSecret + " "},
                                 {"paystackCurrency", " kes "}};
const OJson kPaypalSettings = {{"paypalClientId", "AcL13nt"},
                               {"paypalClientSecret", "EPs3cr3t"},
                               {"paypalMode", "live"}};

const std::regex kReference("MERCH_\\d{14}_\\d{3}");

}  // namespace

TEST(Paystack, ChargeSendsTheStkPromptWithTheAmountInCents) {
  Payments p(kPaystackSettings);
  p.paystack.Answer("POST", "/charge", Json("{\"status\":true,\"message\":\"Charge attempted\"}"));
  ApiAnswer a = ApiPost(*p.server, "/api/orvane/customer-paystack/charge",
                        {{"amount", 100.5}, {"phone", "0712 345 678"}, {"email", "no-at-sign"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  const std::string reference = a.json["reference"];
  ASSERT_TRUE(std::regex_match(reference, kReference)) << reference;
  EXPECT_EQ(a.raw, "{\"ok\":true,\"reference\":\"" + reference +
                       "\",\"phone\":\"+254712345678\",\"amount\":100.50,\"message\":\"M-Pesa STK "
                       "prompt sent to customer (+254712345678). Watching for confirmation...\"}");

  const auto requests = p.paystack.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const FakeRequest& charge = requests[0];
  EXPECT_EQ(charge.target, "/charge");
  EXPECT_EQ(charge.Header("Authorization"), std::string("Bearer ") + kSecret);
  EXPECT_EQ(charge.Header("Content-Type"), "application/json");
  EXPECT_EQ(charge.Header("Accept"), "application/json");
  EXPECT_EQ(OJson::parse(charge.body).dump(),
            "{\"email\":\"walkin.customer@tandaro.app\",\"amount\":10050,\"currency\":\"KES\","
            "\"reference\":\"" + reference + "\","
            "\"mobile_money\":{\"phone\":\"+254712345678\",\"provider\":\"mpesa\"},"
            "\"metadata\":{\"description\":\"Tandaro — Chama, SACCO, Loans & Dividends Customer "
            "Payment\",\"app_slug\":\"tandaro\"}}");
  EXPECT_EQ(a.raw.find(kSecret), std::string::npos);
}

TEST(Paystack, ChargeFallsBackToTheCheckoutLink) {
  const struct {
    const char* why;
    OJson body;
    bool promptTried;
  } cases[] = {
      {"prompt refused", {{"amount", 250}, {"phone", "254712345678"}}, true},
      {"no phone", {{"amount", 250}, {"email", " ann@example.org "}}, false},
      {"hosted only", {{"amount", 250}, {"phone", "0712345678"}, {"hostedOnly", true}}, false},
  };
  for (const auto& c : cases) {
    Payments p(kPaystackSettings);
    p.paystack.Answer("POST", "/charge", Json("{\"status\":false}", 400));
    p.paystack.Answer("POST", "/transaction/initialize",
                      Json("{\"status\":true,\"data\":{\"authorization_url\":"
                           "\"https://checkout.example/abc\",\"reference\":\"x\"}}"));
    ApiAnswer a = ApiPost(*p.server, "/api/orvane/customer-paystack/charge", c.body);
    ASSERT_EQ(a.status, 200) << c.why << ": " << a.raw;
    const std::string reference = a.json.value("reference", "");
    EXPECT_EQ(a.raw, "{\"ok\":true,\"fallback_checkout\":true,\"reference\":\"" + reference +
                         "\",\"authorization_url\":\"https://checkout.example/abc\",\"message\":"
                         "\"Paystack checkout link ready. Watching live for customer payment "
                         "confirmation...\"}")
        << c.why;
    const auto requests = p.paystack.Requests();
    ASSERT_EQ(requests.size(), c.promptTried ? 2u : 1u) << c.why;
    const FakeRequest& init = requests.back();
    EXPECT_EQ(init.target, "/transaction/initialize");
    const std::string email = c.body.contains("email") ? "ann@example.org"
                                                       : "walkin.customer@tandaro.app";
    EXPECT_EQ(OJson::parse(init.body).dump(), "{\"email\":\"" + email +
                                                  "\",\"amount\":25000,\"currency\":\"KES\","
                                                  "\"reference\":\"" + reference + "\"}")
        << c.why;
  }
}

TEST(Paystack, ChargeRefusalsHaveTheirStatusAndText) {
  const struct {
    const char* why;
    OJson settings;
    OJson body;
    long status;
    std::string error;
  } cases[] = {
      {"no secret key", OJson::object(), {{"amount", 10}, {"phone", "0712345678"}}, 422,
       "Configure your Merchant Paystack Secret Key (live or test key) in the Paystack & Bulk SMS "
       "settings first."},
      {"zero amount", kPaystackSettings, {{"amount", 0}, {"phone", "0712345678"}}, 422,
       "Enter a payment amount greater than zero."},
      {"amount as text", kPaystackSettings, {{"amount", "50"}}, 422,
       "Enter a payment amount greater than zero."},
      {"negative amount", kPaystackSettings, {{"amount", -5}}, 422,
       "Enter a payment amount greater than zero."},
      {"amount beyond the gateway's integers", kPaystackSettings, {{"amount", 1e300}}, 422,
       "The payment amount is too large."},
      {"both refused", kPaystackSettings, {{"amount", 10}, {"phone", "0712345678"}}, 502,
       "Paystack rejected customer charge initiation. Check your Merchant Paystack Secret Key "
       "and currency."},
  };
  for (const auto& c : cases) {
    Payments p(c.settings);
    p.paystack.Answer("POST", "/charge", Json("{\"status\":false}"));
    p.paystack.Answer("POST", "/transaction/initialize", Json("{\"status\":false}", 401));
    ExpectRefusal(ApiPost(*p.server, "/api/orvane/customer-paystack/charge", c.body), c.status,
                  c.error);
    if (c.status == 422) {
      EXPECT_TRUE(p.paystack.Requests().empty()) << c.why;
    }
  }
  // An unreachable gateway is a refusal too.
  Payments down(kPaystackSettings, kNowhere);
  EXPECT_EQ(ApiPost(*down.server, "/api/orvane/customer-paystack/charge", {{"amount", 10}}).status,
            502);
}

TEST(Paystack, VerifyReportsThePaymentOrPendingWhileUnreachable) {
  Payments p(kPaystackSettings);
  p.paystack.Answer("GET", "/transaction/verify/MERCH_20261215100405_123",
                    Json("{\"status\":true,\"data\":{\"status\":\"Success\",\"amount\":250,"
                         "\"gateway_response\":\"Approved \\\"ok\\\"\"}}"));
  p.paystack.Answer("GET", "/transaction/verify/a%20b%2Fc",
                    Json("{\"status\":true,\"data\":{\"status\":\"abandoned\"}}"));
  ApiAnswer paid =
      ApiGet(*p.server, "/api/orvane/customer-paystack/verify?reference=MERCH_20261215100405_123");
  EXPECT_EQ(paid.status, 200);
  EXPECT_EQ(paid.raw,
            "{\"ok\":true,\"paid\":true,\"status\":\"success\",\"reference\":"
            "\"MERCH_20261215100405_123\",\"amount\":2.50,\"gateway_response\":\"Approved "
            "\\\"ok\\\"\"}");
  EXPECT_EQ(p.paystack.Requests()[0].Header("Authorization"), std::string("Bearer ") + kSecret);

  // The reference travels percent-encoded as one path segment.
  ApiAnswer abandoned =
      ApiGet(*p.server, "/api/orvane/customer-paystack/verify?reference=%20a%20b%2Fc%20");
  EXPECT_EQ(abandoned.raw,
            "{\"ok\":true,\"paid\":false,\"status\":\"abandoned\",\"reference\":\"a b/c\","
            "\"amount\":0.00,\"gateway_response\":\"\"}");

  // No "data" object, or no gateway at all: still pending, so the interface keeps polling.
  const std::string pending = "{\"ok\":true,\"paid\":false,\"status\":\"pending\"}";
  EXPECT_EQ(ApiGet(*p.server, "/api/orvane/customer-paystack/verify?reference=unknown").raw,
            pending);
  Payments down(kPaystackSettings, kNowhere);
  ApiAnswer a = ApiGet(*down.server, "/api/orvane/customer-paystack/verify?reference=R1");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.raw, pending);
}

TEST(MerchantPayments, VerifyWithoutInputOrCredentialsAsksNoGateway) {
  Payments p(OJson::object());
  const struct {
    const char* target;
    long status;
    const char* answer;
  } cases[] = {
      {"/api/orvane/customer-paystack/verify?reference=%20", 422,
       "{\"ok\":false,\"paid\":false,\"error\":\"Missing reference.\"}"},
      {"/api/orvane/customer-paystack/verify?reference=R1", 422,
       "{\"ok\":false,\"paid\":false,\"error\":\"Merchant Paystack Secret Key not configured.\"}"},
      {"/api/orvane/customer-paypal/verify?orderId=", 422,
       "{\"ok\":false,\"paid\":false,\"error\":\"Missing orderId.\"}"},
      // Not a refusal of the request: the interface shows the message and stops polling.
      {"/api/orvane/customer-paypal/verify?orderId=O1", 200,
       "{\"ok\":false,\"paid\":false,\"error\":\"Merchant PayPal credentials not configured.\"}"},
  };
  for (const auto& c : cases) {
    ApiAnswer a = ApiGet(*p.server, c.target);
    EXPECT_EQ(a.status, c.status) << c.target;
    EXPECT_EQ(a.raw, c.answer) << c.target;
  }
  EXPECT_TRUE(p.paystack.Requests().empty());
  EXPECT_TRUE(p.paypal.Requests().empty());
}

namespace {

void AnswerToken(FakeService& paypal) {
  paypal.Answer("POST", "/v1/oauth2/token",
                Json("{\"scope\":\"x\",\"access_token\":\"A21AAtoken\",\"expires_in\":32400}"));
}

}  // namespace

TEST(Paypal, CreateMakesAnOrderAndOpensTheApprovalLink) {
  Payments p(kPaypalSettings);
  AnswerToken(p.paypal);
  p.paypal.Answer("POST", "/v2/checkout/orders",
                  Json("{\"id\":\"5O190127TN364715T\",\"status\":\"CREATED\",\"links\":["
                       "\"junk\",{\"href\":\"https://pp.example/self\",\"rel\":\"self\"},"
                       "{\"href\":\"https://pp.example/approve?token=5O19\",\"rel\":\"approve\"},"
                       "{\"href\":\"https://pp.example/second\",\"rel\":\"approve\"}]}",
                       201));
  // A recording browser starter first on PATH.
  const std::string bin = p.server->appDir().File("fakebin/");
  const std::string log = p.server->appDir().File("xdg-open.log");
  WriteWholeFile(bin + "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\n");
  ::chmod((bin + "xdg-open").c_str(), 0755);
  ScopedEnv path("PATH", bin + ":" + std::string(::getenv("PATH")));

  ApiAnswer a = ApiPost(*p.server, "/api/orvane/customer-paypal/create",
                        {{"amountUsd", 12.5}, {"description", " Stall rent "}, {"openBrowser", true}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.raw,
            "{\"ok\":true,\"orderId\":\"5O190127TN364715T\",\"approve_url\":"
            "\"https://pp.example/approve?token=5O19\",\"amountUsd\":12.50,\"message\":\"PayPal "
            "checkout opened ($12.50 USD). Watching live for confirmation...\"}");

  const auto requests = p.paypal.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const FakeRequest& token = requests[0];
  EXPECT_EQ(token.target, "/v1/oauth2/token");
  // Base64 of "AcL13nt:EPs3cr3t".
  EXPECT_EQ(token.Header("Authorization"), "Basic QWNMMTNudDpFUHMzY3IzdA==");
  EXPECT_EQ(token.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(token.Header("Accept"), "application/json");
  EXPECT_EQ(token.body.rfind("grant_type=client_credentials", 0), 0u) << token.body;

  const FakeRequest& order = requests[1];
  EXPECT_EQ(order.Header("Authorization"), "Bearer A21AAtoken");
  EXPECT_EQ(order.Header("Content-Type"), "application/json");
  EXPECT_EQ(OJson::parse(order.body).dump(),
            "{\"intent\":\"CAPTURE\",\"purchase_units\":[{\"description\":\"Stall rent\","
            "\"amount\":{\"currency_code\":\"USD\",\"value\":\"12.50\"}}],"
            "\"application_context\":{\"shipping_preference\":\"NO_SHIPPING\","
            "\"user_action\":\"PAY_NOW\"}}");
  // The starter is not waited for: give it a moment to write.
  for (int i = 0; i < 100 && ReadWholeFile(log).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadWholeFile(log), "https://pp.example/approve?token=5O19\n");
  EXPECT_TRUE(p.sandbox.Requests().empty());
}

TEST(Paypal, CreateRefusalsHaveTheirStatusAndText) {
  const struct {
    const char* why;
    OJson settings;
    std::optional<FakeAnswer> token;  // none: the token request is not answered (404)
    std::optional<FakeAnswer> order;
    OJson body;
    long status;
    std::string error;
  } cases[] = {
      {"no amount", kPaypalSettings, std::nullopt, std::nullopt, OJson::object(), 422,
       "Enter a valid USD amount greater than 0."},
      {"no secret", {{"paypalClientId", "id"}}, std::nullopt, std::nullopt, {{"amountUsd", 5}},
       422, "Save your Merchant PayPal Client ID and Secret Key above first."},
      {"credentials refused", kPaypalSettings, Json("{\"error\":\"invalid_client\"}", 401),
       std::nullopt, {{"amountUsd", 5}}, 502, "PayPal rejected Merchant Client ID / Secret."},
      {"token answer not JSON", kPaypalSettings, Json("<html>busy</html>", 503), std::nullopt,
       {{"amountUsd", 5}}, 502, "Invalid PayPal token response."},
      {"no approval link", kPaypalSettings, Json("{\"access_token\":\"T\"}"),
       Json("{\"id\":\"O1\",\"links\":[{\"rel\":\"self\",\"href\":\"https://x\"}]}"),
       {{"amountUsd", 5}}, 502,
       "PayPal did not return an approval link. Verify your Merchant PayPal credentials."},
  };
  for (const auto& c : cases) {
    Payments p(c.settings);
    if (c.token) p.paypal.Answer("POST", "/v1/oauth2/token", *c.token);
    if (c.order) p.paypal.Answer("POST", "/v2/checkout/orders", *c.order);
    ExpectRefusal(ApiPost(*p.server, "/api/orvane/customer-paypal/create", c.body), c.status,
                  c.error);
  }
  Payments down(kPaypalSettings, "", kNowhere);
  ExpectRefusal(ApiPost(*down.server, "/api/orvane/customer-paypal/create", {{"amountUsd", 5}}),
                502, "Could not connect to PayPal OAuth2 server.");
}

TEST(Paypal, VerifyCapturesTheApprovedOrderOnceAndThenReportsItPaid) {
  Payments p(kPaypalSettings);
  AnswerToken(p.paypal);
  const std::string order = "/v2/checkout/orders/5O19%2F7";
  p.paypal.Answer("GET", order, Json("{\"id\":\"5O19/7\",\"status\":\"PAYER_ACTION_REQUIRED\"}"));
  const std::string url = "/api/orvane/customer-paypal/verify?orderId=%205O19%2F7%20";
  EXPECT_EQ(ApiGet(*p.server, url).raw,
            "{\"ok\":true,\"paid\":false,\"status\":\"payer_action_required\",\"reference\":"
            "\"5O19/7\"}");

  p.paypal.Answer("GET", order, Json("{\"id\":\"5O19/7\",\"status\":\"approved\"}"));
  p.paypal.Answer("POST", order + "/capture", Json("{\"id\":\"5O19/7\",\"status\":\"COMPLETED\"}"));
  const std::string paid =
      "{\"ok\":true,\"paid\":true,\"status\":\"completed\",\"reference\":\"5O19/7\"}";
  EXPECT_EQ(ApiGet(*p.server, url).raw, paid);

  p.paypal.Answer("GET", order, Json("{\"id\":\"5O19/7\",\"status\":\"COMPLETED\"}"));
  EXPECT_EQ(ApiGet(*p.server, url).raw, paid);

  int captures = 0;
  for (const auto& request : p.paypal.Requests()) {
    if (request.target != order + "/capture") continue;
    ++captures;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body.rfind("{}", 0), 0u);
    EXPECT_EQ(request.Header("Authorization"), "Bearer A21AAtoken");
  }
  EXPECT_EQ(captures, 1);
}

TEST(Paypal, VerifyIsPendingWhileTheOrderCannotBeRead) {
  const std::string pending = "{\"ok\":true,\"paid\":false,\"status\":\"pending\"}";
  Payments down(kPaypalSettings, "", kNowhere);
  EXPECT_EQ(ApiGet(*down.server, "/api/orvane/customer-paypal/verify?orderId=O1").raw, pending);
  // A token but the order cannot be read: pending.
  Payments p(kPaypalSettings);
  AnswerToken(p.paypal);
  EXPECT_EQ(ApiGet(*p.server, "/api/orvane/customer-paypal/verify?orderId=O1").raw,
            "{\"ok\":true,\"paid\":false,\"status\":\"pending\",\"reference\":\"O1\"}");
}

TEST(Paypal, SandboxModeInAnyLetterCaseUsesTheSandbox) {
  for (const char* mode : {"sandbox", "SandBox", " SANDBOX "}) {
    Payments p(OJson{{"paypalClientId", "id"}, {"paypalClientSecret", "secret"}, {"paypalMode", mode}});
    AnswerToken(p.sandbox);
    p.sandbox.Answer("GET", "/v2/checkout/orders/O1", Json("{\"status\":\"COMPLETED\"}"));
    ApiAnswer a = ApiGet(*p.server, "/api/orvane/customer-paypal/verify?orderId=O1");
    EXPECT_EQ(a.json["paid"], true) << mode << ": " << a.raw;
    EXPECT_EQ(p.sandbox.Requests().size(), 2u) << mode;
    EXPECT_TRUE(p.paypal.Requests().empty()) << mode;
  }
}
