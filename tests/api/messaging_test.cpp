// Messaging over real HTTP: the integration settings (save rules, sealed secrets, masks), the
// MSpace sender in its three forms, the multi-channel provider sends, notifications through a
// recording notify-send, and support tickets with their resending. Outside services are fakes
// on 127.0.0.1 that record what they receive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/api/api_client.h"
#include "tests/fakes/fake_service.h"
#include "tests/support/scoped_env.h"

using namespace tandaro::test;

namespace {

// This is the path alone, so the fake can match a request target against it and the same constant
// can be added to the fake's base URL for the override.
constexpr const char* kMspacePath = "/smsapi/v2/sendtext";

// A server whose outside services all point at one fake, with its own secret key folder.
struct MessagingWorld {
  // Member order matters. The environment overrides below read config.path() and fake.BaseUrl() in
  // their initialisers, so both must be declared, and so built, first. Destruction runs in
  // reverse: the server goes first, then the overrides, then the fake and the folder, so the
  // server never outlives what it talks to.
  TempDir config;
  FakeService fake;
  ScopedEnv xdg{"XDG_CONFIG_HOME", config.path()};
  // This variable holds a whole endpoint with its path, while the maker's variable below holds
  // only a base to which paths are added.
  ScopedEnv mspace{"ORVANE_MSPACE_URL", fake.BaseUrl() + kMspacePath};
  ScopedEnv maker{"ORVANE_API_BASE", fake.BaseUrl()};
  // The overrides are held by pointer, so a growing vector moves pointers and not the objects that
  // restore the environment.
  std::vector<std::unique_ptr<ScopedEnv>> providers;
  std::unique_ptr<TestServer> server;

  // Every provider gets its own prefix on the one fake: ORVANE_TWILIO_BASE becomes the fake's base
  // plus "/TWILIO". The target a request arrives with therefore shows which provider's base the
  // server chose.
  MessagingWorld() {
    for (const char* name :
         {"AFRICASTALKING", "AFRICASTALKING_SANDBOX", "TWILIO", "VONAGE", "CLICKSEND", "RESEND",
          "SENDGRID", "BREVO", "MAILGUN", "POSTMARK", "GRAPH"})
      providers.push_back(std::make_unique<ScopedEnv>(std::string("ORVANE_") + name + "_BASE",
                                                      fake.BaseUrl() + "/" + name));
    // The server is built after the loop, not in a member initialiser, so that all the overrides
    // are set before any of its code runs.
    server = std::make_unique<TestServer>();
  }
  TestServer& ts() { return *server; }
  OJson Info() { return ApiGet(ts(), "/api/orvane/info").json; }
  // What the fake received, less the update manifest that every maker-service round asks for.
  std::vector<FakeRequest> Received() const {
    std::vector<FakeRequest> received = fake.Requests();
    // A match at position 0 is a prefix test, so a manifest request with a query string is dropped
    // too. Without this, back() and the size checks in the tests could pick up a manifest request
    // instead of the message under test.
    std::erase_if(received, [](const FakeRequest& r) {
      return r.target.rfind("/api/suite/tandaro/update-manifest", 0) == 0;
    });
    return received;
  }
  // The body may be partial: the tests rely on fields left out keeping their stored values. A
  // failed save is reported but does not stop the test.
  void Save(const OJson& body) {
    EXPECT_EQ(ApiPost(ts(), "/api/orvane/integrations", body).status, 200);
  }
};

}  // namespace

TEST(IntegrationSettings, SaveRulesMasksAndSealedSecrets) {
  MessagingWorld w;
  // The values carry stray spaces, mixed case and separators to exercise the clean-up on saving.
  // "yes" and "no" are text, not booleans: the flags below come out as false and true, the
  // opposite of the words, so text must not be taken as a switch.
  w.Save({{"paystackSecretKey", "  sk_live_abcdefgh1234 "},
          {"paypalClientSecret", "abcd"},
          {"paystackCurrency", " kes "},
          {"paypalMode", "Sandbox"},
          {"mspaceEndpoint", ""},
          {"mspaceMethod", " post_xml"},
          {"modemImei", "35-209900 176148-1"},
          {"syncRoomCode", " room7 "},
          {"syncPasskey", "passkey-secret"},
          {"smsProvider", " Twilio "},
          {"smsProviderConfig", {{"accountSid", "AC1"}, {"authToken", "token-123456789"}}},
          {"cloudSyncEnabled", "yes"},
          {"notificationsEnabled", "no"},
          {"unknownKey", "ignored"}});
  // Empty secrets keep the stored ones; a mask sent back keeps the config secret.
  w.Save({{"paystackSecretKey", "  "},
          {"smsProviderConfig", {{"accountSid", "AC2"}, {"authToken", "...6789"}}}});

  const OJson in = w.Info()["integrations"];
  // A mask is three dots and the last four characters, so "sk_live_abcdefgh1234" gives "...1234".
  // For the four-character "abcd" that would show the whole secret, so it becomes eight stars. The
  // IMEI keeps only its digits: "35-209900 176148-1" gives 352099001761481. An empty endpoint
  // falls back to the built-in address, and the info answer shows that one even though the
  // environment points at the fake.
  const std::vector<std::pair<std::string, OJson>> expected = {
      {"paystackSecretConfigured", true},
      {"paystackSecretMask", "...1234"},
      {"paystackCurrency", "KES"},
      {"paypalSecretConfigured", true},
      {"paypalSecretMask", "********"},
      {"paypalMode", "sandbox"},
      {"mspaceEndpoint", "https://api.mspace.co.ke/smsapi/v2/sendtext"},
      {"mspaceApiKeyConfigured", false},
      {"mspaceApiKeyMask", ""},
      {"mspaceMethod", "POST_XML"},
      {"smsProvider", "twilio"},
      {"smsProviderConfig", {{"accountSid", "AC2"}, {"authToken", "...6789"}}},
      {"emailProvider", "resend"},
      {"waProvider", "direct_wa"},
      {"modemImei", "352099001761481"},
      {"syncRoomCode", "ROOM7"},
      {"syncPasskeyConfigured", true},
      {"cloudSyncEnabled", false},
      {"notificationsEnabled", true},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(in[name], value) << name;
  // The passkey is reported only as configured or not, with no mask at all.
  EXPECT_FALSE(in.contains("syncPasskeyMask"));
  // The exact count catches both the unknown key being echoed and a field added to the answer
  // without a matching look at this test.
  EXPECT_EQ(in.size(), 31u);

  const std::string file = w.ts().appDir().File("data/orvane_integrations.json");
  const std::string bytes = ReadWholeFile(file);
  // The search runs over the raw bytes of the file, so a secret in clear is found wherever it
  // sits, including inside the nested provider config.
  for (const char* secret : {"sk_live_abcdefgh1234", "passkey-secret", "token-123456789"})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  // The word struct is needed because a function of the same name hides the type. The check on the
  // call is an ASSERT, as the mode would mean nothing if the file could not be read.
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask removes the file type bits, leaving the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The clear flag removes a secret; the info answer never carries one.
  w.Save({{"clearPaystackSecret", true}});
  const OJson after = w.Info()["integrations"];
  EXPECT_EQ(after["paystackSecretConfigured"], false);
  EXPECT_EQ(after["paystackSecretMask"], "");
}

// A provider's secret sent as a number, an array or an object is never written in clear: it
// counts as sent empty, so a stored secret stays.
TEST(IntegrationSettings, ASecretOfAnotherKindIsNeverStoredInClear) {
  MessagingWorld w;
  const std::string file = w.ts().appDir().File("data/orvane_integrations.json");
  // Each value is paired with the text that would appear in the file if the value were written out
  // as it came.
  const std::vector<std::pair<OJson, std::string>> odd = {
      {OJson(987654321987), "987654321987"},
      {OJson::array({"token-in-array"}), "token-in-array"},
      {OJson({{"k", "token-in-object"}}), "token-in-object"}};
  for (const auto& [value, secret] : odd) {
    w.Save({{"smsProviderConfig", {{"username", "u"}, {"apiKey", value}}}});
    EXPECT_EQ(ReadWholeFile(file).find(secret), std::string::npos) << secret;
    // No proper key has been saved yet in this loop, so an empty mask means the odd value was
    // dropped, not merely hidden.
    EXPECT_EQ(w.Info()["integrations"]["smsProviderConfig"]["apiKey"], "") << secret;
  }
  // With a real key stored first, the number 42 must act like an empty field: the mask still ends
  // in 5678 afterwards.
  w.Save({{"smsProviderConfig", {{"apiKey", "at-key-5678"}}}});
  w.Save({{"smsProviderConfig", {{"apiKey", 42}}}});
  EXPECT_EQ(w.Info()["integrations"]["smsProviderConfig"]["apiKey"], "...5678");
}

// The file is written behind the running server's back, so the first check also needs the settings
// to be read from disk on request. Saving an unrelated field then rewrites the file, and the old
// key must come out sealed. The last check proves that the sealed form can still be opened, since
// the mask is made from the key's own last characters.
TEST(IntegrationSettings, APlainSecretFromAnOlderFileIsReadAndSealedOnTheNextSave) {
  MessagingWorld w;
  const std::string file = w.ts().appDir().File("data/orvane_integrations.json");
  WriteWholeFile(file, "{\"mspaceApiKey\":\"plain-old-key-1234\"}");
  EXPECT_EQ(w.Info()["integrations"]["mspaceApiKeyMask"], "...1234");
  w.Save({{"mspaceUsername", "chama"}});
  EXPECT_EQ(ReadWholeFile(file).find("plain-old-key-1234"), std::string::npos);
  EXPECT_EQ(w.Info()["integrations"]["mspaceApiKeyMask"], "...1234");
}

TEST(MspaceSms, EachMethodSendsItsExactRequest) {
  MessagingWorld w;
  w.fake.Answer("POST", kMspacePath, {200, {}, "{\"message\":[{\"status\":111}]}"});
  // The environment's endpoint wins over the saved one.
  w.Save({{"mspaceApiKey", "k&y/1"},
          {"mspaceUsername", "chama <1>"},
          {"mspaceSenderId", "O'RV"},
          {"mspaceEndpoint", "https://elsewhere.invalid/smsapi/v2/sendtext"}});
  // The ampersand, quotes and angle brackets need different escaping in JSON, XML and a URL, so
  // one message tests all three.
  const std::string message = "Pay 100 & \"thanks\" <now>";

  struct Case {
    const char* method;
    std::string target, body, contentType;
  };
  // JSON escapes only the quotes. XML also turns the ampersand, the angle brackets and the
  // apostrophe into entities. GET puts its fields into path segments, so the slash in the key
  // "k&y/1" must become %2F or it would split the path, while the comma between recipients stays
  // as it is. The two POST bodies end with a line break that belongs to the exact bytes compared.
  const std::vector<Case> cases = {
      {"POST_JSON", kMspacePath,
       "{\"username\":\"chama "
       "<1>\",\"senderId\":\"O'RV\",\"recipient\":\"0712345678,254700000001\","
       "\"message\":\"Pay 100 & \\\"thanks\\\" <now>\"}\r\n",
       "application/json"},
      {"POST_XML", kMspacePath,
       "<sms><username>chama &lt;1&gt;</username><senderId>O&apos;RV</senderId>"
       "<recipient>0712345678,254700000001</recipient><message>Pay 100 &amp; &quot;thanks&quot; "
       "&lt;now&gt;</message></sms>\r\n",
       "application/xml"},
      {"GET",
       std::string(kMspacePath) + "/apikey=k%26y%2F1/username=chama%20%3C1%3E/senderId=O%27RV"
                                  "/recipient=0712345678,254700000001/message=Pay%20100%20%26%20"
                                  "%22thanks%22%20%3Cnow%3E",
       "", ""},
  };
  for (const Case& c : cases) {
    // The fake answers by method and target, so the GET case has to register its whole long path.
    // A wrongly encoded path finds no answer and fails the status check.
    w.fake.Answer(std::string(c.method) == "GET" ? "GET" : "POST", c.target,
                  {200, {}, "{\"message\":[{\"status\":111}]}"});
    // The channel is in capitals and the method comes with the request, not from the saved
    // settings, so this also covers case folding and the override for a single send.
    const ApiAnswer a = ApiPost(w.ts(), "/api/orvane/sms/send",
                                {{"recipient", "0712345678,254700000001"},
                                 {"message", message},
                                 {"channel", "MSPACE"},
                                 {"mspaceMethod", c.method}});
    EXPECT_EQ(a.status, 200) << c.method << a.raw;
    const FakeRequest r = w.Received().back();
    EXPECT_EQ(r.target, c.target) << c.method;
    EXPECT_EQ(r.body, c.body) << c.method;
    EXPECT_EQ(r.Header("Content-Type"), c.contentType) << c.method;
    // In the POST forms the key travels unescaped in a header. In the GET form it is already in
    // the path, so the header must be absent, which reads as empty here.
    EXPECT_EQ(r.Header("apikey"), std::string(c.method) == "GET" ? "" : "k&y/1") << c.method;
  }
}

TEST(MspaceSms, AnswersAreCountedLoggedAndCapped) {
  MessagingWorld w;
  w.Save({{"mspaceApiKey", "key"}, {"mspaceUsername", "u"}, {"mspaceSenderId", "s"}});
  const OJson send = {{"recipients", "0712345678"}, {"message", "hi"}};
  // The first two fields are what the fake sends back. The last three are what the server must
  // make of it: its own HTTP status, its answer and its log line.
  struct Case {
    int status;
    std::string body;
    long httpStatus;
    std::string expect;  // a fragment of the answer
    std::string logStatus;
  };
  // Status 111 counts as sent: two of them and one 102 give sentCount 2 of totalCount 3, and ok is
  // true because at least one got through. A lone 102 gives ok false, yet still with HTTP 200. A
  // body that is not JSON counts as accepted when the HTTP status is good. A 503 from the gateway
  // becomes a 502 to the caller, with the original code kept in httpStatus.
  const std::vector<Case> cases = {
      {200, "{\"message\":[{\"status\":111},{\"status\":111},{\"status\":102}]}", 200,
       "\"ok\":true,\"channel\":\"mspace\",\"sentCount\":2,\"totalCount\":3", "Sent (111)"},
      {200, "{\"message\":[{\"status\":102}]}", 200, "\"ok\":false,\"channel\":\"mspace\"",
       "Rejected"},
      {200, "accepted", 200,
       "{\"ok\":true,\"channel\":\"mspace\",\"message\":\"Message sent via MSpace.\","
       "\"raw\":\"accepted\"}",
       "Dispatched"},
      {503, "down", 502,
       "{\"ok\":false,\"httpStatus\":503,\"error\":\"Could not send via MSpace (error 503). Check "
       "your Username, Secret Key, and Sender ID.\"}",
       "Failed (HTTP 503)"},
  };
  for (const Case& c : cases) {
    w.fake.Answer("POST", kMspacePath, {c.status, {}, c.body});
    const ApiAnswer a = ApiPost(w.ts(), "/api/orvane/sms/send", send);
    EXPECT_EQ(a.status, c.httpStatus) << c.body;
    EXPECT_NE(a.raw.find(c.expect), std::string::npos) << a.raw;
    // Index 0 is the entry just written, since the log lists the newest first.
    EXPECT_EQ(w.Info()["smsLogs"][0]["status"], c.logStatus);
  }
  // With the four cases above this makes 54 sends, so the log must have dropped four entries. The
  // fake still answers 503 here, so failed sends fill the log as well.
  for (int i = 0; i < 50; ++i) ApiPost(w.ts(), "/api/orvane/sms/send", send);
  const OJson logs = w.Info()["smsLogs"];
  EXPECT_EQ(logs.size(), 50u);
  EXPECT_EQ(Keys(logs[0]),
            (std::vector<std::string>{"createdAt", "channel", "recipients", "status", "summary"}));

  // The second body also blanks the MSpace username, but it names the modem channel, so the
  // missing port must be what is reported.
  const std::vector<std::pair<OJson, std::string>> refusals = {
      {{{"message", "hi"}}, "Recipient phone number(s) and SMS message text are required."},
      {{{"recipient", "0712"},
        {"message", "hi"},
        {"mspaceUsername", ""},
        {"channel", "modem"},
        {"modemPort", ""}},
       "No modem port is selected. Click \"Scan Connected Hardware Now\" and choose your GSM "
       "modem's port first."},
  };
  for (const auto& [body, error] : refusals)
    ExpectRefusal(ApiPost(w.ts(), "/api/orvane/sms/send", body), 422, error);
}

TEST(MessagingProviders, EachProviderSendsItsRequest) {
  MessagingWorld w;
  struct Case {
    const char* channel;
    const char* provider;
    OJson config;
    // An empty header name marks a provider whose credentials go in the body, so there is no
    // header to compare.
    std::string target, contentType, header, headerValue, body, done;
  };
  const std::string basicTwilio = "Basic QUMxOnRvaw==";  // AC1:tok
  // Some rows hide a rule. The username "Sandbox" selects the sandbox base whatever its case. The
  // plus sign becomes %2B in form bodies, while vonage and meta_cloud get the number without it.
  // With no sender set, vonage uses the app's name. The Basic values are base64 of user and
  // password: "dTpr" is u:k and "YXBpOm1r" is api:mk. twilio_wa puts "whatsapp:" before both
  // numbers. ultramsg posts to the link in its own config, not to an environment base.
  const std::vector<Case> cases = {
      {"sms",
       "africastalking",
       {{"username", "Sandbox"}, {"apiKey", "atk"}, {"senderId", "CHAMA"}},
       "/AFRICASTALKING_SANDBOX/version1/messaging",
       "application/x-www-form-urlencoded",
       "apiKey",
       "atk",
       "username=Sandbox&to=%2B254712345678&message=Hi%20%26%20bye&from=CHAMA\r\n",
       "SMS sent via Africa's Talking!"},
      {"sms",
       "twilio",
       {{"accountSid", "AC1"}, {"authToken", "tok"}, {"fromNumber", "+1555"}},
       "/TWILIO/2010-04-01/Accounts/AC1/Messages.json",
       "application/x-www-form-urlencoded",
       "Authorization",
       basicTwilio,
       "To=%2B254712345678&From=%2B1555&Body=Hi%20%26%20bye\r\n",
       "SMS sent via Twilio!"},
      {"sms",
       "vonage",
       {{"apiKey", "vk"}, {"apiSecret", "vs"}},
       "/VONAGE/sms/json",
       "application/json",
       "",
       "",
       "{\"api_key\":\"vk\",\"api_secret\":\"vs\",\"from\":\"Tandaro — Chama, SACCO, Loans & "
       "Dividends\",\"to\":\"254712345678\",\"text\":\"Hi & bye\"}\r\n",
       "SMS sent via Vonage!"},
      {"sms",
       "clicksend",
       {{"username", "u"}, {"apiKey", "k"}},
       "/CLICKSEND/v3/sms/send",
       "application/json",
       "Authorization",
       "Basic dTpr",
       "{\"messages\":[{\"source\":\"orvane\",\"body\":\"Hi & "
       "bye\",\"to\":\"+254712345678\"}]}\r\n",
       "SMS sent via ClickSend!"},
      {"email",
       "resend",
       {{"apiKey", "rk"}, {"fromEmail", "a@b.c"}, {"fromName", "Chama"}},
       "/RESEND/emails",
       "application/json",
       "Authorization",
       "Bearer rk",
       "{\"from\":\"Chama <a@b.c>\",\"to\":[\"+254712345678\"],\"subject\":\"Dues\",\"text\":\"Hi "
       "& bye\"}\r\n",
       "Email sent cleanly!"},
      {"email",
       "sendgrid",
       {{"apiKey", "sg"}, {"fromEmail", "a@b.c"}, {"fromName", "Chama"}},
       "/SENDGRID/v3/mail/send",
       "application/json",
       "Authorization",
       "Bearer sg",
       "{\"personalizations\":[{\"to\":[{\"email\":\"+254712345678\"}]}],\"from\":{\"email\":"
       "\"a@b.c\",\"name\":\"Chama\"},\"subject\":\"Dues\",\"content\":[{\"type\":\"text/"
       "plain\",\"value\":\"Hi & bye\"}]}\r\n",
       "Email sent cleanly!"},
      {"email",
       "brevo",
       {{"apiKey", "bk"}, {"fromEmail", "a@b.c"}, {"fromName", "Chama"}},
       "/BREVO/v3/smtp/email",
       "application/json",
       "api-key",
       "bk",
       "{\"sender\":{\"email\":\"a@b.c\",\"name\":\"Chama\"},\"to\":[{\"email\":\"+254712345678\"}"
       "],\"subject\":\"Dues\",\"textContent\":\"Hi & bye\"}\r\n",
       "Email sent cleanly!"},
      {"email",
       "mailgun",
       {{"apiKey", "mk"}, {"fromEmail", "a@b.c"}, {"fromName", "Chama"}, {"domain", "mg.x"}},
       "/MAILGUN/v3/mg.x/messages",
       "application/x-www-form-urlencoded",
       "Authorization",
       "Basic YXBpOm1r",
       "from=Chama%20%3Ca%40b.c%3E&to=%2B254712345678&subject=Dues&text=Hi%20%26%20bye\r\n",
       "Email sent cleanly!"},
      {"email",
       "postmark",
       {{"apiKey", "pk"}, {"fromEmail", "a@b.c"}},
       "/POSTMARK/email",
       "application/json",
       "X-Postmark-Server-Token",
       "pk",
       "{\"From\":\"a@b.c\",\"To\":\"+254712345678\",\"Subject\":\"Dues\",\"TextBody\":\"Hi & "
       "bye\"}\r\n",
       "Email sent cleanly!"},
      {"whatsapp",
       "meta_cloud",
       {{"phoneNumberId", "99"}, {"accessToken", "mt"}},
       "/GRAPH/v21.0/99/messages",
       "application/json",
       "Authorization",
       "Bearer mt",
       "{\"messaging_product\":\"whatsapp\",\"to\":\"254712345678\",\"type\":\"text\",\"text\":{"
       "\"body\":\"Hi & bye\"}}\r\n",
       "WhatsApp message sent!"},
      {"whatsapp",
       "twilio_wa",
       {{"accountSid", "AC1"}, {"authToken", "tok"}, {"fromNumber", "+1555"}},
       "/TWILIO/2010-04-01/Accounts/AC1/Messages.json",
       "application/x-www-form-urlencoded",
       "Authorization",
       basicTwilio,
       "To=whatsapp%3A%2B254712345678&From=whatsapp%3A%2B1555&Body=Hi%20%26%20bye\r\n",
       "WhatsApp message sent!"},
      {"whatsapp",
       "ultramsg",
       {{"instanceUrl", w.fake.BaseUrl() + "/ULTRA/instance1/messages/chat"},
        {"accessToken", "ut"}},
       "/ULTRA/instance1/messages/chat",
       "application/json",
       "Authorization",
       "Bearer ut",
       "{\"token\":\"ut\",\"to\":\"+254712345678\",\"body\":\"Hi & bye\"}\r\n",
       "WhatsApp message sent!"},
  };
  for (const Case& c : cases) {
    // The settings keys shorten the channel name: "whatsapp" is saved as waProvider and
    // waProviderConfig, while sms and email keep their names.
    const std::string kind = std::string(c.channel) == "sms"     ? "sms"
                             : std::string(c.channel) == "email" ? "email"
                                                                 : "wa";
    w.Save({{kind + "Provider", c.provider}, {kind + "ProviderConfig", c.config}});
    // The fake answers 201, not 200, so the server must accept other success codes too.
    w.fake.Answer("POST", c.target, {201, {}, "{}"});
    // The same phone number is used for email, which works because the recipient is passed on
    // without a check of its form.
    const ApiAnswer a = ApiPost(w.ts(), "/api/orvane/messaging/send",
                                {{"channel", c.channel},
                                 {"recipient", "+254712345678"},
                                 {"subject", "Dues"},
                                 {"message", "Hi & bye"}});
    EXPECT_EQ(a.status, 200) << c.provider << a.raw;
    EXPECT_EQ(a.json["message"], c.done) << c.provider;
    const FakeRequest r = w.Received().back();
    EXPECT_EQ(r.target, c.target) << c.provider;
    EXPECT_EQ(r.Header("Content-Type"), c.contentType) << c.provider;
    if (!c.header.empty()) {
      EXPECT_EQ(r.Header(c.header), c.headerValue) << c.provider;
    }
    EXPECT_EQ(r.body, c.body) << c.provider;

    // This replaces the answer for the same target, so the provider saved above now fails. The
    // caller gets a 502 with the provider's own code in the text.
    w.fake.Answer("POST", c.target, {500, {}, "no"});
    const ApiAnswer failed =
        ApiPost(w.ts(), "/api/orvane/messaging/send",
                {{"channel", c.channel}, {"recipient", "+254712345678"}, {"message", "x"}});
    EXPECT_EQ(failed.status, 502) << c.provider;
    EXPECT_NE(failed.json["error"].get<std::string>().find("code 500"), std::string::npos)
        << failed.raw;
  }
}

TEST(MessagingProviders, RefusalsComeBeforeAnySend) {
  MessagingWorld w;
  const auto send = [&](const OJson& body) {
    return ApiPost(w.ts(), "/api/orvane/messaging/send", body);
  };
  // Nothing is saved yet, so the WhatsApp provider is the default direct_wa. That is a success
  // with no request sent: the directWa flag tells the caller to open WhatsApp itself.
  const ApiAnswer direct = send({{"channel", "whatsapp"}, {"recipient", "0712"}, {"message", "x"}});
  EXPECT_EQ(direct.raw,
            "{\"ok\":true,\"directWa\":true,\"message\":\"Opening WhatsApp directly.\"}");
  const OJson base = {{"recipient", "0712"}, {"message", "x"}};
  // The extra fields are laid over the base, which has no channel. The cases that name none are
  // treated as SMS, as their refusals show.
  const auto with = [&](OJson extra) {
    OJson body = base;
    body.update(extra);
    return body;
  };
  ExpectRefusal(send({{"message", "x"}}), 422, "Enter recipient and message first.");
  ExpectRefusal(send(with({{"channel", "fax"}})), 422, "Unknown messaging channel.");
  // With no config stored for a channel, a general refusal comes first, even when the request
  // names a provider.
  ExpectRefusal(send(with({{"provider", "twilio"}})), 422,
                "Save your SMS provider credentials first.");
  ExpectRefusal(send(with({{"channel", "email"}})), 422,
                "Save your Email provider settings first.");
  ExpectRefusal(send(with({{"channel", "whatsapp"}, {"provider", "ultramsg"}})), 422,
                "Save your WhatsApp Business settings first.");
  // Each channel now has an incomplete config, which moves the refusals on to the checks of the
  // single providers. The WhatsApp token is present, so in the ultramsg case it is the link, with
  // its file scheme, that is refused, with the same words as a missing one.
  w.Save({{"smsProviderConfig", {{"username", "u"}}},
          {"emailProviderConfig", {{"apiKey", "k"}, {"fromEmail", "a@b.c"}}},
          {"waProviderConfig", {{"instanceUrl", "file:///etc/passwd"}, {"accessToken", "t"}}}});
  const std::vector<std::pair<OJson, std::string>> refusals = {
      {{{"provider", "africastalking"}}, "Save your Africa's Talking Username & Secret Key first."},
      {{{"provider", "twilio"}}, "Save your Twilio Account ID, Secret Key & From Number first."},
      {{{"provider", "vonage"}}, "Save your Vonage Key & Secret first."},
      {{{"provider", "clicksend"}}, "Save your ClickSend Username & Secret Key first."},
      {{{"provider", "pigeon"}}, "Unsupported SMS provider."},
      {{{"provider", "mspace"}}, "Enter your MSpace Username, Secret Key, and Sender ID first."},
      {{{"channel", "email"}, {"provider", "mailgun"}}, "Enter your Mailgun domain."},
      {{{"channel", "email"}, {"provider", "pigeon"}},
       "Choose Resend, SendGrid, Brevo, Mailgun, or Postmark."},
      {{{"channel", "whatsapp"}, {"provider", "meta_cloud"}},
       "Save your Meta WhatsApp Phone Number ID & Access Key first."},
      {{{"channel", "whatsapp"}, {"provider", "twilio_wa"}},
       "Save Twilio WhatsApp credentials first."},
      {{{"channel", "whatsapp"}, {"provider", "ultramsg"}},
       "Save your WhatsApp Service Link & Access Key first."},
      {{{"channel", "whatsapp"}, {"provider", "pigeon"}}, "Unsupported WhatsApp provider."},
  };
  for (const auto& [extra, error] : refusals) ExpectRefusal(send(with(extra)), 422, error);
  // This covers the whole test, the direct WhatsApp answer included.
  EXPECT_TRUE(w.Received().empty());
}

TEST(SupportTickets, AnUndeliveredTicketIsKeptAndSentByTheNextCycle) {
  MessagingWorld w;
  // No answer set: the maker service answers 404, so the ticket is not delivered.
  const ApiAnswer filed = ApiPost(w.ts(), "/api/orvane/support-ticket",
                                  {{"name", "Wanjiru"}, {"phone", "0712"}, {"message", "Help"}});
  // The filing still gives the user a reference, made locally and told apart by its prefix.
  EXPECT_EQ(filed.json["synced"], false);
  EXPECT_EQ(filed.json["ticketRef"].get<std::string>().rfind("TCK-LOCAL-", 0), 0u);

  w.fake.Answer("POST", "/api/suite/support-ticket",
                {200, {}, "{\"ok\":true,\"ticket_ref\":\"TCK-42\"}"});
  // A provider request goes out as a support ticket. This one is delivered at once, so it takes
  // the remote reference. The subject says SMS though the request names no kind, and a fixed email
  // is filled in because only a contact was given.
  const ApiAnswer second =
      ApiPost(w.ts(), "/api/orvane/provider-request",
              {{"providerName", "Hormuud"}, {"country", "SO"}, {"contact", "0700"}});
  EXPECT_EQ(second.raw, "{\"ok\":true,\"synced\":true,\"ticketRef\":\"TCK-42\"}");
  const OJson sentRequest = OJson::parse(w.Received().back().body);
  EXPECT_EQ(sentRequest["subject"], "[PROVIDER REQUEST] SMS: Hormuud (SO)");
  EXPECT_EQ(sentRequest["email"], "providers@tandaro.app");

  // One cycle is run by hand, so the test need not wait for the timer. The ticket filed a moment
  // ago is due at once: its failed filing does not start the wait between tries.
  EXPECT_TRUE(w.ts().program().Manager().CloudSyncTick());
  const OJson tickets = w.Info()["tickets"];
  ASSERT_EQ(tickets.size(), 2u);
  // Newest first: the provider request sits at 0 and the earlier ticket at 1, now marked as sent
  // and carrying the default subject.
  EXPECT_EQ(tickets[0]["ticketRef"], "TCK-42");
  EXPECT_EQ(tickets[1]["synced"], true);
  EXPECT_EQ(tickets[1]["subject"],
            "Tandaro — Chama, SACCO, Loans & Dividends In-App Support Request");
  const OJson resent = OJson::parse(w.Received().back().body);
  EXPECT_EQ(resent["name"], "Wanjiru");
  // The try counter is local bookkeeping and must not travel with the ticket.
  EXPECT_FALSE(resent.contains("sendTries"));

  const std::vector<std::pair<OJson, std::string>> refusals = {
      {{{"email", "a@b.c"}, {"message", "x"}},
       "Please enter your name and describe how we can help."},
      {{{"name", "A"}, {"message", "x"}},
       "Please include your email or WhatsApp phone so we can reply."},
  };
  // These refusals come back with HTTP 200, unlike the messaging ones with 422, so a caller has to
  // read the body to notice them.
  for (const auto& [body, error] : refusals)
    ExpectRefusal(ApiPost(w.ts(), "/api/orvane/support-ticket", body), 200, error);
}

TEST(SupportTickets, AFailingTicketIsTriedOnceAMinuteAtMost) {
  MessagingWorld w;
  ApiPost(w.ts(), "/api/orvane/support-ticket",
          {{"name", "A"}, {"email", "a@b.c"}, {"message", "x"}});
  // The filing has already made one failed request, so the count starts after it.
  const size_t before = w.Received().size();
  EXPECT_TRUE(w.ts().program().Manager().CloudSyncTick());
  EXPECT_TRUE(w.ts().program().Manager().CloudSyncTick());
  // Two cycles in a row add only one request: the second falls inside the minute's wait.
  EXPECT_EQ(w.Received().size(), before + 1);
  // The count is 1, so the try made while filing is not included.
  EXPECT_EQ(w.Info()["tickets"][0]["sendTries"], 1);
}

TEST(SupportTickets, ATicketTriedFiftyTimesIsNoLongerResent) {
  MessagingWorld w;
  w.fake.Answer("POST", "/api/suite/support-ticket", {200, {}, "{\"ok\":true}"});
  // The two tickets stand on either side of the limit: 49 tries still allow the fiftieth, 50 allow
  // no more. Writing the file directly avoids fifty real rounds with their waits.
  WriteWholeFile(w.ts().appDir().File("data/orvane_tickets.json"),
                 "[{\"ticketRef\":\"TCK-LOCAL-1\",\"createdAt\":\"2026-01-01 10:00\","
                 "\"synced\":false,\"sendTries\":50},"
                 "{\"ticketRef\":\"TCK-LOCAL-2\",\"createdAt\":\"2026-01-01 10:00\","
                 "\"synced\":false,\"sendTries\":49}]");
  EXPECT_TRUE(w.ts().program().Manager().CloudSyncTick());
  // This must stop the test on failure, because the next line indexes the list.
  ASSERT_EQ(w.Received().size(), 1u);
  EXPECT_EQ(OJson::parse(w.Received()[0].body)["ticketRef"], "TCK-LOCAL-2");
  const OJson tickets = w.Info()["tickets"];
  // The ticket that used up its tries stays in the list, unsent, and is not deleted.
  EXPECT_EQ(tickets[0]["synced"], false);
  EXPECT_EQ(tickets[1]["synced"], true);
}

TEST(SupportTickets, ATicketFiledWhileTheResendIsOutIsKept) {
  MessagingWorld w;
  // The delay keeps the resend waiting for its answer long enough for the test to change the file
  // meanwhile.
  w.fake.Answer("POST", "/api/suite/support-ticket",
                {200, {}, "{\"ok\":true}", std::chrono::milliseconds(1500)});
  const std::string file = w.ts().appDir().File("data/orvane_tickets.json");
  const std::string pending =
      "{\"ticketRef\":\"TCK-LOCAL-1\",\"createdAt\":\"2026-01-01 10:00\",\"synced\":false}";
  WriteWholeFile(file, "[" + pending + "]");
  std::thread resend([&] { w.ts().program().Manager().CloudSyncTick(); });
  // After 500 of the 1500 milliseconds, the cycle should have read the list and be waiting on the
  // fake. A much shorter pause could write the file before the cycle reads it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  {
    // If the cycle held this lock while sending, the write would come only after it finished and
    // would undo the synced mark, failing the last check. The inner block matters too: the lock
    // must be released before join, or a resend waiting for it would never end.
    auto held = w.ts().program().Manager().Lock();
    // The new ticket goes in front, which moves the pending one from 0 to 1. The cycle must read
    // the list again and find its ticket by something other than position, or it would lose TCK-9
    // or mark the wrong entry.
    WriteWholeFile(file, "[{\"ticketRef\":\"TCK-9\",\"synced\":true}," + pending + "]");
  }
  resend.join();
  const OJson tickets = w.Info()["tickets"];
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_EQ(tickets[0]["ticketRef"], "TCK-9");
  EXPECT_EQ(tickets[1]["synced"], true);
}

TEST(ErrorReports, AnswerWhetherSentAndStoreNothing) {
  MessagingWorld w;
  // The fake has no answer for this path yet, so the report cannot be delivered.
  EXPECT_EQ(ApiPost(w.ts(), "/api/orvane/error-report", OJson::object()).json["sent"], false);
  w.fake.Answer("POST", "/api/suite/error-report", {200, {}, "{\"ok\":true}"});
  const ApiAnswer a = ApiPost(w.ts(), "/api/orvane/error-report", {{"error_stack", "at x"}});
  EXPECT_EQ(a.json["ok"], true);
  EXPECT_EQ(a.json["sent"], true);
  const OJson report = OJson::parse(w.Received().back().body);
  // The list fixes the names and their order, so a field added to what leaves the machine has to
  // be added here as well.
  EXPECT_EQ(Keys(report), (std::vector<std::string>{"app_slug", "app_name", "app_version", "os",
                                                    "machine_id", "section", "error_message",
                                                    "error_stack", "url", "user_agent"}));
  // Only the stack was sent, so the section and the message show the defaults.
  EXPECT_EQ(report["section"], "workspace");
  EXPECT_EQ(report["error_message"], "Unexpected display issue");
  // A report must not end up in the ticket queue, where it would be sent again later.
  EXPECT_FALSE(std::filesystem::exists(w.ts().appDir().File("data/orvane_tickets.json")));
}

TEST(Notifications, LoggedAlwaysAndShownWhenOnOrForced) {
  MessagingWorld w;
  const std::string bin = w.config.File("fakebin/");
  const std::string log = w.config.File("notify-send.log");
  // The script logs the number of arguments and then one argument per line, so a title split by a
  // shell or a lost argument would show.
  WriteWholeFile(
      bin + "notify-send",
      "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" + log + "'\n");
  ::chmod((bin + "notify-send").c_str(), 0755);
  // The fake's folder goes first so that it hides a real notify-send, and the old PATH stays for
  // other programs. It is set after the server has started, so the program must be looked up when
  // a notification is shown.
  ScopedEnv path("PATH", bin + ":" + std::string(::getenv("PATH")));
  const auto notify = [&](const OJson& body) {
    return ApiPost(w.ts(), "/api/orvane/notify", body).raw;
  };
  const std::string shown =
      "{\"ok\":true,\"osDelivered\":true,\"message\":\"Notification logged and dispatched to OS "
      "notification center.\"}";
  const std::string kept =
      "{\"ok\":true,\"osDelivered\":false,\"message\":\"Notification logged in app alert "
      "center.\"}";
  // The apostrophe would upset careless shell quoting, and the leading dash would pass for an
  // option without the "--" before the texts. The four arguments are the app name, "--", the title
  // and the body. The log is read straight after the answer, so the program must have finished by
  // then.
  EXPECT_EQ(notify({{"title", "Wanjiru's loan"}, {"body", "-due today"}}), shown);
  EXPECT_EQ(ReadWholeFile(log),
            "4\n--app-name=Tandaro — Chama, SACCO, Loans & Dividends\n--\nWanjiru's loan\n-due "
            "today\n");
  w.Save({{"notificationsEnabled", false}});
  // With the setting off, a notification is still stored. The force flag on the next one overrides
  // the setting for that call alone.
  EXPECT_EQ(notify({{"body", "quiet"}}), kept);
  EXPECT_EQ(notify({{"body", "forced"}, {"force", true}}), shown);
  // An empty body gets the same answer but is not stored: four calls so far leave three entries.
  EXPECT_EQ(notify({{"body", ""}}), kept);
  const OJson list = w.Info()["notifications"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["body"], "forced");
  // Entry 1 is the quiet one, sent without a title or a kind, so it shows the defaults.
  EXPECT_EQ(list[1]["title"], "Tandaro — Chama, SACCO, Loans & Dividends");
  EXPECT_EQ(list[1]["kind"], "info");
  // Thirty more make 33, of which the newest 25 stay, with the last one, n29, on top.
  for (int i = 0; i < 30; ++i) notify({{"body", "n" + std::to_string(i)}});
  EXPECT_EQ(w.Info()["notifications"].size(), 25u);
  EXPECT_EQ(w.Info()["notifications"][0]["body"], "n29");
}
