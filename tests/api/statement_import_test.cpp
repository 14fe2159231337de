// Importing a previewed statement over HTTP: the treasurer's decisions applied, the rest posted
// or parked as judged, nothing twice, and a refused import leaving the ledger as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "base/base64.h"
#include "tests/api/api_client.h"

using namespace tandaro::test;

namespace {

// Eight rows that each take another path: SI1 fits Grace by masked phone and name, its charge
// takes money out, SI2 fits two members, SI3 fits nobody, SI4 has no numeric amount, SI5 failed,
// and SI6 and SI7 name a member in the account column. SI1 writes its day first, and SI6 writes
// "chm 001" for CHM001.
constexpr const char* kImportStatement =
    "Organization Name:,HARAMBEE SAVERS\r\n"
    // The columns in another order than the portal's: they are found by their names.
    "Receipt No.,Completion Time,Details,Transaction Status,Withdrawn,Paid In,A/C No.,"
    "Other Party Info\r\n"
    "SI1,05-12-2026 14:03:11,Pay Bill,Completed,,\"1,250.00\",,254712***678 - GRACE WAIRIMU\r\n"
    "SI1,05-12-2026 14:03:11,Pay Bill Charge,Completed,-12.00,,,\r\n"
    "SI2,2026-12-06 09:00:00,Pay Bill,Completed,,800.00,,254799***000 - MARY ATIENO\r\n"
    "SI3,2026-12-06 10:00:00,Pay Bill,Completed,,300.00,,254700***111 - JANE STRANGER\r\n"
    "SI4,2026-12-06 11:00:00,Pay Bill,Completed,,nine,,254700***111 - JANE STRANGER\r\n"
    "SI5,2026-12-06 12:00:00,Pay Bill,Failed,,500.00,,254712***678 - GRACE WAIRIMU\r\n"
    "SI6,2026-12-07 08:00:00,Pay Bill,Completed,,200.00,chm 001,\r\n"
    "SI7,2026-12-07 09:00:00,Pay Bill,Completed,,150.00,CHM002,\r\n";

// GoogleTest builds a new fixture for each test, so each one starts with its own server and these
// three members, and its first import gets the number 1.
class StatementImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grace_ = AddMember(ts_, "CHM001", "Grace Wairimu", 0, 0, "0712345678");
    mary_ = AddMember(ts_, "CHM002", "Mary Atieno", 0, 0, "0799111000");
    // This phone and the one before both fit the mask 254799***000, and both names begin with Mary
    // Atieno. That makes SI2 ambiguous until a decision names the member.
    AddMember(ts_, "CHM003", "Mary Atieno Odhiambo", 0, 0, "0799222000");
  }

  // Receipts by M-Pesa code: member number and the shares and welfare parts.
  std::map<std::string, std::string> Receipts() {
    std::map<std::string, std::string> out;
    // The answer is kept in a named variable, since the loop runs over a part of it; a temporary
    // would be destroyed before the first pass.
    const OJson state = ApiGet(ts_, "/api/state").json;
    for (const OJson& r : state["recentReceipts"])
      out[r["refCode"]] = r["memberNo"].get<std::string>() + " shares " +
                          r["sharesPaidKES"].dump() + " welfare " + r["welfarePaidKES"].dump();
    return out;
  }
  std::vector<std::string> Parked() {
    std::vector<std::string> out;
    const OJson state = ApiGet(ts_, "/api/state").json;
    for (const OJson& p : state["unmatchedMpesa"])
      out.push_back(p["refCode"].get<std::string>() + " " + p["txTime"].get<std::string>());
    // Sorted so that the tests compare which payments are parked, whatever order the document
    // lists them in.
    std::sort(out.begin(), out.end());
    return out;
  }

  TestServer ts_;
  int64_t grace_ = 0, mary_ = 0;
};

TEST_F(StatementImportTest, DecisionsAppliedTheRestAsJudgedAndNothingTwice) {
  // SI2 is given in lower case and still finds its row. SI1 is split into 1000 + 250, the full
  // 1250. SI7 and SI6 would both be posted by their account number, so skipping and parking them
  // shows that a decision overrides the verdict.
  const OJson choices = OJson::array(
      {{{"receiptNo", "si2"}, {"memberId", mary_}},
       {{"receiptNo", "SI1"}, {"split", {{"sharesKES", 1000}, {"welfareKES", 250}}}},
       {{"receiptNo", "SI7"}, {"action", "skip"}},
       {{"receiptNo", "SI6"}, {"action", "park"}}});
  const ApiAnswer a = ApiPost(ts_, "/api/statement-import",
                              {{"csvContent", kImportStatement}, {"choices", choices}});
  ASSERT_EQ(a.status, 200) << a.raw;
  // Posted are SI1 and SI2, 1250 + 800 = 2050; parked are SI3 and SI6, 300 + 200 = 500. The charge
  // and the failed SI5 are not member payments, and SI4 is unreadable. With SI7 skipped that makes
  // 2 + 2 + 1 + 2 + 1 = 8 rows, so each row is counted once.
  EXPECT_EQ(a.json["summary"],
            (OJson{{"importId", 1},
                   {"rowsRead", 8},
                   {"posted", 2},
                   {"postedKES", 2050.0},
                   {"parked", 2},
                   {"parkedKES", 500.0},
                   {"skipped",
                    {{"byChoice", 1}, {"notMemberPayment", 2}, {"alreadyImported", 0},
                     {"unreadable", 1}}}}));
  // SI2 came without a split, so its whole 800 goes to shares.
  EXPECT_EQ(Receipts(), (std::map<std::string, std::string>{
                            {"SI1", "CHM001 shares 1000 welfare 250"},
                            {"SI2", "CHM002 shares 800 welfare 0"}}));
  // The unmatched row and the row parked by choice, dated as the statement says.
  EXPECT_EQ(Parked(), (std::vector<std::string>{"SI3 2026-12-06 10:00:00",
                                                "SI6 2026-12-07 08:00:00"}));

  // The same file again: what is stored is seen as imported, and only the skipped row remains.
  const ApiAnswer again = ApiPost(ts_, "/api/statement-import", {{"csvContent", kImportStatement}});
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.json["summary"]["posted"], 1) << again.raw;  // SI7, no longer skipped
  // SI1, SI2, SI3 and SI6: a parked payment counts as imported just like a posted one. The charge
  // shares the code SI1 but is not counted here.
  EXPECT_EQ(again.json["summary"]["skipped"]["alreadyImported"], 4);
  const ApiAnswer preview = ApiPost(ts_, "/api/statement-preview", {{"csvContent", kImportStatement}});
  // SI7 has joined the four, as the second import posted it.
  EXPECT_EQ(preview.json["summary"]["alreadyImported"], 5) << preview.raw;
  // SI1, SI2 and SI7. A payment posted again under another code or a parked one turned into a
  // receipt would raise the number.
  EXPECT_EQ(Receipts().size(), 3u);
}

TEST_F(StatementImportTest, CodesOfTheGroupsOwnMoneyEntriesCountAsImported) {
  // Recorded with the code in lower case, while the statement writes SI6, so the match has to
  // ignore case.
  ASSERT_EQ(ApiPost(ts_, "/api/income",
                    {{"accountId", 1}, {"category", "Bank interest"}, {"amountKES", 200},
                     {"refCode", "si6"}})
                .status,
            200);
  const ApiAnswer a = ApiPost(ts_, "/api/statement-preview", {{"csvContent", kImportStatement}});
  ASSERT_EQ(a.status, 200) << a.raw;
  // Index 6 is SI6, because the charge has a row of its own. Its account "chm 001" would otherwise
  // make it a payment of Grace's.
  EXPECT_EQ(a.json["rows"][6]["verdict"], "alreadyImported") << a.raw;
}

TEST_F(StatementImportTest, RefusedImportsLeaveTheLedgerAsItWas) {
  struct Case {
    OJson body;
    std::string error;
  };
  // Each body breaks one rule. SI3 and si3 are the same receipt, so two decisions on them clash.
  // Posting SI3 needs a memberId because no member fits it. The "Row 9" in the split error is the
  // line in the file: two heading lines, then SI6 as the seventh row.
  const std::vector<Case> cases = {
      {{{"csvContent", kImportStatement}, {"choices", {{{"receiptNo", "XX9"}, {"action", "park"}}}}},
       "No row of the statement has the receipt XX9."},
      {{{"csvContent", kImportStatement},
        {"choices", {{{"receiptNo", "SI3"}, {"action", "park"}},
                     {{"receiptNo", "si3"}, {"action", "skip"}}}}},
       "The receipt SI3 has more than one decision."},
      {{{"csvContent", kImportStatement}, {"choices", {{{"receiptNo", "SI3"}, {"action", "keep"}}}}},
       "The decision \"keep\" on SI3 is not one of post, park or skip."},
      {{{"csvContent", kImportStatement}, {"choices", {{{"receiptNo", "SI3"}, {"action", "post"}}}}},
       "Choose the member the payment SI3 belongs to."},
      {{{"csvContent", kImportStatement}, {"choices", {{{"action", "park"}}}}},
       "Each decision names the receipt number of its row."},
      {{{"csvContent", kImportStatement}, {"choices", "SI3"}},
       "The decisions on the rows are not a list."},
      // A refusal late in the file undoes the rows posted before it.
      {{{"csvContent", kImportStatement},
        {"choices", {{{"receiptNo", "SI6"}, {"split", {{"sharesKES", 150}}}}}}},
       "Row 9 (SI6): The parts add up to KES 150.00 but the payment is KES 200.00. Split the "
       "whole payment."},
      {{{"csvContent", ""}}, "Selected CSV file is empty."},
  };
  // Taken once for all the cases, so anything that one of them leaves behind shows in the
  // comparison after the loop.
  const OJson before = ApiGet(ts_, "/api/state").json;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ExpectRefusal(ApiPost(ts_, "/api/statement-import", c.body), 400, c.error);
  }
  EXPECT_EQ(ApiGet(ts_, "/api/state").json, before);
  // The state document has no member for imports, so a record left by a refused import would not
  // show in the comparison above.
  EXPECT_EQ(ApiGet(ts_, "/api/statement-imports").json["imports"], OJson::array());
}

// Each import is kept with the file's name and the days its rows span, and its report lists
// every row with what became of it.
TEST_F(StatementImportTest, EachImportIsKeptWithItsPrintableReport) {
  // SI6 has no decision this time and is posted to Grace by its account number, unlike in the
  // first test.
  const OJson choices = OJson::array({{{"receiptNo", "SI2"}, {"memberId", mary_}},
                                      {{"receiptNo", "SI7"}, {"action", "skip"}}});
  ASSERT_EQ(ApiPost(ts_, "/api/statement-import",
                    {{"fileName", "harambee <dec>.csv"},
                     {"contentBase64", tandaro::Base64Encode(kImportStatement)},
                     {"choices", choices}})
                .status,
            200);
  // Stores a second import, without a file name or decisions, so that the list has an order to
  // check.
  ASSERT_EQ(ApiPost(ts_, "/api/statement-import", {{"csvContent", kImportStatement}}).status, 200);

  const OJson imports = ApiGet(ts_, "/api/statement-imports").json["imports"];
  ASSERT_EQ(imports.size(), 2u);
  const OJson& first = imports[1];  // newest first
  EXPECT_EQ(first["importId"], 1);
  EXPECT_EQ(first["fileName"], "harambee <dec>.csv");
  // From SI1, written 05-12-2026 in the file: the day comes first, so it is 5 December and not 12
  // May.
  EXPECT_EQ(first["periodFrom"], "2026-12-05");
  EXPECT_EQ(first["periodTo"], "2026-12-07");
  EXPECT_EQ(first["importedBy"], "Treasurer");
  EXPECT_EQ(first["posted"], 3);
  // SI1, SI2 and SI6: 1250 + 800 + 200 = 2250.
  EXPECT_EQ(first["postedKES"], 2250.0);
  EXPECT_EQ(first["parked"], 1);
  // Only SI7, skipped by choice. Here skipped is a single number, while the import's own summary
  // breaks it down by reason.
  EXPECT_EQ(first["skipped"], 1);
  EXPECT_EQ(imports[0]["alreadyImported"], 4) << "the second import stored only SI7";

  const ApiAnswer report = ApiGet(ts_, "/api/statement-import-report?id=1");
  ASSERT_EQ(report.status, 200) << report.raw;
  const std::string html = report.json["html"];
  // The angle brackets of the file name have to arrive escaped, or a browser would take <dec> for
  // a tag.
  EXPECT_NE(html.find("M-Pesa Statement Import: harambee &lt;dec&gt;.csv"), std::string::npos);
  EXPECT_NE(html.find("Statement period <strong>2026-12-05 to 2026-12-07</strong>"),
            std::string::npos);
  // Every row in statement order with its outcome.
  std::vector<std::string> outcomes;
  for (const char* words : {"Posted to CHM001 Grace Wairimu", "Not a member payment",
                            "Posted to CHM002 Mary Atieno", "Parked", "Cannot be read",
                            "Not a member payment", "Posted to CHM001 Grace Wairimu", "Skipped"})
    outcomes.push_back(words);
  // The search goes on from the last hit, so the outcomes must appear in this order. Stepping one
  // past each hit makes the second "Not a member payment" need a second place in the report.
  size_t at = 0;
  for (const std::string& words : outcomes) {
    at = html.find("<strong>" + words + "</strong>", at);
    ASSERT_NE(at, std::string::npos) << words;
    ++at;
  }
  EXPECT_NE(html.find("&minus;12.00"), std::string::npos) << "the charge as money out";

  ExpectRefusal(ApiGet(ts_, "/api/statement-import-report?id=9"), 400,
                "No statement import has that number.");
}

}  // namespace
