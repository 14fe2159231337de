// The state document: member order, computed figures, progress, milestones and list limits.
#include <gtest/gtest.h>

#include "tests/api/api_client.h"

using namespace tandaro::test;

namespace {

using Names = std::vector<std::string>;

// Compared with Keys() as whole sequences, so a member that is added, dropped, renamed or moved
// fails the test. A deliberate change to the document has to be made here in the same position.
const Names kTopKeys = {"settings", "kpis", "progress", "members", "loans", "recentReceipts",
                        "unmatchedMpesa", "merryRounds", "meetingFines"};
const Names kSettingsKeys = {
    "groupName", "groupType", "motto", "addressLine", "phoneEmail", "paybillAccountInfo",
    "maxLoanMultiplier", "defaultMonthlyRatePct", "reserveRetainPct", "receiptFooter",
    "logoDataURI", "brandColor", "memberSingular", "memberPlural", "sharesLabel", "welfareLabel",
    "fineLabel", "sign1Title", "sign2Title", "sign3Title", "dividendNetOfCosts"};
// The empty-ledger test uses this list twice: for the order of the members and to require that
// each figure is 0. A new figure that starts at another value needs its own expectation there.
const Names kKpiKeys = {"totalSharesKES", "totalWelfareKES", "welfareBalanceKES", "totalFinesKES",
                        "totalLoanInterestEarnedKES", "dividendPoolGrossKES",
                        "dividendDistributableKES", "activeLoanPrincipalOutKES",
                        "activeLoanBalanceDueKES", "totalCashAndMpesaInKES", "mpesaInKES",
                        "bankCashInKES", "memberCount", "activeLoanCount", "clearedLoanCount",
                        "receiptCount", "unmatchedMpesaCount"};

// Fetches and parses the document for the tests below. The checks are EXPECT, since ASSERT cannot
// be used in a function that returns a value, so a failed request is recorded and the caller still
// goes on with whatever was parsed.
OJson State(TestServer& ts) {
  ApiAnswer a = ApiGet(ts, "/api/state");
  EXPECT_EQ(a.status, 200);
  // Looks at the raw text, before any parser could reorder it: rfind with position 0 can only
  // match at the very start, so settings has to come first and without white space.
  EXPECT_EQ(a.raw.rfind("{\"settings\":{", 0), 0u);
  return a.json;
}

}  // namespace

TEST(StateDocument, EmptyLedgerShape) {
  TestServer ts;
  OJson s = State(ts);
  EXPECT_EQ(Keys(s), kTopKeys);
  EXPECT_EQ(Keys(s["settings"]), kSettingsKeys);
  EXPECT_EQ(Keys(s["kpis"]), kKpiKeys);
  for (const auto& key : kKpiKeys) EXPECT_EQ(s["kpis"][key], 0) << key;
  EXPECT_EQ(Keys(s["progress"]), (Names{"backingPct", "statusLabel", "milestones"}));
  EXPECT_EQ(s["progress"]["backingPct"], 0);
  EXPECT_EQ(s["progress"]["statusLabel"], "Ready for Members");
  const OJson& m = s["progress"]["milestones"];
  // Stops the test when the count is off, because the loop below indexes all five entries.
  ASSERT_EQ(m.size(), 5u);
  const Names codes = {"dup_guard", "guarantor_guard", "shares_pool", "div_surplus",
                       "loan_cleared"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Keys(m[i]), (Names{"code", "title", "desc", "icon", "unlocked"}));
    EXPECT_EQ(m[i]["code"], codes[i]);
    // With nothing in the ledger only the first milestone, dup_guard, is unlocked; the other four
    // start locked.
    EXPECT_EQ(m[i]["unlocked"], i == 0);
  }
  // The 3.0 is the loan multiplier before any settings are saved. The next test saves 2.5 and
  // expects "2.5x" in the same sentence.
  EXPECT_EQ(m[1]["desc"], "Enforces 3.0x share limit & 100% guarantor share backing on loans");
  EXPECT_EQ(m[0]["icon"], "fa-shield-halved");
  for (const char* list : {"members", "loans", "recentReceipts", "unmatchedMpesa", "merryRounds",
                           "meetingFines"})
    EXPECT_TRUE(s[list].is_array() && s[list].empty()) << list;
  // Integers stay integers in the text, whatever the reader makes of them.
  EXPECT_NE(ApiGet(ts, "/api/state?x=1").raw.find("\"memberCount\":0"), std::string::npos);
}

TEST(StateDocument, MembersAreOrderedAndCarryComputedFigures) {
  TestServer ts;
  // Retaining 0 percent leaves the whole fine of 1000 for dividends, which keeps the expected
  // share easy to work out. The multiplier 2.5 gives Beth a limit of 2.5 x 30000 = 75000.
  ApiPost(ts, "/api/settings", {{"maxLoanMultiplier", 2.5}, {"reserveRetainPct", 0}});
  // The members are added as B2, A1, C3, Z0, so neither the order of entry nor the plain order of
  // numbers gives the expected list. B2 and A1 hold equal shares to force the tie.
  AddMember(ts, "B2", "Beth", 30000, 500, "0712345678");
  AddMember(ts, "A1", "Ann", 30000);
  AddMember(ts, "C3", "Carl", 40000);
  AddMember(ts, "Z0", "Zed", 0);
  // Member 4 is Zed, the fourth added to a fresh database. He holds no shares, so he brings in the
  // income to be divided without taking a part of it.
  ApiPost(ts, "/api/meeting-fine", {{"memberId", 4}, {"amountKES", 1000}});

  OJson s = State(ts);
  const OJson& members = s["members"];
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(Keys(members[0]),
            (Names{"id", "memberNo", "fullName", "nationalId", "phoneNo", "nextOfKin",
                   "sharesKES", "welfareKES", "finesPaidKES", "activeLoanBalKES",
                   "maxLoanEligibleKES", "shareWeightPct", "projectedDividendKES", "pledgedKES",
                   "freeCoverKES"}));
  Names order;
  for (const auto& m : members) order.push_back(m["memberNo"]);
  EXPECT_EQ(order, (Names{"C3", "A1", "B2", "Z0"}));  // shares descending, ties by number
  // Index 2 follows from the order checked just above. Her phone was entered as 0712345678 and
  // comes back in the international form.
  const OJson& beth = members[2];
  EXPECT_EQ(beth["phoneNo"], "254712345678");
  EXPECT_EQ(beth["welfareKES"], 500);
  EXPECT_DOUBLE_EQ(beth["maxLoanEligibleKES"].get<double>(), 75000);
  EXPECT_DOUBLE_EQ(beth["shareWeightPct"].get<double>(), 30000.0 * 100 / 100000);
  // Beth holds 30000 of 100000 shares, a weight of 30 percent, and 30 percent of the 1000 is 300.
  EXPECT_DOUBLE_EQ(beth["projectedDividendKES"].get<double>(), 30000.0 * 100 / 100000 / 100 * 1000);
  EXPECT_EQ(s["progress"]["statusLabel"], "100% Liquid Kitty");
  EXPECT_EQ(s["progress"]["backingPct"], 100);
  EXPECT_EQ(s["progress"]["milestones"][1]["desc"],
            "Enforces 2.5x share limit & 100% guarantor share backing on loans");
}

// The total of the shares is 0 here, so a weight worked out as 0 x 100 / 0 would not be a number.
// The three figures have to read as plain 0 instead.
TEST(StateDocument, NoDivisionWhenThereAreNoShares) {
  TestServer ts;
  AddMember(ts, "M1", "Mary", 0);
  // Takes a copy, because the document returned by State() is a temporary that is gone after this
  // statement; a reference into it would dangle.
  OJson m = State(ts)["members"][0];
  EXPECT_EQ(m["shareWeightPct"], 0);
  EXPECT_EQ(m["projectedDividendKES"], 0);
  EXPECT_EQ(m["maxLoanEligibleKES"], 0);
}

TEST(StateDocument, LoansReceiptsAndRegistersAreListedNewestFirstWithinTheirLimits) {
  TestServer ts;
  // Written straight to the tables: 61 loans and 51 receipts are many requests otherwise.
  TChamaDB& db = ts.db();
  int64_t id = 0;
  std::string msg;
  // The first member of a fresh database gets id 1, which the two INSERT statements below use as a
  // fixed member_id.
  ASSERT_TRUE(db.SaveMember("M1", "Mary", "", "", "", 1000, 0, id, msg));
  // One loan more than the 60 that are listed. They share one issue time, so the time cannot
  // decide the order, and sorting the numbers as text would put LN-9 ahead of LN-61.
  for (int i = 1; i <= 61; ++i) {
    db.Prepare(
          "INSERT INTO loans (loan_no, member_id, principal_kes, rate_pct_per_month, months_term,"
          " interest_kes, total_repayable_kes, balance_due_kes, issued_at, status) VALUES (:n, 1,"
          " 100, 5, 3, 15, 115, 115, '2026-01-01 10:00', 'CLEARED');")
        .Bind(":n", "LN-" + std::to_string(i))
        .Execute();
  }
  // One receipt more than the 50 that are listed, again with one common time.
  for (int i = 1; i <= 51; ++i) {
    db.Prepare(
          "INSERT INTO member_receipts (receipt_no, member_id, payment_mode, total_paid_kes, "
          "created_at) VALUES (:n, 1, 'CASH', 10, '2026-01-01 10:00:00');")
        .Bind(":n", "R-" + std::to_string(i))
        .Execute();
  }
  OJson s = State(ts);
  ASSERT_EQ(s["loans"].size(), 60u);
  EXPECT_EQ(s["loans"][0]["loanNo"], "LN-61");
  // LN-1, the oldest, is the one that falls off the list.
  EXPECT_EQ(s["loans"][59]["loanNo"], "LN-2");
  // The rows name no guarantor: the first name then reads "Self-Backed" while the second stays
  // empty.
  EXPECT_EQ(s["loans"][0]["guarantor1Name"], "Self-Backed");
  EXPECT_EQ(s["loans"][0]["guarantor2Name"], "");
  EXPECT_EQ(Keys(s["loans"][0]),
            (Names{"loanNo", "memberId", "memberNo", "memberName", "principalKES",
                   "ratePctPerMonth", "monthsTerm", "interestKES", "totalRepayableKES",
                   "amountRepaidKES", "balanceDueKES", "guarantor1Name", "guarantor2Name",
                   "status", "issuedAt"}));
  ASSERT_EQ(s["recentReceipts"].size(), 50u);
  EXPECT_EQ(s["recentReceipts"][0]["receiptNo"], "R-51");
  EXPECT_EQ(s["recentReceipts"][0]["refCode"], "");
  EXPECT_EQ(Keys(s["recentReceipts"][0]),
            (Names{"receiptNo", "memberNo", "memberName", "paymentMode", "refCode",
                   "sharesPaidKES", "welfarePaidKES", "loanRepaidKES", "finesPaidKES",
                   "totalPaidKES", "createdAt"}));
  // Counts all 61 loans and not just the 60 listed. It goes by the status, as these rows still
  // carry a balance of 115.
  EXPECT_EQ(s["kpis"]["clearedLoanCount"], 61);
  EXPECT_EQ(s["progress"]["milestones"][4]["unlocked"], true);
}

TEST(StateDocument, TextsRoundTripExactly) {
  TestServer ts;
  // Holds what JSON must escape (quotes, a backslash, a control character, a tab) and UTF-8
  // characters of two, three and four bytes.
  const std::string name = "Njeri \"Mama\" Wa\\Njoroge \x01\ttab \xC3\xA9\xE2\x82\xAC \xF0\x9F\x92\xB0";
  ApiAnswer added = ApiPost(ts, "/api/member", {{"memberNo", "M1"}, {"fullName", name}});
  ASSERT_EQ(added.status, 200) << added.raw;
  OJson s = State(ts);
  EXPECT_EQ(s["members"][0]["fullName"], name);
}

// The lists are read through fixed SQL texts, so a growing ledger never grows the statement cache.
TEST(StateDocument, RebuildingAddsNoStatements) {
  TestServer ts;
  AddMember(ts, "M1", "Mary", 100);
  State(ts);
  // Taken after one member and one document, so the statements both steps need are already cached.
  // A statement with a member's values written into its text would raise the count in the loop.
  const size_t cached = ts.db().CachedStatementCount();
  for (const char* no : {"M2", "M3", "M4"}) {
    AddMember(ts, no, "Tom", 50);
    State(ts);
  }
  EXPECT_EQ(ts.db().CachedStatementCount(), cached);
}

TEST(StateDocument, InvalidUtf8InTheDatabaseStillGivesValidJson) {
  TestServer ts;
  // Written straight to the table, so the bytes reach the document without passing through a JSON
  // request.
  ts.db()
      .Prepare("INSERT INTO members (member_no, full_name, joined_at) VALUES ('M1', :fn, '2026');")
      .Bind(":fn", std::string("Bad \xFF\xC0 bytes"))
      .Execute();
  OJson s = State(ts);
  ASSERT_FALSE(s.is_discarded());
  // Neither 0xFF nor 0xC0 can occur in valid UTF-8. Each becomes one replacement character,
  // U+FFFD, whose bytes are EF BF BD; the text around them is kept.
  EXPECT_EQ(s["members"][0]["fullName"], "Bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
}

TEST(StateDocument, NumbersReadBackAsTheSameDouble) {
  TestServer ts;
  const double shares = 1234.57;  // whole cents, as the ledger takes them; no exact double
  AddMember(ts, "M1", "Mary", shares);
  // This sum is 0.30000000000000004, one step away from the double 0.3, so writing it with 15
  // digits would read back as a different number.
  AddMember(ts, "M2", "Tom", 0.1 + 0.2);
  OJson s = State(ts);
  // Compares exactly. EXPECT_DOUBLE_EQ accepts a few steps of difference and would let the lost
  // digits of 0.1 + 0.2 pass.
  EXPECT_EQ(s["members"][0]["sharesKES"].get<double>(), shares);
  EXPECT_EQ(s["members"][1]["sharesKES"].get<double>(), 0.1 + 0.2);
  EXPECT_EQ(s["kpis"]["totalSharesKES"].get<double>(), shares + (0.1 + 0.2));
}
