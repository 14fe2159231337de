// The business profile and the customer list over real HTTP: the profile's merge (trimmed texts,
// members never removed), the customer rules (trimming and upper-casing, new ids, the same person
// replacing an old entry, the move to the front), both ways of deleting, refusals that write
// nothing, damaged files, and parallel saves that keep every customer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/api/api_client.h"

using namespace tandaro::test;

namespace {

// The path the server itself uses for the list, so a test can plant a file there before a request,
// read what a save wrote, or check that nothing was written at all.
std::string CustomersFile(const TestServer& ts) {
  return ts.appDir().File("data/orvane_customers.json");
}

// The names in the list, in order.
std::vector<std::string> Names(const OJson& customers) {
  std::vector<std::string> names;
  // An object without a name shows up as "?" instead of being passed over. An entry that is not an
  // object makes value() throw, so a stray number or text left in a list fails the test that reads
  // it.
  for (const auto& customer : customers) names.push_back(customer.value("name", "?"));
  return names;
}

// Hands back the answer without checking its status, so a caller can print its own context when a
// save is refused.
ApiAnswer SaveCustomer(TestServer& ts, const OJson& body) {
  return ApiPost(ts, "/api/orvane/customers", body);
}

// The clock set by SetNow outlives a test, so it is reset in a destructor, which also runs when a
// failed ASSERT leaves the test early. Tests declare it after the server, so the reset comes
// before the server is torn down.
class ClockGuard {
 public:
  ~ClockGuard() { tandaro::clock::ResetNow(); }
};

}  // namespace

TEST(BusinessProfile, SaveMergesTrimmedTextsAndKeepsEveryStoredMember) {
  TestServer ts;
  // The number 3 and the value true are sent without quotes and come back as the texts "3" and
  // "true". The raw text is compared, so the order of the members counts too.
  ApiAnswer first = ApiPostRaw(ts, "/api/orvane/business-profile",
                               "{\"businessName\":\"  Mama Mboga Traders \",\"kraPin\":\"P0512\","
                               "\"branches\":3,\"vatRegistered\":true}");
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.raw,
            "{\"ok\":true,\"profile\":{\"businessName\":\"Mama Mboga Traders\",\"kraPin\":\"P0512\","
            "\"branches\":\"3\",\"vatRegistered\":\"true\"},"
            "\"message\":\"Business details & Tax PIN saved.\"}");

  // A later save without those members keeps them; a member sent again is replaced in place.
  ApiAnswer second = ApiPostRaw(ts, "/api/orvane/business-profile",
                                "{\"town\":\" Nakuru\",\"kraPin\":\" P0999 \"}");
  ASSERT_EQ(second.status, 200) << second.raw;
  // kraPin keeps its second place with the new value, while town, not seen before, is added at the
  // end.
  const std::string stored =
      "{\"businessName\":\"Mama Mboga Traders\",\"kraPin\":\"P0999\",\"branches\":\"3\","
      "\"vatRegistered\":\"true\",\"town\":\"Nakuru\"}";
  EXPECT_EQ(second.json["profile"].dump(), stored);
  EXPECT_EQ(ApiGet(ts, "/api/orvane/business-profile").raw,
            "{\"ok\":true,\"profile\":" + stored + "}");
  EXPECT_EQ(ApiGet(ts, "/api/orvane/info").json["businessProfile"].dump(), stored);

  // A body that is not an object changes nothing and still answers the stored profile.
  EXPECT_EQ(ApiPostRaw(ts, "/api/orvane/business-profile", "[1,2]").json["profile"].dump(),
            stored);
}

TEST(BusinessProfile, ADamagedFileReadsAsEmptyAndIsReplacedAtTheNextSave) {
  TestServer ts;
  const std::string file = ts.appDir().File("data/orvane_business.json");
  // The closing bracket is left out, so the text cannot be parsed at all.
  WriteWholeFile(file, "[\"not\",\"a profile\"");
  EXPECT_EQ(ApiGet(ts, "/api/orvane/business-profile").raw, "{\"ok\":true,\"profile\":{}}");
  ASSERT_EQ(ApiPost(ts, "/api/orvane/business-profile", {{"businessName", "Duka"}}).status, 200);
  // The parse throws if any of the damaged text is left in the file.
  EXPECT_EQ(OJson::parse(ReadWholeFile(file)).dump(), "{\"businessName\":\"Duka\"}");
}

TEST(Customers, SavedCustomerIsTrimmedWithItsCodesUpperCasedAndANewId) {
  TestServer ts;
  ClockGuard clock;
  // The id is built from this moment: 20260314, then 093015, then three more digits, here 000 for
  // the first customer. The same moment is written out as updatedAt.
  tandaro::clock::SetNow(2026, 3, 14, 9, 30, 15);
  // Only kraPin and nfcTag are sent in small letters to be upper-cased; the name and email must
  // keep their letters. The member "ignored" must not reach the stored entry.
  ApiAnswer a = SaveCustomer(ts, {{"name", "  Mary Wanjiku "},
                                  {"phone", " 0712 345 678 "},
                                  {"email", " mary@example.org"},
                                  {"kraPin", " a123 "},
                                  {"address", " Kiambu Rd "},
                                  {"nfcTag", "04a1b2"},
                                  {"notes", " pays on Fridays "},
                                  {"ignored", "x"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (std::vector<std::string>{"ok", "customer", "customers", "message"}));
  EXPECT_EQ(a.json["message"], "Customer saved for instant recall!");
  EXPECT_EQ(a.json["customer"].dump(),
            "{\"id\":\"CUST-20260314093015000\",\"name\":\"Mary Wanjiku\","
            "\"phone\":\"0712 345 678\",\"email\":\"mary@example.org\",\"kraPin\":\"A123\","
            "\"address\":\"Kiambu Rd\",\"nfcTag\":\"04A1B2\",\"notes\":\"pays on Fridays\","
            "\"updatedAt\":\"2026-03-14 09:30:15\"}");
  EXPECT_EQ(a.json["customers"].dump(), "[" + a.json["customer"].dump() + "]");
  // The file holds the same list, formatted.
  EXPECT_EQ(OJson::parse(ReadWholeFile(CustomersFile(ts))), a.json["customers"]);
  EXPECT_EQ(ApiGet(ts, "/api/orvane/customers").raw,
            "{\"ok\":true,\"customers\":" + a.json["customers"].dump() + "}");
}

TEST(Customers, SaveRulesReplaceTheSamePersonAndMoveTheSavedOneToTheFront) {
  TestServer ts;
  ClockGuard clock;
  tandaro::clock::SetNow(2026, 3, 14, 9, 0, 0);
  // The steps share one list, so each expected list builds on the step before. MARY replaces Mary
  // because names match without regard to case and the phone is the same text; "0712 345678" has a
  // space, so it matches neither entry and a third one is added.
  const struct {
    const char* step;
    OJson body;
    std::vector<std::string> names;  // the list after the step, newest first
  } steps[] = {
      {"first customer", {{"name", "Mary"}, {"phone", "0712345678"}}, {"Mary"}},
      {"another person", {{"name", "John"}, {"phone", "0700000001"}}, {"John", "Mary"}},
      {"same name in other letters and same phone replace Mary",
       {{"name", "MARY"}, {"phone", "0712345678"}},
       {"MARY", "John"}},
      {"same digits typed with a space are another phone",
       {{"name", "Mary"}, {"phone", "0712 345678"}},
       {"Mary", "MARY", "John"}},
      {"same name, other phone: a second customer",
       {{"name", "John"}, {"phone", "0799999999"}},
       {"John", "Mary", "MARY", "John"}},
  };
  for (const auto& s : steps) {
    ApiAnswer a = SaveCustomer(ts, s.body);
    ASSERT_EQ(a.status, 200) << s.step << ": " << a.raw;
    EXPECT_EQ(Names(a.json["customers"]), s.names) << s.step;
  }
  // Every id is new although the clock stood still.
  OJson list = ApiGet(ts, "/api/orvane/customers").json["customers"];
  std::vector<std::string> ids;
  for (const auto& customer : list) {
    // The first 14 digits are the fixed date and time, so new ids can differ only in the last
    // three. The pattern leaves just the final digit open, which is enough for the four entries
    // here.
    ids.push_back(customer["id"]);
    EXPECT_TRUE(std::regex_match(ids.back(), std::regex("CUST-2026031409000000[0-9]")));
  }
  std::sort(ids.begin(), ids.end());
  // unique() only finds equal neighbours, which is why the ids are sorted first. It returns the
  // end when there was nothing to drop.
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

  // Saving with an existing id replaces that entry, moves it to the front and stamps it anew.
  tandaro::clock::SetNow(2026, 3, 15, 8, 5, 0);
  const std::string oldest = list.back()["id"];  // the first John
  // Neither the name nor a phone matches an entry, so only the id can find it, and only once its
  // spaces are trimmed.
  ApiAnswer moved = SaveCustomer(ts, {{"id", " " + oldest + " "}, {"name", "John Kamau"}});
  ASSERT_EQ(moved.status, 200) << moved.raw;
  EXPECT_EQ(Names(moved.json["customers"]),
            (std::vector<std::string>{"John Kamau", "John", "Mary", "MARY"}));
  EXPECT_EQ(moved.json["customer"]["id"], oldest);
  EXPECT_EQ(moved.json["customer"]["updatedAt"], "2026-03-15 08:05:00");
  // A customer is replaced whole, not merged as the business profile is: the old phone 0700000001
  // is gone because this save did not send one.
  EXPECT_EQ(moved.json["customer"]["phone"], "");
}

TEST(Customers, DeleteByMethodOrByActionDropsNonObjectsAndAnswersTheRest) {
  TestServer ts;
  // Written straight to the file, as these stray entries are what the first delete has to drop
  // along with C2.
  WriteWholeFile(CustomersFile(ts),
                 "[{\"id\":\"C1\",\"name\":\"Ann\"},7,\"stray text\",{\"id\":\"C2\",\"name\":\"Ben\"},"
                 "null,{\"id\":\"C3\",\"name\":\"Cy\"}]");
  // The steps run on one shrinking list. The third sends C3 in the address and C1 in the body; C1
  // is already gone, so the empty result shows that the address decides. The last one shows that
  // an unknown id is answered with 200 and the list as it stands.
  const struct {
    const char* method;
    const char* path;
    std::string body;
    std::vector<std::string> names;
  } steps[] = {
      {"DELETE", "/api/orvane/customers?id=%20C2%20", "", {"Ann", "Cy"}},
      {"POST", "/api/orvane/customers", "{\"action\":\"Delete\",\"id\":\" C1 \"}", {"Cy"}},
      {"POST", "/api/orvane/customers?id=C3", "{\"action\":\"DELETE\",\"id\":\"C1\"}", {}},
      {"DELETE", "/api/orvane/customers?id=nobody", "", {}},
  };
  for (const auto& s : steps) {
    ApiAnswer a = ToApiAnswer(HttpRequest(s.method, ts.Url(s.path), s.body));
    ASSERT_EQ(a.status, 200) << s.method << " " << s.path << ": " << a.raw;
    EXPECT_EQ(Keys(a.json), (std::vector<std::string>{"ok", "customers"})) << a.raw;
    EXPECT_EQ(Names(a.json["customers"]), s.names) << s.method << " " << s.path;
    // The file must match the answer after each step, so the stray entries are gone from the disk
    // as well.
    EXPECT_EQ(Names(OJson::parse(ReadWholeFile(CustomersFile(ts)))), s.names);
  }
}

TEST(Customers, ASaveWithoutANameIsRefusedAndWritesNothing) {
  TestServer ts;
  // A missing name, a blank one and a body that is not JSON all get the same answer. The cases
  // share one server, so a file written by one would still be there for the next check.
  for (const std::string body : {"{}", "{\"name\":\"   \",\"phone\":\"0712\"}", "not json"}) {
    ApiAnswer a = ApiPostRaw(ts, "/api/orvane/customers", body);
    EXPECT_EQ(a.status, 422) << body;
    EXPECT_EQ(a.raw, "{\"ok\":false,\"error\":\"Enter customer name.\"}") << body;
    EXPECT_FALSE(std::filesystem::exists(CustomersFile(ts))) << body;
  }
}

TEST(Customers, ParallelSavesKeepEveryCustomer) {
  TestServer ts;
  constexpr int kThreads = 4;
  constexpr int kEach = 15;
  std::vector<std::thread> savers;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop changes it while the threads run. The names
    // differ in every save, so the rule for the same person never merges two of them.
    savers.emplace_back([&ts, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string name = "Customer " + std::to_string(t) + "-" + std::to_string(i);
        EXPECT_EQ(SaveCustomer(ts, {{"name", name}}).status, 200) << name;
      }
    });
  }
  // Every save must have finished before the list is read.
  for (auto& saver : savers) saver.join();
  const OJson list = ApiGet(ts, "/api/orvane/customers").json["customers"];
  std::vector<std::string> names = Names(list);
  std::sort(names.begin(), names.end());
  // All 4 x 15 = 60 customers must be there. A save that wrote back a list read before another
  // save would lose an entry and lower the count.
  EXPECT_EQ(names.size(), size_t{kThreads * kEach});
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}
