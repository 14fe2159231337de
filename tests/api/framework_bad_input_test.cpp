// Hostile input over every framework route, through the real server: texts of 1 MB, NUL
// characters, invalid UTF-8 and lone surrogates, numbers at the ends of the double range and
// beyond 64 bits, and booleans, arrays, objects and nulls where other kinds belong, in every
// member a route reads; whole bodies that are empty, not JSON, not an object or nested 10,000
// deep; hostile query values on the GET routes. Every answer must be JSON and either the
// route's own refusal (4xx, or a 5xx only where an outside service could not be reached) or a
// success whose stored value reads back exactly. A refused request changes nothing any screen
// reads back, and nothing is written outside AppDir.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/text_util.h"
#include "tests/api/framework_fixture.h"
#include "tests/support/integrity_check.h"
#include "tests/support/sanitizers.h"

namespace {

using namespace tandaro::test;

// ---- Hostile values, as raw JSON text ------------------------------------------------------

// The long text: 1 MB. Under the sanitizers, which run the same paths many times slower on
// texts that size, 64 KB.
#if TANDARO_UNDER_ASAN
constexpr size_t kLongTextBytes = 64u << 10;
#else
constexpr size_t kLongTextBytes = 1u << 20;
#endif

std::string LongText() {
  std::string text;
  while (text.size() < kLongTextBytes) text += "Wanjiru \xCE\xA9 Kamau-";  // a 2-byte letter
  return "  " + text + "  ";
}

// What every member is tried with. Values that make the body invalid JSON come too: the route
// then reads an empty object.
std::vector<std::string> AnyValues() {
  return {R"("Jane\u0000Doe")", R"("\u0000")",     "\"Bad \xFF\xFE bytes\"",
          R"("\ud800 alone")",  "true",            "12.5",
          "[1,2]",              R"({"a":"b"})",    "null",
          "1e308",              "-1e308",          "18446744073709551616",
          "1e400",              "-1",              "[]"};
}

// Text members are tried with the long text besides.
std::vector<std::string> TextValues() {
  std::vector<std::string> values = AnyValues();
  values.push_back(OJson(LongText()).dump());
  return values;
}

// ---- The table -----------------------------------------------------------------------------

// How a stored text reads back for a value of another kind.
enum class OtherKinds {
  kAsJsonText,  // its compact JSON text ("12.5", "[1,2]"); null as ""
  kAsEmpty,     // ""
};

// How a stored text reads back for a text.
enum class Texts {
  kTrimmed,            // without the blanks around it
  kTrimmedLowerCased,  // and with its ASCII letters in lower case (an e-mail address)
};

struct Member {
  const char* name;
  bool text;  // a text member (tried with the long text too)
  // Where a 200 answer's stored value is read back: a GET path and a JSON pointer in its
  // answer; nullptr when the route stores nothing to read back.
  const char* view = nullptr;
  const char* pointer = nullptr;
  OtherKinds others = OtherKinds::kAsJsonText;
  Texts texts = Texts::kTrimmed;
};

struct Route {
  const char* method;
  const char* path;
  OJson base;                         // a body the route acts on, before one member is replaced
  std::vector<Member> members;
  std::vector<std::string> refusals;  // its own messages (a trailing '*' matches a prefix)
  bool outbound = false;              // calls an outside service: 502/503 when it is unreachable
  bool refusesWith200 = false;        // its refusals carry status 200
  bool changesInBackground = false;   // starts work that changes the views after it answers
  int answersWithinSeconds = 5;
};

Member Text(const char* name) { return {name, true}; }
Member Other(const char* name) { return {name, false}; }
Member Stored(const char* name, const char* view, const char* pointer,
              OtherKinds others = OtherKinds::kAsJsonText, Texts texts = Texts::kTrimmed) {
  return {name, true, view, pointer, others, texts};
}

const char* const kNotSent = "Could not *";

std::vector<Route> Routes() {
  const std::string restoreFolder = "Selected backup archive file could not be read from folder.";
  return {
      {"POST", "/api/orvane/open-url", {{"url", "https://example.org/"}}, {Text("url")},
       {"Invalid or unsupported browser URL."}},
      {"POST", "/api/orvane/support-ticket",
       {{"name", "Amina"}, {"email", "amina@example.org"}, {"message", "Help"}},
       {Text("name"), Text("email"), Text("phone"), Text("subject"), Text("message")},
       {"Please enter your name and describe how we can help.",
        "Please include your email or WhatsApp phone so we can *"},
       true, true},
      {"POST", "/api/orvane/integrations", {{"defaultPrinter", "Till"}},
       {Stored("paystackPublicKey", "/api/orvane/info", "/integrations/paystackPublicKey",
               OtherKinds::kAsEmpty),
        Stored("defaultPrinter", "/api/orvane/info", "/integrations/defaultPrinter",
               OtherKinds::kAsEmpty),
        Stored("mspaceUsername", "/api/orvane/info", "/integrations/mspaceUsername",
               OtherKinds::kAsEmpty),
        Text("paystackSecretKey"), Text("paypalMode"), Text("mspaceEndpoint"), Text("modemImei"),
        Text("syncRoomCode"), Other("smsProviderConfig"), Other("cloudSyncEnabled"),
        Other("notificationsEnabled")},
       {}},
      {"POST", "/api/orvane/hardware/print", {{"content", "Receipt"}, {"printerName", "Till"}},
       {Text("printerName"), Text("title"), Text("content")},
       {"Printer spooler could not dispatch job *", "Nothing to print*", "No printer*"}},
      {"POST", "/api/orvane/hardware/cash-drawer", {{"printerName", "Till"}},
       {Text("printerName")},
       {"*"}},
      {"POST", "/api/orvane/hardware/scan", OJson::object(), {}, {}},
      {"POST", "/api/orvane/sms/send",
       {{"recipient", "0711000001"}, {"message", "Meeting at 6"}, {"channel", "mspace"}},
       {Text("recipient"), Text("recipients"), Text("message"), Text("channel")},
       {"Recipient phone number(s) and SMS message text are required.",
        "Enter your MSpace Username, Secret Key, and Sender ID *", "*"},
       true},
      {"POST", "/api/orvane/messaging/send",
       {{"recipient", "0711000001"}, {"message", "Meeting at 6"}, {"channel", "email"}},
       {Text("recipient"), Text("message"), Text("channel"), Text("provider"), Text("subject")},
       {"Enter recipient and message first.", "Unknown messaging channel.", "*"},
       true},
      {"POST", "/api/orvane/provider-request",
       {{"providerName", "Celcom"}, {"contact", "amina@example.org"}},
       {Text("providerName"), Text("channel"), Text("country"), Text("contact"), Text("notes"),
        Text("businessName")},
       {"Enter the provider name you would like us to add.", "Please include your email *"},
       true, true},
      {"POST", "/api/orvane/customer-paystack/charge",
       {{"amount", 100}, {"phone", "0711000001"}, {"email", "a@example.org"}},
       {Other("amount"), Text("phone"), Text("email"), Text("description"), Other("hostedOnly")},
       {"Enter a payment amount greater than zero.", "The payment amount is too large.",
        "Merchant Paystack Secret Key not configured.", "Paystack *",
        "Configure your Merchant Paystack Secret Key *"},
       true},
      {"POST", "/api/orvane/customer-paypal/create", {{"amountUsd", 10}},
       {Other("amountUsd"), Text("description"), Other("openBrowser")},
       {"Enter a valid USD amount greater than 0.", "Merchant PayPal credentials not configured.",
        "Save your Merchant PayPal Client ID and Secret Key above first.",
        "Could not create PayPal order.", "PayPal *"},
       true},
      {"POST", "/api/orvane/sync/import",
       {{"actions", OJson::array({{{"method", "GET"}, {"path", "/api/state"}}})}},
       {Other("actions")},
       {}},
      {"POST", "/api/orvane/sync/cloud-now", {{"syncRoomCode", "ROOM1"}, {"syncPasskey", "pass"}},
       {Text("syncRoomCode"), Text("syncPasskey")},
       {"Enter your Team Sync Code and Team Sync Password *", kNotSent},
       true},
      {"POST", "/api/orvane/notify", {{"title", "Meeting"}, {"body", "At six"}},
       {Text("title"), Text("body"), Text("kind"), Other("force")},
       {}},
      {"POST", "/api/orvane/backup/run-now", {{"passphrase", "Harambee-2025"}},
       {Text("passphrase"), Text("networkFolder"), Text("cloudEmail"), Other("downloadBase64"),
        Other("uploadToCloud")},
       {"Enter a backup password of at least 4 characters.", "Could not save backup to *",
        "Remote Cloud *"},
       true, false, false,
       15},  // the key derivation hashes the password 4,097 times: 1 MB takes about 3 s
      {"POST", "/api/orvane/backup/restore",
       {{"passphrase", "Harambee-2025"}, {"filePath", "/nowhere/x.orvbkp"}},
       {Text("passphrase"), Text("dataBase64"), Text("filePath")},
       {"Enter your backup password to unlock and restore this backup.",
        "Uploaded backup file could not be decoded.",
        "Select a saved backup from the list or choose a backup file to restore.", restoreFolder,
        "This file is not a valid Orvane backup copy.", "This backup file appears *"}},
      {"POST", "/api/orvane/backup/cloud/status",
       {{"cloudEmail", "a@example.org"}, {"passphrase", "Harambee-2025"}},
       {Text("cloudEmail"), Text("passphrase")},
       {"*"},
       true},
      {"POST", "/api/orvane/backup/cloud/restore",
       {{"backupId", "b1"}, {"passphrase", "Harambee-2025"}},
       {Text("backupId"), Text("passphrase"), Text("cloudEmail")},
       {"Select a Remote Cloud backup to restore.",
        "Enter your Backup Password (at least 4 characters) *",
        "Could not read Remote Cloud backup.", "Remote Cloud *", "Set a backup password *",
        "Could not download backup from Remote Cloud. Check your internet connection."},
       true},
      {"POST", "/api/orvane/backup/cloud/delete", {{"backupId", "b1"}},
       {Text("backupId"), Text("cloudEmail")},
       {"Missing backup ID.", "*"},
       true},
      {"POST", "/api/orvane/backup/config", {{"interval", "weekly"}},
       {Stored("networkFolder", "/api/orvane/backup/status", "/config/networkFolder",
               OtherKinds::kAsEmpty),
        Stored("cloudEmail", "/api/orvane/backup/status", "/config/cloudEmail", OtherKinds::kAsEmpty,
               Texts::kTrimmedLowerCased),
        Text("interval"), Text("passphrase"), Text("localFolder"), Other("keepCount"),
        Other("enabled"), Other("notificationsEnabled")},
       {"Enter a backup password of at least 4 characters.", "Set a backup password *"}},
      {"POST", "/api/orvane/backup/pick-folder", {{"initialPath", "/tmp"}},
       {Text("initialPath")},
       {}},
      {"POST", "/api/orvane/business-profile", {{"tradingName", "Upendo Traders"}},
       {Stored("tradingName", "/api/orvane/business-profile", "/profile/tradingName"),
        Stored("kraPin", "/api/orvane/business-profile", "/profile/kraPin")},
       {}},
      {"POST", "/api/orvane/customers", {{"name", "Amina Njeri"}, {"phone", "0711000001"}},
       {Stored("name", "/api/orvane/customers", "/customers/0/name"),
        Stored("address", "/api/orvane/customers", "/customers/0/address"),
        Stored("notes", "/api/orvane/customers", "/customers/0/notes"), Text("id"),
        Text("action"), Text("phone")},
       {"Enter customer name."}},
      {"DELETE", "/api/orvane/customers", {{"id", "CUST-1"}}, {Text("id")}, {}},
      {"POST", "/api/orvane/error-report", {{"error_message", "Blank screen"}},
       {Text("section"), Text("error_message"), Text("error_stack"), Text("url"),
        Text("user_agent")},
       {},
       true},
      {"POST", "/api/orvane/rbac/login", {{"username", "admin"}, {"pin", "1234"}},
       {Text("userId"), Text("username"), Text("pin")},
       {"User account not found."}},
      {"POST", "/api/orvane/rbac/logout", {{"token", "ORVSESS-0"}}, {Text("token")}, {}},
      {"POST", "/api/orvane/rbac/audit", {{"event", "Opened the till"}},
       {Text("event"), Text("actor"), Text("token")},
       {}},
      {"POST", "/api/orvane/rbac/save", {{"auditNote", "Checked"}},
       {Text("token"), Text("adminPin"), Other("enabled"), Other("requireLoginOnStart"),
        Other("autoLockMinutes"), Other("roles"), Other("users"), Text("auditNote")},
       {"At least one active Owner / Administrator account must remain enabled.",
        "Set a 4-8 digit PIN on your Owner / Administrator account *"}},
      // Last: the round it starts resends the tickets filed above.
      {"POST", "/api/orvane/check-update", OJson::object(), {}, {}, true, false, true},
      {"POST", "/api/orvane/restart-update", OJson::object(), {}, {}},
  };
}

// ---- Checks --------------------------------------------------------------------------------

// A server at rest: its staff document on disk (the default one, built afresh for every answer
// while there is no file, carries the time of the answer) and its start-up round of the maker
// service over, so nothing changes the views but the requests.
class Server : public FrameworkServer {
 public:
  Server() {
    ApiPost(ts(), "/api/orvane/rbac/audit", {{"event", "Opened for the test"}});
    // The round starts from "up_to_date", passes through "checking" and ends "offline" (the
    // maker service is out of reach): a view taken before its end changes under the requests.
    for (int i = 0; i < 500; ++i) {
      const OJson status = ApiGet(ts(), "/api/orvane/info").json["update"]["status"];
      if (status != "up_to_date" && status != "checking") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

bool IsRouteRefusal(const Route& r, const std::string& message) {
  for (const std::string& known : r.refusals) {
    if (!known.empty() && known.back() == '*' ? message.rfind(known.substr(0, known.size() - 1),
                                                              0) == 0
                                              : message == known)
      return true;
  }
  return false;
}

// The body with `name` set to the raw JSON text `raw` (which may be malformed on purpose).
std::string BodyWith(OJson base, const char* name, const std::string& raw) {
  base.erase(name);
  const std::string rest = base.dump();
  return "{" + OJson(name).dump() + ":" + raw + (rest == "{}" ? "}" : "," + rest.substr(1));
}

std::string Shown(const std::string& text) {
  return text.size() > 60 ? text.substr(0, 40) + "...(" + std::to_string(text.size()) + " bytes)"
                          : text;
}

// What a stored text member reads back as, for the value sent.
std::optional<OJson> StoredAs(const Member& m, const OJson& sent) {
  if (sent.is_discarded()) return std::nullopt;  // not JSON: nothing was read
  if (sent.is_string()) {
    const std::string text = tandaro::text::Trim(sent.get<std::string>());
    return OJson(m.texts == Texts::kTrimmed ? text : tandaro::text::LowerAscii(text));
  }
  if (m.others == OtherKinds::kAsEmpty || sent.is_null()) return OJson("");
  return OJson(sent.dump());
}

// Sends one request and checks the answer's form; returns it.
ApiAnswer Send(Server& s, const Route& r, const std::string& body) {
  const auto start = std::chrono::steady_clock::now();
  const ApiAnswer a = ToApiAnswer(HttpRequest(r.method, s.ts().Url(r.path), body));
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::seconds(r.answersWithinSeconds))
      << "slow answer";
  EXPECT_TRUE(a.json.is_object() && !a.json.empty() && a.json.begin().key() == "ok")
      << a.status << " " << Shown(a.raw);
  if (!a.json.is_object()) return a;
  const bool ok = a.json.value("ok", false);
  if (ok) {
    EXPECT_EQ(a.status, 200) << Shown(a.raw);
  } else if (a.json.contains("cancelled") || a.json.contains("opened")) {
    // the folder chooser closed, the browser did not start: answers, not refusals
  } else if (r.refusesWith200 && a.status == 200) {
    EXPECT_TRUE(IsRouteRefusal(r, a.json.value("error", ""))) << Shown(a.raw);
  } else {
    EXPECT_TRUE((a.status >= 400 && a.status < 500) ||
                (r.outbound && (a.status == 502 || a.status == 503)))
        << a.status << " " << Shown(a.raw);
    const std::string message = a.json.value("error", "");
    EXPECT_TRUE(IsRouteRefusal(r, message)) << "not the route's refusal: " << Shown(message);
  }
  return a;
}

// Each member of a route with each hostile value. The views every screen reads must stay as
// they were after a refusal, and a success must store exactly what the member reads back as.
// One test per route, each with a server of its own, so the records of one do not weigh on the
// views of the next.
class EveryMember : public ::testing::TestWithParam<size_t> {};

TEST_P(EveryMember, IsRefusedOrStoredExactly) {
  const Route r = Routes()[GetParam()];
  TempDir workingFolder;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(workingFolder.path());
  {
    Server s;
    // A route without refusals of its own must answer every row with success (Send checks it),
    // so what the views were before a row is needed only where a refusal may come.
    const bool mayRefuse = !r.refusals.empty();
    std::string views = mayRefuse ? s.Views() : "";
    for (const Member& m : r.members)
      for (const std::string& raw : m.text ? TextValues() : AnyValues()) {
        SCOPED_TRACE(std::string(m.name) + " = " + Shown(raw));
        const ApiAnswer a = Send(s, r, BodyWith(r.base, m.name, raw));
        if (HasFailure()) break;
        if (!a.json.value("ok", false)) {
          if (mayRefuse) {
            EXPECT_EQ(s.Views(), views) << "a refused request changed what is shown";
          }
          continue;
        }
        if (m.view) {
          const std::optional<OJson> expected = StoredAs(m, OJson::parse(raw, nullptr, false));
          if (expected) {
            const OJson shown = ApiGet(s.ts(), m.view).json;
            const OJson::json_pointer at(m.pointer);
            ASSERT_TRUE(shown.contains(at)) << Shown(shown.dump());
            EXPECT_EQ(shown[at], *expected) << "read back differs";
          }
        }
        if (mayRefuse) views = s.Views();
      }
    EXPECT_EQ(ApiGet(s.ts(), "/api/orvane/info").status, 200);
    EXPECT_EQ(IntegrityCheck(s.ts().db().DbPath()), "ok");
  }
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(workingFolder.path()))
      << "something was written outside AppDir";
}

// "POST /api/orvane/backup/run-now" as "POST_backup_run_now".
std::string RouteName(const ::testing::TestParamInfo<size_t>& info) {
  const Route r = Routes()[info.param];
  std::string name = std::string(r.method) + "_";
  for (const char* c = r.path + std::string("/api/orvane/").size(); *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(FrameworkBadInput, EveryMember,
                         ::testing::Range(size_t{0}, Routes().size()), RouteName);

std::string Nested(const std::string& open, const std::string& inner, const std::string& close,
                   size_t depth) {
  std::string text;
  text.reserve(depth * (open.size() + close.size()) + inner.size());
  for (size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// Whole bodies that are not a JSON object are read as an empty one: the same answer as "{}".
// A body nested deeper than any request needs is refused before a route reads it.
TEST(FrameworkBadInput, WholeBodies) {
  Server s;
  const std::vector<std::string> notObjects = {
      "", "   ", "not json", std::string("\0\0\0", 3), std::string("{\"a\":\"x\0y\"}", 11),
      "\xFF\xFE{}", "[]", "null", "12", "\"text\"", "{\"a\":", "{}}"};
  const std::string tooDeep = "Request body is nested too deeply.";
  const std::vector<std::string> deep = {Nested("[", "", "]", 10000),
                                         Nested("{\"a\":", "1", "}", 10000),
                                         "{\"name\":" + Nested("[", "", "]", 10000) + "}",
                                         "{\"name\":" + Nested("{\"a\":", "1", "}", 100000) + "}"};
  for (const Route& r : Routes()) {
    SCOPED_TRACE(std::string(r.method) + " " + r.path);
    const ApiAnswer empty = ToApiAnswer(HttpRequest(r.method, s.ts().Url(r.path), "{}"));
    for (const std::string& body : notObjects) {
      SCOPED_TRACE(Shown(body));
      const ApiAnswer a = Send(s, r, body);
      EXPECT_EQ(a.status, empty.status);
      EXPECT_EQ(a.json.value("error", ""), empty.json.value("error", ""));
    }
    for (const std::string& body : deep) {
      SCOPED_TRACE(Shown(body));
      const std::string before = s.Views();
      const ApiAnswer a = ToApiAnswer(HttpRequest(r.method, s.ts().Url(r.path), body));
      EXPECT_EQ(a.status, 400);
      EXPECT_EQ(a.raw, "{\"ok\":false,\"error\":\"" + tooDeep + "\"}");
      if (!r.changesInBackground) {
        EXPECT_EQ(s.Views(), before);
      }
    }
    if (HasFailure()) return;
  }
}

// Query values of the GET routes and the customer delete: long, NUL, invalid UTF-8, paths that
// climb out of a folder.
TEST(FrameworkBadInput, QueryValues) {
  Server s;
  const std::string values[] = {std::string(4000, 'Z'), "%00", "a%00b.orvbkp", "%FF%FE",
                                "%C0%AF",              "..%2F..%2Fetc%2Fpasswd",
                                "..%2F..%2Fdata%2Ftandaro.sqlite3.orvbkp", "%2Fetc%2Fpasswd",
                                "%0A%0D",              "-1"};
  const struct {
    const char* method;
    const char* pathAndKey;
    std::vector<std::string> refusals;
  } routes[] = {
      {"GET", "/api/orvane/customer-paystack/verify?reference=",
       {"Missing reference.", "Merchant Paystack Secret Key not configured."}},
      {"GET", "/api/orvane/customer-paypal/verify?orderId=",
       {"Missing orderId.", "Merchant PayPal credentials not configured."}},
      {"GET", "/api/orvane/backup/download?file=",
       {"Invalid backup filename.", "Backup archive file not found on disk."}},
      {"GET", "/api/orvane/backup/download?file=x.orvbkp&source=",
       {"Backup archive file not found on disk."}},
      {"GET", "/api/orvane/rbac/config?token=", {}},
      {"GET", "/api/orvane/rbac/config?_orv_tok=", {}},
      {"DELETE", "/api/orvane/customers?id=", {}},
  };
  for (const auto& r : routes)
    for (const std::string& v : values) {
      SCOPED_TRACE(std::string(r.method) + " " + r.pathAndKey + Shown(v));
      const std::string before = s.Views();
      const ApiAnswer a = ToApiAnswer(HttpRequest(r.method, s.ts().Url(r.pathAndKey + v), ""));
      ASSERT_TRUE(a.json.is_object()) << a.status << " " << Shown(a.raw);
      if (a.status != 200) {
        EXPECT_TRUE(a.status >= 400 && a.status < 500) << a.raw;
        const std::string error = a.json.value("error", "");
        EXPECT_NE(std::find(r.refusals.begin(), r.refusals.end(), error), r.refusals.end())
            << error;
      }
      if (std::string(r.method) == "GET") {
        EXPECT_EQ(s.Views(), before);
      }
    }
  for (const char* path : {"/api/orvane/info", "/api/orvane/sync/ping", "/api/orvane/sync/export",
                           "/api/orvane/hardware/scan", "/api/orvane/backup/status"})
    EXPECT_EQ(ApiGet(s.ts(), std::string(path) + "?x=%00%FF&" + std::string(4000, 'q')).status,
              200)
        << path;
}

}  // namespace
