// Service addresses: built-in bases, environment overrides cleaned of blanks and one trailing
// separator, the vault kept apart from the maker service, and the maker service's URLs.
#include <gtest/gtest.h>

#include "suite/core/service_addresses.h"
#include "tests/support/scoped_env.h"

using tandaro::test::ScopedEnv;

// Each test sets environment variables through ScopedEnv, builds a TServiceAddresses for the slug
// "tandaro" and compares the addresses it hands out. The object keeps the bases it found when it
// was built, so an override has to be in place before the object it should affect. That is why
// many expectations build a fresh object instead of sharing one.
TEST(ServiceAddresses, OverridesAreCleanedAndBlankOnesFallBackToTheBuiltInBase) {
  struct Case {
    TService service;
    const char* variable;
    const char* value;
    const char* expected;
  } cases[] = {
      {TService::Paystack, "ORVANE_PAYSTACK_BASE", "  http://127.0.0.1:8080/  ",
       "http://127.0.0.1:8080"},
      {TService::Twilio, "ORVANE_TWILIO_BASE", "http://127.0.0.1:9\\", "http://127.0.0.1:9"},
      {TService::Graph, "ORVANE_GRAPH_BASE", "http://h//", "http://h/"},
      {TService::PaypalSandbox, "ORVANE_PAYPAL_SANDBOX_BASE", "http://sandbox", "http://sandbox"},
      {TService::AfricasTalkingSandbox, "ORVANE_AFRICASTALKING_SANDBOX_BASE", "http://at",
       "http://at"},
      {TService::Mailgun, "ORVANE_MAILGUN_BASE", "   ", "https://api.mailgun.net"},
      {TService::Postmark, "ORVANE_POSTMARK_BASE", "/", "https://api.postmarkapp.com"},
  };
  for (const auto& c : cases) {
    // The override lasts for one pass of the loop, so no case sees the variable of the case before
    // it.
    ScopedEnv env(c.variable, c.value);
    EXPECT_EQ(TServiceAddresses("tandaro").Base(c.service), c.expected) << c.variable;
  }
}

TEST(ServiceAddresses, BuiltInBasesAreHttpsHosts) {
  ScopedEnv maker("ORVANE_API_BASE", std::nullopt);  // the test runner aims it at loopback
  const TServiceAddresses addresses("tandaro");
  EXPECT_EQ(addresses.Base(TService::Paystack), "https://api.paystack.co");
  EXPECT_EQ(addresses.Base(TService::Paypal), "https://api-m.paypal.com");
  // The cast needs the enumerators of TService to run from 0 to kServiceCount - 1 without gaps.
  for (size_t i = 0; i < kServiceCount; ++i) {
    const std::string& base = addresses.Base(static_cast<TService>(i));
    EXPECT_EQ(base.rfind("https://", 0), 0u) << base;
    // Paths are appended with their own leading "/", so a base ending in one would give "//api".
    EXPECT_NE(base.back(), '/') << base;
  }
}

TEST(ServiceAddresses, MakerServiceUrlsAndAVaultThatTheApiBaseDoesNotMove) {
  ScopedEnv env("ORVANE_API_BASE", "http://127.0.0.1:7001/");
  const TServiceAddresses moved("tandaro");
  EXPECT_EQ(moved.UpdateManifestUrl(),
            "http://127.0.0.1:7001/api/suite/tandaro/update-manifest?os=linux64&current=1.2.0");
  EXPECT_EQ(moved.SupportTicketUrl(), "http://127.0.0.1:7001/api/suite/support-ticket");
  EXPECT_EQ(moved.ErrorReportUrl(), "http://127.0.0.1:7001/api/suite/error-report");
  EXPECT_EQ(moved.CloudPushUrl(), "http://127.0.0.1:7001/api/suite/tandaro/cloud-sync/push");

  // Built while ORVANE_API_BASE still points to port 7001, so a vault that followed the maker
  // service would show the loopback address here.
  const std::string vault = TServiceAddresses("tandaro").Base(TService::Vault);
  EXPECT_EQ(vault.find("127.0.0.1"), std::string::npos) << vault;
  EXPECT_EQ(moved.VaultUploadUrl(), vault + "/api/suite/tandaro/cloud-backup/upload");
  EXPECT_EQ(moved.VaultStatusUrl(), vault + "/api/suite/tandaro/cloud-backup/status");
  // The id goes into the path as given: "b%2F1" is not encoded again to "b%252F1".
  EXPECT_EQ(moved.VaultDownloadUrl("b%2F1"),
            vault + "/api/suite/tandaro/cloud-backup/download/b%2F1");
  EXPECT_EQ(moved.VaultDeleteUrl("b1"), vault + "/api/suite/tandaro/cloud-backup/delete/b1");

  ScopedEnv vaultEnv("ORVANE_VAULT_BASE", "http://127.0.0.1:7002");
  EXPECT_EQ(TServiceAddresses("tandaro").VaultStatusUrl(),
            "http://127.0.0.1:7002/api/suite/tandaro/cloud-backup/status");
}

TEST(ServiceAddresses, MspaceEndpointPrefersTheEnvironmentThenTheStoredValue) {
  const std::string builtIn = TServiceAddresses("tandaro").MspaceEndpoint("");
  EXPECT_EQ(builtIn.rfind("https://", 0), 0u);
  EXPECT_NE(builtIn.find("/smsapi/v2/sendtext"), std::string::npos);
  EXPECT_EQ(TServiceAddresses("tandaro").MspaceEndpoint(" https://sms.example/send/ "),
            "https://sms.example/send");
  // A stored value of blanks counts as none.
  EXPECT_EQ(TServiceAddresses("tandaro").MspaceEndpoint("   "), builtIn);

  // The override gets the same cleaning as a stored value and wins over it.
  ScopedEnv env("ORVANE_MSPACE_URL", " http://127.0.0.1:7003/smsapi/v2/sendtext/ ");
  EXPECT_EQ(TServiceAddresses("tandaro").MspaceEndpoint("https://sms.example/send"),
            "http://127.0.0.1:7003/smsapi/v2/sendtext");
}

TEST(ServiceAddresses, TheEnvironmentIsReadWhenTheLookupIsMade) {
  // Must be built before the override below, or it would pick up port 7004.
  const TServiceAddresses before("tandaro");
  ScopedEnv env("ORVANE_RESEND_BASE", "http://127.0.0.1:7004");
  EXPECT_EQ(before.Base(TService::Resend), "https://api.resend.com");
  EXPECT_EQ(TServiceAddresses("tandaro").Base(TService::Resend), "http://127.0.0.1:7004");
}
