// Hostile values in every member of every ledger endpoint, over HTTP: texts of 1 MB, NUL
// characters, invalid UTF-8 and lone surrogates, numbers at the ends of the double range,
// NaN-like texts, ids beyond 32 bits, and booleans, arrays and objects where numbers or texts
// belong. Each answer must be the route's own refusal, a 500 for a body the JSON parser rejects,
// or a 200 whose stored value reads back exactly through the state document or the view
// endpoints. After every case the state document must stay free of nulls (JSON has no
// infinity), and the database must pass integrity_check.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "documents/ureceipt.h"
#include "base/text_util.h"
#include "platform/clock.h"
#include "tests/api/api_client.h"
#include "tests/support/integrity_check.h"

namespace {

using namespace tandaro::test;

const char* const kCheck = "Please check the entered details and try again.";

// ---- Hostile values, as raw JSON text ------------------------------------------------------

std::string MegabyteText() {
  std::string text;
  while (text.size() < (1u << 20)) text += "Wanjiru \xCE\xA9 Kamau-";  // with a 2-byte letter
  return text;
}

// The two 1 MB texts come last, so the cases before them read back small documents.
std::vector<std::string> TextValues() {
  return {R"("Jane\u0000Doe")",      // NUL inside
          R"("\u0000\u0000")",       // nothing but NULs (trimmed away)
          "\"Bad \xFF\xFE bytes\"",  // invalid UTF-8
          "\"over\xC0\xAFlong\"",    // overlong encoding
          R"("\ud800 alone")",       // lone surrogate
          "true",
          "12.5",
          "[1,2]",
          R"({"a":"b"})",
          "null",
          OJson(MegabyteText()).dump(),
          OJson(std::string(1u << 20, 'W')).dump()};  // one 1 MB word
}

// Each hostile number with what the API reads from it, stated: nothing where the member is
// not a usable number and falls back to its default. Bodies that are not JSON (NaN, 1e400) are
// answered 500 and never read.
struct NumberRead {
  std::string raw;
  std::optional<double> read;
};
std::vector<NumberRead> NumberValues() {
  return {{"1e308", 1e308},        {"-1e308", -1e308},        {"4.9e-324", 4.9e-324},
          {"1e12", 1e12},          {"1e400", {}},             {"-1e400", {}},
          {"NaN", {}},             {"Infinity", {}},          {R"("NaN")", {}},
          {R"("Infinity")", {}},   {R"("-Infinity")", {}},    {R"("12")", {}},
          {"true", {}},            {"[]", {}},                {"{}", {}},
          {"null", {}}};
}

// Whole numbers: a fraction is cut towards zero; beyond the 64-bit range, or not a number at
// all, the member falls back to its default.
struct IntRead {
  std::string raw;
  std::optional<int64_t> read;
};
std::vector<IntRead> IntValues() {
  return {{"4294967297", 4294967297},
          {"9.3e18", {}},  // beyond INT64_MAX
          {"-1", -1},
          {"1.5", 1},
          {"18446744073709551615", {}},
          {"-9223372036854775808", INT64_MIN},
          {"1e308", {}},
          {R"("7")", {}},
          {"true", {}},
          {"[3]", {}},
          {"{}", {}}};
}

// The stated read of a value sent, looked up by its JSON text (not by ==, which holds between
// -1 and 18446744073709551615).
template <typename Read>
auto StatedRead(const std::vector<Read>& values, const OJson& sent) -> decltype(Read::read) {
  for (const Read& v : values) {
    const OJson parsed = OJson::parse(v.raw, nullptr, false);
    if (!parsed.is_discarded() && parsed.dump() == sent.dump()) return v.read;
  }
  ADD_FAILURE() << "no stated read for " << sent.dump();
  return {};
}

// ---- The table -----------------------------------------------------------------------------

enum class Kind { kText, kNumber, kInt };

// What a 200 answer must show: the stored value read back, and what it must equal for the value
// sent (nullopt: nothing to compare, e.g. an id that names no record).
struct Field {
  const char* name;
  Kind kind;
  std::function<std::optional<OJson>(const OJson& sent)> expect;
  const char* readKey;  // key in the record read back; nullptr: compared in a view document
};

struct Endpoint {
  const char* path;
  std::vector<std::string> refusals;  // the route's own texts (a trailing '*' matches a prefix)
  std::function<OJson(TestServer&)> baseBody;
  // The record a 200 answer created or changed, as the state document or a view shows it.
  std::function<OJson(TestServer&, const OJson& answer)> readBack;
  std::vector<Field> fields;
};

std::string Trimmed(const std::string& s) { return tandaro::text::Trim(s); }

// A text member: the text as the store keeps it, or the route's default for another JSON type.
Field Text(const char* name, const char* readKey,
           std::function<std::string(const std::string&)> store,
           std::optional<std::string> fallback) {
  return {name, Kind::kText,
          [store, fallback](const OJson& sent) -> std::optional<OJson> {
            if (sent.is_string()) return OJson(store(sent.get<std::string>()));
            if (fallback) return OJson(store(*fallback));
            return std::nullopt;
          },
          readKey};
}
Field Text(const char* name, const char* readKey, std::optional<std::string> fallback = "") {
  return Text(name, readKey, Trimmed, fallback);
}
// A number member: `store` maps the number read (or the default) to the value kept. Without a
// default (settings), another JSON type leaves the stored value as it was: nothing to compare.
Field Number(
    const char* name, const char* readKey, std::optional<double> fallback,
    std::function<double(double)> store = [](double v) { return v; }) {
  return {name, Kind::kNumber,
          [store, fallback](const OJson& sent) -> std::optional<OJson> {
            std::optional<double> read = StatedRead(NumberValues(), sent);
            if (!read) read = fallback;
            if (!read) return std::nullopt;
            return OJson(store(*read));
          },
          readKey};
}
Field Integer(
    const char* name, const char* readKey, int64_t fallback,
    std::function<int64_t(int64_t)> store = [](int64_t v) { return v; }) {
  return {name, Kind::kInt,
          [store, fallback](const OJson& sent) -> std::optional<OJson> {
            return OJson(store(StatedRead(IntValues(), sent).value_or(fallback)));
          },
          readKey};
}
// A member checked only through the route's refusals and the general checks.
Field Unchecked(const char* name, Kind kind) {
  return {name, kind, [](const OJson&) { return std::optional<OJson>(); }, nullptr};
}

double NonNegative(double v) { return v >= 0 ? v : 0; }

// A text that falls back to a value of the day when it is empty after trimming.
std::function<std::string(const std::string&)> OrWhenEmpty(std::string (*make)()) {
  return [make](const std::string& s) { return Trimmed(s).empty() ? make() : Trimmed(s); };
}
std::string Today() { return tandaro::clock::NowText("%Y-%m-%d"); }
std::string DefaultCycle() { return tandaro::clock::NowText("%Y") + " Rotational Cycle"; }

OJson FindIn(const OJson& list, const char* key, const OJson& value) {
  for (const OJson& row : list)
    if (row[key] == value) return row;
  return OJson();
}

// A number for names and codes that must differ from case to case on the same server.
std::string Unique() {
  static int n = 0;
  return std::to_string(++n);
}

int64_t NewMember(TestServer& ts, double shares) {
  return AddMember(ts, "BASE" + Unique(), "Base Member", shares);
}

std::vector<Endpoint> Endpoints() {
  const auto state = [](TestServer& ts) { return ApiGet(ts, "/api/state").json; };
  const auto settings = [state](TestServer& ts, const OJson&) { return state(ts)["settings"]; };
  // A settings member of another JSON type keeps the stored value: nothing to compare.
  const auto setting = [](const char* name, std::function<std::string(const std::string&)> store) {
    return Text(name, name, store, std::nullopt);
  };
  std::vector<Endpoint> list;

  list.push_back(
      {"/api/member",
       {kCheck, "Please enter the Member Number (e.g. CHM001).",
        "Please enter the Member Full Name.",
        "Please enter opening amounts of at most KES 1,000,000,000,000.00.",
        "A phone number has figures only: *", "A Kenyan mobile number has 10 figures*",
        "National ID *"},
       [](TestServer&) {
         return OJson{
             {"memberNo", "CHM" + Unique()}, {"fullName", "Amina Njeri"}, {"openingShares", 100}};
       },
       [state](TestServer& ts, const OJson& a) {
         return FindIn(state(ts)["members"], "id", a["memberId"]);
       },
       {Text("memberNo", "memberNo", TChamaDB::NormalizeMemberNo, ""), Text("fullName", "fullName"),
        Text("nationalId", "nationalId"), Text("phoneNo", "phoneNo", TChamaDB::NormalizePhone, ""),
        Text("nextOfKin", "nextOfKin"), Number("openingShares", "sharesKES", 0, NonNegative),
        Number("openingWelfare", "welfareKES", 0, NonNegative)}});

  list.push_back(
      {"/api/settings",
       {kCheck, "Please enter the Chama / SACCO Group Name."},
       [](TestServer& ts) {
         NewMember(ts, 2000);  // so the state document derives member figures
         return OJson::object();
       },
       settings,
       {setting("groupName", Trimmed), setting("groupType", Trimmed), setting("motto", Trimmed),
        setting("receiptFooter", Trimmed), setting("logoDataURI", Trimmed),
        setting("brandColor",
                [](const std::string& s) {
                  return Trimmed(s).empty() ? std::string("#7c3aed") : Trimmed(s);
                }),
        setting("sign3Title", Trimmed),
        Number("maxLoanMultiplier", "maxLoanMultiplier", std::nullopt,
               [](double v) { return v < 1 ? 1 : std::min(v, 100.0); }),
        Number("defaultMonthlyRatePct", "defaultMonthlyRatePct", std::nullopt,
               [](double v) { return v < 0 ? 0 : v; }),
        Number("reserveRetainPct", "reserveRetainPct", std::nullopt,
               [](double v) { return v < 0 ? 0 : std::min(v, 90.0); }),
        Number("dividendNetOfCosts", "dividendNetOfCosts", std::nullopt,
               [](double v) { return v < 0 ? 0 : std::min(v, 1.0); })}});

  list.push_back(
      {"/api/preset",
       {kCheck},
       [](TestServer&) { return OJson::object(); },
       settings,
       {Text(
           "groupType", "groupType",
           [](const std::string& s) {
             const std::string key = tandaro::text::LowerAscii(Trimmed(s));
             for (const char* known : {"sacco", "investment_chama", "welfare", "diaspora"})
               if (key == known) return key;
             return std::string("table_banking");
           },
           "table_banking")}});

  const auto loanRecord = [state](TestServer& ts, const OJson& a) {
    OJson loan = FindIn(state(ts)["loans"], "loanNo", a["loanNo"]);
    loan["voucher"] = ApiGet(ts, "/api/loan-view?no=" + a["loanNo"].get<std::string>()).json;
    return loan;
  };
  list.push_back(
      {"/api/loan",
       {kCheck, "Loan Principal must be greater than KES 0.",
        "Please select a registered member first.", "LOAN LIMIT EXCEEDED: *",
        "GUARANTOR REQUIRED: *", "INSUFFICIENT GUARANTOR SHARES: *"},
       [](TestServer& ts) {
         return OJson{{"memberId", NewMember(ts, 1e6)},
                      {"principalKES", 1000},
                      {"purposeNote", "Stock for the shop"}};
       },
       loanRecord,
       {Unchecked("memberId", Kind::kInt), Number("principalKES", "principalKES", 0),
        Number("ratePctPerMonth", "ratePctPerMonth", 5, [](double v) { return v < 0 ? 5 : v; }),
        Integer("monthsTerm", "monthsTerm", 3, [](int64_t v) { return v < 1 ? 1 : v; }),
        Unchecked("guarantor1Id", Kind::kInt), Unchecked("guarantor2Id", Kind::kInt),
        Text("purposeNote", nullptr)}});

  const auto receiptRecord = [state](TestServer& ts, const OJson& a) {
    OJson r = FindIn(state(ts)["recentReceipts"], "receiptNo", a["receiptNo"]);
    r["voucher"] = ApiGet(ts, "/api/receipt-view?no=" + a["receiptNo"].get<std::string>()).json;
    return r;
  };
  const std::vector<std::string> receiptRefusals = {
      kCheck, "Please enter a contribution or loan repayment amount greater than KES 0.",
      "Please enter the M-Pesa or Bank Deposit Confirmation Code so it cannot be recorded twice.",
      "DUPLICATE BLOCKED: *", "Please select a registered member first."};
  list.push_back(
      {"/api/receipt",
       receiptRefusals,
       [](TestServer& ts) {
         return OJson{{"memberId", NewMember(ts, 500)},
                      {"paymentMode", "CASH"},
                      {"refCode", "QX" + Unique()},
                      {"welfareKES", 10}};
       },
       receiptRecord,
       {Unchecked("memberId", Kind::kInt),
        Text("paymentMode", "paymentMode", Trimmed, "M-Pesa Paybill"),
        Text(
            "refCode", "refCode",
            [](const std::string& s) { return tandaro::text::UpperAscii(Trimmed(s)); }, ""),
        Number("sharesKES", "sharesPaidKES", 0, NonNegative),
        Number("welfareKES", "welfarePaidKES", 0, NonNegative),
        // No active loan: the repayment goes to shares.
        Number("loanRepayKES", "sharesPaidKES", 0, [](double v) { return v > 0.009 ? v : 0; }),
        Number("finesKES", "finesPaidKES", 0, NonNegative), Text("notes", nullptr)}});

  list.push_back(
      {"/api/merry-round",
       {kCheck, "Please enter a Merry-Go-Round pot amount greater than KES 0.",
        "Please select a registered Chama member for this rotational turn.",
        // A cycle name that reads as none falls back to the one default cycle, where the member
        // already has a turn.
        "Jane Visitor already has turn *"},
       [](TestServer&) {
         return OJson{{"cycleName", "Cycle " + Unique()},
                      {"memberName", "Jane Visitor"},
                      {"potAmountKES", 5000},
                      {"status", "Scheduled"}};
       },
       [state](TestServer& ts, const OJson& a) {
         return FindIn(state(ts)["merryRounds"], "id", a["id"]);
       },
       {Unchecked("id", Kind::kInt), Text("cycleName", "cycleName", OrWhenEmpty(DefaultCycle), ""),
        Integer("turnNo", "turnNo", 0, [](int64_t v) { return v < 1 ? 1 : v; }),
        Text("payoutDate", "payoutDate", OrWhenEmpty(Today), ""), Unchecked("memberId", Kind::kInt),
        Text("memberName", "memberName"), Number("potAmountKES", "potAmountKES", 0),
        Unchecked("status", Kind::kText), Text("notes", "notes")}});

  list.push_back({"/api/meeting-fine",
                  {kCheck, "Please enter an amount greater than KES 0.",
                   "Please select a registered Chama member first.",
                   "Please enter the date as yyyy-mm-dd*"},
                  [](TestServer& ts) {
                    // The member joins today: an earlier meeting date would be refused.
                    return OJson{{"memberId", NewMember(ts, 0)},
                                 {"amountKES", 200},
                                 {"meetingDate", Today()},
                                 {"status", "Paid"}};
                  },
                  [state](TestServer& ts, const OJson& a) {
                    return FindIn(state(ts)["meetingFines"], "id", a["id"]);
                  },
                  {Unchecked("memberId", Kind::kInt), Unchecked("memberName", Kind::kText),
                   Text("meetingDate", "meetingDate", OrWhenEmpty(Today), ""),
                   Text("entryKind", "entryKind",
                        OrWhenEmpty([] { return std::string("Late Arrival Fine"); }), ""),
                   Number("amountKES", "amountKES", 0), Unchecked("status", Kind::kText),
                   Text("notes", "notes")}});

  list.push_back(
      {"/api/assign-unmatched",
       {kCheck, "Unmatched M-Pesa entry not found or already matched.",
        "Please select a registered member first.",
        "Please enter a contribution or loan repayment amount greater than KES 0."},
       [](TestServer& ts) {
         const int64_t member = NewMember(ts, 0);
         const std::string code = "QP" + Unique();
         ApiPost(ts, "/api/import-mpesa",
                 {{"csvContent", code + ",2026-03-01 10:00,0700000001,Visitor,NOBODY,750"}});
         const OJson parked =
             FindIn(ApiGet(ts, "/api/state").json["unmatchedMpesa"], "refCode", code);
         return OJson{
             {"unmatchedId", parked["id"]}, {"memberId", member}, {"allocTarget", "welfare"}};
       },
       receiptRecord,
       {Unchecked("unmatchedId", Kind::kInt), Unchecked("memberId", Kind::kInt),
        Unchecked("allocTarget", Kind::kText)}});

  list.push_back({"/api/import-mpesa",
                  {"Invalid M-Pesa CSV upload.", "Selected CSV file is empty."},
                  [](TestServer&) { return OJson::object(); },
                  nullptr,
                  {Unchecked("csvContent", Kind::kText)}});

  list.push_back({"/api/export-reports",
                  {},
                  [](TestServer&) { return OJson::object(); },
                  nullptr,
                  {Unchecked("memberId", Kind::kInt)}});
  return list;
}

// ---- Checks --------------------------------------------------------------------------------

bool IsRouteRefusal(const Endpoint& e, const std::string& message) {
  for (const std::string& r : e.refusals) {
    if (!r.empty() && r.back() == '*' ? message.rfind(r.substr(0, r.size() - 1), 0) == 0
                                      : message == r)
      return true;
  }
  return false;
}

// The first path to a null inside a JSON value, or "" when there is none.
std::string FindNull(const OJson& v, const std::string& path = "") {
  if (v.is_null()) return path.empty() ? "(document)" : path;
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::string inner = FindNull(it.value(), path + "/" + it.key());
      if (!inner.empty()) return inner;
    }
  } else if (v.is_array()) {
    for (size_t i = 0; i < v.size(); ++i) {
      std::string inner = FindNull(v[i], path + "/" + std::to_string(i));
      if (!inner.empty()) return inner;
    }
  }
  return "";
}

// The body with `name` set to the raw JSON text `raw` (which may be malformed on purpose).
std::string BodyWith(OJson base, const char* name, const std::string& raw) {
  base.erase(name);
  std::string rest = base.dump();
  return "{" + OJson(name).dump() + ":" + raw + (rest == "{}" ? "}" : "," + rest.substr(1));
}

const std::vector<std::string>& ValuesFor(Kind kind) {
  const auto raws = [](const auto& values) {
    std::vector<std::string> out;
    for (const auto& v : values) out.push_back(v.raw);
    return out;
  };
  static const std::vector<std::string> texts = TextValues(), numbers = raws(NumberValues()),
                                        ints = raws(IntValues());
  return kind == Kind::kText ? texts : kind == Kind::kNumber ? numbers : ints;
}

void CheckCase(TestServer& ts, const Endpoint& e, const Field& f, const std::string& raw) {
  const std::string shown =
      raw.size() > 40 ? raw.substr(0, 20) + "...(" + std::to_string(raw.size()) + " bytes)" : raw;
  SCOPED_TRACE(std::string(e.path) + " " + f.name + " = " + shown);
  const OJson base = e.baseBody(ts);
  const std::string body = BodyWith(base, f.name, raw);
  const OJson sent = OJson::parse(raw, nullptr, false);
  const bool validJson = !OJson::parse(body, nullptr, false).is_discarded();

  const auto start = std::chrono::steady_clock::now();
  const ApiAnswer a = ApiPostRaw(ts, e.path, body);
  // Work grows with the size of the input, not its square: even 1 MB is answered promptly.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "slow answer";
  ASSERT_TRUE(a.json.is_object() && a.json.begin().key() == "ok") << a.raw.substr(0, 300);
  if (a.status == 500) {
    EXPECT_FALSE(validJson) << "a 500 for a valid body: " << a.raw.substr(0, 300);
  } else if (a.status == 400) {
    const std::string message = a.json.value("error", "");
    EXPECT_TRUE(IsRouteRefusal(e, message))
        << "not the route's refusal: " << message.substr(0, 300);
  } else {
    ASSERT_EQ(a.status, 200) << a.raw.substr(0, 300);
    const std::optional<OJson> expected = f.expect(sent);
    if (e.readBack && expected) {
      const OJson record = e.readBack(ts, a.json);
      ASSERT_TRUE(record.is_object()) << "the stored record is not listed";
      if (f.readKey) {
        EXPECT_EQ(record[f.readKey], *expected) << "read back differs";
      } else {
        // A text shown only in the record's printable document, HTML-escaped.
        const std::string html = record["voucher"].dump();
        const std::string want =
            OJson(TReceiptFormatter::HtmlEscape(expected->get<std::string>())).dump();
        EXPECT_NE(html.find(want.substr(1, want.size() - 2)), std::string::npos)
            << "text not found in the document";
      }
    }
  }
  const ApiAnswer state = ApiGet(ts, "/api/state");
  ASSERT_EQ(state.status, 200);
  EXPECT_EQ(FindNull(state.json), "") << "the state document carries a null";
}

// One server per member tried; each case posts a base body of its own (fresh member, code or
// cycle), so the cases do not disturb one another.
TEST(BadInput, EveryMemberOfEveryLedgerEndpoint) {
  for (const Endpoint& e : Endpoints())
    for (const Field& f : e.fields) {
      TestServer ts;
      for (const std::string& raw : ValuesFor(f.kind)) {
        CheckCase(ts, e, f, raw);
        if (HasFatalFailure()) return;
      }
      EXPECT_EQ(IntegrityCheck(ts.db().DbPath()), "ok") << e.path << " " << f.name;
    }
}

// The largest amounts, posted twice, must not add up to a running total JSON cannot carry.
TEST(BadInput, HugeAmountsNeverAccumulateToInfinity) {
  TestServer ts;
  const int64_t member = AddMember(ts, "CHM001", "Akinyi Otieno", 1000);
  const std::vector<std::pair<const char*, OJson>> posts = {
      {"/api/member",
       {{"memberNo", "CHM002"}, {"fullName", "Big Saver"}, {"openingShares", 1e308}}},
      {"/api/member",
       {{"memberNo", "CHM003"}, {"fullName", "Big Saver"}, {"openingWelfare", 1e308}}},
      {"/api/receipt", {{"memberId", member}, {"paymentMode", "CASH"}, {"sharesKES", 1.7e308}}},
      {"/api/receipt", {{"memberId", member}, {"paymentMode", "CASH"}, {"welfareKES", 1.7e308}}},
      {"/api/meeting-fine", {{"memberId", member}, {"amountKES", 1.7e308}}}};
  for (int round = 0; round < 2; ++round)
    for (const auto& [path, body] : posts) {
      const ApiAnswer a = ApiPost(ts, path, body);
      EXPECT_TRUE(a.status == 200 || a.status == 400) << path << " " << a.raw;
    }
  EXPECT_EQ(FindNull(ApiGet(ts, "/api/state").json), "");
}

// Query parameters of the view and report endpoints: long, NUL, invalid UTF-8 and huge ids.
TEST(BadInput, QueryParametersOfTheViewEndpoints) {
  TestServer ts;
  const int64_t member = AddMember(ts, "CHM001", "Akinyi Otieno", 1000);
  ASSERT_GT(member, 0);
  const std::string values[] = {std::string(4000, 'Z'), "%00",    "CHM%002026", "%FF%FE", "%C0%AF",
                                "4294967297",           "9.3e18", "-1",         "NaN",    "%20%20"};
  for (const std::string& v : values) {
    SCOPED_TRACE(v.substr(0, 40));
    ExpectRefusal(ApiGet(ts, "/api/loan-view?no=" + v), 404, "Loan voucher not found.");
    ExpectRefusal(ApiGet(ts, "/api/receipt-view?no=" + v), 404, "Receipt not found.");
    for (const char* kind : {"summary", "dividends", "loans", "member"}) {
      const ApiAnswer a =
          ApiGet(ts, std::string("/api/report-preview?kind=") + kind + "&memberId=" + v);
      EXPECT_EQ(a.status, 200) << kind;
      EXPECT_TRUE(a.json["html"].is_string()) << kind;
    }
    EXPECT_EQ(ApiGet(ts, "/api/report-preview?kind=" + v).status, 200);
  }
  // A request line beyond what the server buffers (32 KiB) is refused by the transport.
  EXPECT_EQ(HttpGet(ts.Url("/api/loan-view?no=" + std::string(64 * 1024, 'Z'))).status, 414);
  EXPECT_EQ(ApiGet(ts, "/api/state").status, 200);
  EXPECT_EQ(IntegrityCheck(ts.db().DbPath()), "ok");
}

// Statement lines with hostile amounts and texts: unusable lines are skipped, the others are
// posted or parked and read back as finite amounts.
TEST(BadInput, StatementAmountsAndTexts) {
  const std::string lines[] = {
      "QA1,2026-03-01,0711000001,Jane,NOBODY,1e308",
      "QA2,2026-03-01,0711000001,Jane,NOBODY,-1e308",
      "QA3,2026-03-01,0711000001,Jane,NOBODY,NaN",
      "QA4,2026-03-01,0711000001,Jane,NOBODY,Infinity",
      "QA5,2026-03-01,0711000001,Jane,NOBODY,1e400",
      "QA6,2026-03-01,0711000001,Jane,CHM001,1e308",
      "QA7,2026-03-01,0711000001,Jane,CHM001-LOAN,4.9e-324",
      std::string("QA8,2026-03-01,0711000001,Ja\0ne,NOBODY,100", 42),
      "QA9,2026-03-01,0711000001,Jane\xFF,NOBODY,100",
      "QB1,2026-03-01,0711000001," + std::string(70000, 'n') + ",NOBODY,100"};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 60));
    TestServer ts;
    AddMember(ts, "CHM001", "Akinyi Otieno", 1000);
    // The CSV text travels inside JSON, so bytes that are not UTF-8 arrive replaced by U+FFFD.
    const ApiAnswer a = ApiPostRaw(
        ts, "/api/import-mpesa",
        "{\"csvContent\":" + OJson(line).dump(-1, ' ', false, OJson::error_handler_t::replace) +
            "}");
    ASSERT_EQ(a.status, 200) << a.raw.substr(0, 300);
    const OJson state = ApiGet(ts, "/api/state").json;
    EXPECT_EQ(FindNull(state), "");
    const int64_t counted =
        a.json["matchedCount"].get<int64_t>() + a.json["unmatchedCount"].get<int64_t>();
    EXPECT_EQ(counted, static_cast<int64_t>(state["recentReceipts"].size() +
                                            state["unmatchedMpesa"].size()));
    for (const OJson& parked : state["unmatchedMpesa"]) {
      const double amount = parked["amountKES"].get<double>();
      EXPECT_TRUE(std::isfinite(amount) && amount > 0) << amount;
    }
    EXPECT_EQ(IntegrityCheck(ts.db().DbPath()), "ok");
  }
}

}  // namespace
