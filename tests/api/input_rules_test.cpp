// The rules the page applies to typed values, met through the API by any caller: every writing
// route refuses a phone that is no phone and money with more than two decimals, with the page's
// message, and stores nothing.
#include <gtest/gtest.h>

#include "tests/api/api_client.h"

using namespace tandaro::test;

namespace {

// Two cases share this text, a new member and an edited one. The closing 5 counts the figures in
// their typed "12345", so a case that expects this message must type exactly five.
const char* const kPhoneLength =
    "A Kenyan mobile number has 10 figures, 07XX XXX XXX or 01XX XXX XXX (or +254 and 9 "
    "figures); this one has 5.";

// One refused request: body is posted to path and must come back as status 400 with error as its
// message. The label goes into the trace, which tells apart failures from the shared loop.
struct RuleCase {
  const char* label;
  const char* path;
  OJson body;
  std::string error;
};

}  // namespace

TEST(InputRules, WritingRoutesRefuseWhatThePageRefuses) {
  TestServer ts;
  // The id is used in the bodies below, and CHM001 is typed again by the editing case, so that
  // case meets a member already on the books.
  const int64_t member = AddMember(ts, "CHM001", "Wanjiru Kamau", 20000);
  AddMember(ts, "CHM002", "Otieno Odhiambo", 30000);
  // The reversal case needs a receipt that exists, so that its refusal is about the 201-character
  // reason, one over the limit of 200.
  const ApiAnswer posted =
      ApiPost(ts, "/api/receipt", {{"memberId", member}, {"paymentMode", "Cash"}, {"sharesKES", 500}});
  // Stops the test here on failure, because the table below reads receiptNo from this answer.
  ASSERT_EQ(posted.status, 200) << posted.raw;
  // Several cases reuse CHM010, which works because each of them is refused and leaves no such
  // member behind.
  const RuleCase cases[] = {
      {"short phone", "/api/member",
       {{"memberNo", "CHM010"}, {"fullName", "Amina"}, {"phoneNo", "12345"}}, kPhoneLength},
      {"letters in the phone", "/api/member",
       {{"memberNo", "CHM010"}, {"fullName", "Amina"}, {"phoneNo", "0712 ABC 678"}},
       "A phone number has figures only: \u201c0712 ABC 678\u201d has other characters in it."},
      {"+254 with too few figures", "/api/member",
       {{"memberNo", "CHM010"}, {"fullName", "Amina"}, {"phoneNo", "+25471234"}},
       "Not a Kenyan mobile number: after +254 come 9 figures starting with 7 or 1."},
      {"foreign number too short", "/api/member",
       {{"memberNo", "CHM010"}, {"fullName", "Amina"}, {"phoneNo", "+44 12"}},
       "Not a phone number: an international number has 7 to 15 figures after the +."},
      {"editing a member keeps the rule", "/api/member",
       {{"memberNo", "CHM001"}, {"fullName", "Wanjiru Kamau"}, {"phoneNo", "12345"}},
       kPhoneLength},
      {"opening shares in tenths of a cent", "/api/member",
       {{"memberNo", "CHM010"}, {"fullName", "Amina"}, {"openingShares", 1500.555}},
       "Opening shares (KES): At most 2 decimal places (cents)."},
      {"receipt of 100.555", "/api/receipt",
       {{"memberId", member}, {"paymentMode", "Cash"}, {"sharesKES", 100.555}},
       "Shares (KES): At most 2 decimal places (cents)."},
      {"fines with three decimals", "/api/receipt",
       {{"memberId", member}, {"paymentMode", "Cash"}, {"sharesKES", 100}, {"finesKES", 0.001}},
       "Fines (KES): At most 2 decimal places (cents)."},
      {"loan principal", "/api/loan",
       {{"memberId", member}, {"principalKES", 10000.125}},
       "Principal (KES): At most 2 decimal places (cents)."},
      {"meeting fine", "/api/meeting-fine",
       {{"memberId", member}, {"amountKES", 50.505}}, "Amount (KES): At most 2 decimal places (cents)."},
      {"merry-go-round pot", "/api/merry-round",
       {{"memberId", member}, {"potAmountKES", 5000.999}},
       "Pot amount (KES): At most 2 decimal places (cents)."},
      {"a reason longer than the page takes", "/api/receipt-reverse",
       {{"receiptNo", posted.json["receiptNo"]}, {"reason", std::string(201, 'x')}},
       "Please keep the reason to 200 characters."},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Read afresh for each case, so a request that did store something fails its own case and not
    // the ones after it.
    const std::string before = ApiGet(ts, "/api/state").raw;
    ExpectRefusal(ApiPost(ts, c.path, c.body), 400, c.error);
    EXPECT_EQ(ApiGet(ts, "/api/state").raw, before);
  }
}

TEST(InputRules, PhonesAreStoredAsThePageStoresThem) {
  TestServer ts;
  // Stored phones are bare figures with the country code: 0712 345 678 loses its 0 and gains 254,
  // while +44 and 0044 both come out as 44. An empty phone stays empty.
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"0712 345 678", "254712345678"}, {"+254 112 345 678", "254112345678"},
               {"254712345678", "254712345678"}, {"(0712) 345-678", "254712345678"},
               {"+44 20 7946 0958", "442079460958"}, {"0044 20 7946 0958", "442079460958"},
               {"", ""}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Gives each case its own member, CHM1 to CHM7. Three of them end up with the same phone,
    // 254712345678, so a shared phone must be accepted.
    const std::string no = "CHM" + std::to_string(++n);
    const int64_t id = AddMember(ts, no, "Member " + no, 100.5, 0, c.typed);
    const ApiAnswer state = ApiGet(ts, "/api/state");
    // Members from earlier cases are still in the ledger, so the row is found by id and not by
    // position.
    for (const auto& m : state.json["members"])
      if (m["id"] == id) {
        EXPECT_EQ(m["phoneNo"], c.stored);
      }
  }
}
