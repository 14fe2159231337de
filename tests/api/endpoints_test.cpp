// Every ledger endpoint over HTTP: its success answer and member order, its own refusals, one
// refusal of the store passed through, and the request-reading rules (defaults, wrong types,
// camel-case names winning over snake-case ones).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/api/api_client.h"
#include "tests/support/temp_dir.h"

using namespace tandaro::test;
using Names = std::vector<std::string>;

namespace {

// Each test starts its own empty server, sends requests to one or a few routes and compares the
// answers, often reading the state document afterwards to see what was really stored. Ids such as
// 1 are predictable because nothing exists before the test adds it. Comparing the raw answer or
// its list of keys fixes the order of members too, so adding or moving a member in an answer
// breaks these tests. The text here is the refusal that eight routes share for a body that is not
// an object.
const char* const kCheck = "Please check the entered details and try again.";

}  // namespace

// These bodies are empty, blank or valid JSON of another kind, and get a 400 with a readable
// message; text that cannot be parsed is a different case, covered by the next test. One server
// takes all 48 combinations, since refused requests leave nothing behind that the next one could
// trip over.
TEST(LedgerEndpoints, BodiesThatAreNotObjectsGetTheRouteRefusal) {
  TestServer ts;
  const char* routes[] = {"/api/preset",          "/api/settings",    "/api/member",
                          "/api/loan",            "/api/receipt",     "/api/assign-unmatched",
                          "/api/merry-round",     "/api/meeting-fine"};
  for (const char* route : routes) {
    for (const char* body : {"", "  ", "[1,2]", "\"text\"", "7", "null"}) {
      ExpectRefusal(ApiPostRaw(ts, route, body), 400, kCheck);
    }
  }
  // The import route has its own wording for the same mistake, so it is kept out of the list
  // above.
  for (const char* body : {"", "[]"})
    ExpectRefusal(ApiPostRaw(ts, "/api/import-mpesa", body), 400, "Invalid M-Pesa CSV upload.");
}

// The body breaks off after the colon, so parsing fails before any route rule can apply. Only the
// words "parse error" are looked for, which leaves the rest of the parser's message free to
// differ. The member count of 0 at the end shows that the broken member request saved nothing.
TEST(LedgerEndpoints, InvalidJsonIsA500WithTheParserMessage) {
  TestServer ts;
  for (const char* route : {"/api/member", "/api/receipt", "/api/export-reports"}) {
    ApiAnswer a = ApiPostRaw(ts, route, "{\"memberNo\":");
    EXPECT_EQ(a.status, 500) << route;
    EXPECT_EQ(a.json["ok"], false);
    EXPECT_NE(a.json["error"].get<std::string>().find("parse error"), std::string::npos);
  }
  EXPECT_EQ(ApiGet(ts, "/api/state").json["kpis"]["memberCount"], 0);
}

TEST(LedgerEndpoints, WrongMethodsMatchNothing) {
  TestServer ts;
  // Each path exists under the other method. A wrong method is answered like an unknown path, with
  // 404 and the general message, and not with 405.
  for (auto [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/api/member"}, {"GET", "/api/loan"}, {"POST", "/api/loan-view"},
           {"POST", "/api/state"}, {"GET", "/api/export-reports"}, {"POST", "/api/report-preview"}}) {
    HttpAnswer a = HttpRequest(method, ts.Url(path), "");
    EXPECT_EQ(a.status, 404) << method << path;
    EXPECT_EQ(a.body, "{\"ok\":false,\"error\":\"Requested action is not available.\"}");
  }
}

TEST(LedgerEndpoints, PresetAppliesAndReturnsTheReloadedSettings) {
  TestServer ts;
  // The group type is trimmed and put in lower case before the preset is looked up, so " SACCO "
  // selects sacco.
  ApiAnswer a = ApiPost(ts, "/api/preset", {{"groupType", " SACCO "}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "settings"}));
  EXPECT_EQ(a.json["settings"]["groupType"], "sacco");
  EXPECT_EQ(a.json["settings"]["memberPlural"], "SACCO Members");
  EXPECT_EQ(a.json["settings"]["defaultMonthlyRatePct"], 1.0);
  // Without a group type: the table-banking preset.
  a = ApiPost(ts, "/api/preset", OJson::object());
  // A missing group type does not keep the current one: the sacco preset applied just before is
  // replaced, together with its member words and its rate.
  EXPECT_EQ(a.json["settings"]["groupType"], "table_banking");
  EXPECT_EQ(a.json["settings"]["memberPlural"], "Chama Members");
  EXPECT_EQ(a.json["settings"]["defaultMonthlyRatePct"], 5.0);
}

TEST(LedgerEndpoints, SettingsReplaceOnlyWhatIsSentAndNeverTheMemberWords) {
  TestServer ts;
  // Kept as the reference for both requests below: the empty one must leave all settings equal to
  // it, and the mixed one only those that it may not change.
  OJson before = ApiGet(ts, "/api/state").json["settings"];
  ApiAnswer a = ApiPost(ts, "/api/settings", OJson::object());
  EXPECT_EQ(a.raw, "{\"ok\":true}");
  EXPECT_EQ(ApiGet(ts, "/api/state").json["settings"], before);

  // One request mixes a good value with protected, out-of-range, wrongly typed and blank ones. The
  // fields are judged one by one, so the bad ones do not stop the group name from being saved and
  // the answer is still 200.
  a = ApiPost(ts, "/api/settings",
              {{"groupName", "Umoja Group"}, {"memberSingular", "X"}, {"memberPlural", "Xs"},
               {"maxLoanMultiplier", 0.5}, {"reserveRetainPct", "95"}, {"motto", 12},
               {"brandColor", "  "}});
  EXPECT_EQ(a.status, 200) << a.raw;
  OJson after = ApiGet(ts, "/api/state").json["settings"];
  EXPECT_EQ(after["groupName"], "Umoja Group");
  // The member words come from the preset, as the test above shows; values sent to this route are
  // ignored without a refusal.
  EXPECT_EQ(after["memberSingular"], before["memberSingular"]);
  EXPECT_EQ(after["memberPlural"], before["memberPlural"]);
  EXPECT_EQ(after["maxLoanMultiplier"], 1.0);              // clamped by the store
  EXPECT_EQ(after["reserveRetainPct"], before["reserveRetainPct"]);  // a text is not a number
  EXPECT_EQ(after["motto"], before["motto"]);              // a number is not a text
  // A blank colour is neither refused nor stored as blank but becomes this colour, unlike a blank
  // group name, which is refused below.
  EXPECT_EQ(after["brandColor"], "#7c3aed");

  ExpectRefusal(ApiPost(ts, "/api/settings", {{"groupName", "   "}}), 400,
                "Please enter the Chama / SACCO Group Name.");
}

TEST(LedgerEndpoints, MemberSaveAnswersTheIdAndPassesRefusalsThrough) {
  TestServer ts;
  ApiAnswer a = ApiPost(ts, "/api/member", {{"memberNo", "chm 001"}, {"fullName", "Amina"}});
  EXPECT_EQ(a.raw, "{\"ok\":true,\"memberId\":1}");
  // "chm 001" was stored as CHM001, so this request meets the same member and updates it: the
  // answer is id 1 again, not 2.
  a = ApiPost(ts, "/api/member", {{"memberNo", "CHM001"}, {"fullName", "Amina W."}});
  EXPECT_EQ(a.raw, "{\"ok\":true,\"memberId\":1}");
  // Nothing in "# #" counts as part of a member number, so it is refused as if the field had been
  // left empty.
  ExpectRefusal(ApiPost(ts, "/api/member", {{"memberNo", "# #"}, {"fullName", "A"}}), 400,
                "Please enter the Member Number (e.g. CHM001).");
  ExpectRefusal(ApiPost(ts, "/api/member", {{"memberNo", "M9"}}), 400,
                "Please enter the Member Full Name.");
}

TEST(LedgerEndpoints, LoanDefaultsToFivePercentForThreeMonthsAndHasAVoucher) {
  TestServer ts;
  const int64_t borrower = AddMember(ts, "CHM001", "Wanjiru", 20000);
  const int64_t guarantor = AddMember(ts, "CHM002", "Otieno", 35000);
  // Rate and term are left out on purpose so that the defaults have to fill them.
  ApiAnswer a = ApiPost(ts, "/api/loan",
                        {{"memberId", borrower}, {"principalKES", 50000},
                         {"guarantor1Id", guarantor}, {"purposeNote", "Stock"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "loanNo", "loanCertHTML"}));
  const std::string loanNo = a.json["loanNo"];
  EXPECT_EQ(loanNo.substr(0, 3), "LN-");
  EXPECT_NE(a.json["loanCertHTML"].get<std::string>().find("jr-paper"), std::string::npos);
  OJson loan = ApiGet(ts, "/api/state").json["loans"][0];
  EXPECT_EQ(loan["ratePctPerMonth"], 5.0);
  EXPECT_EQ(loan["monthsTerm"], 3);
  // Interest is flat on the principal: 50000 x 5 percent x 3 months = 7500, which makes 57500 to
  // repay.
  EXPECT_EQ(loan["interestKES"], 7500.0);
  EXPECT_EQ(loan["totalRepayableKES"], 57500.0);
  EXPECT_EQ(loan["guarantor1Name"], "Otieno");

  ApiAnswer view = ApiGet(ts, "/api/loan-view?no=" + loanNo);
  EXPECT_EQ(view.status, 200);
  // The voucher is requested again by number and must equal the one given at issue, so nothing
  // that differs between the two requests may appear in it.
  EXPECT_EQ(view.json["loanCertHTML"], a.json["loanCertHTML"]);
  // A missing number and an unknown one get the same 404.
  ExpectRefusal(ApiGet(ts, "/api/loan-view"), 404, "Loan voucher not found.");
  ExpectRefusal(ApiGet(ts, "/api/loan-view?no=LN-1999-0001"), 404, "Loan voucher not found.");
  // A second loan while the first is unpaid: the store's refusal, passed through.
  a = ApiPost(ts, "/api/loan", {{"memberId", borrower}, {"principalKES", 100}});
  EXPECT_EQ(a.status, 400);
  EXPECT_NE(a.json["error"].get<std::string>().find("still has an active unpaid loan"),
            std::string::npos);
}

TEST(LedgerEndpoints, ReceiptDefaultsToMpesaPaybillAndCanBeViewedAgain) {
  TestServer ts;
  const int64_t m = AddMember(ts, "CHM001", "Wanjiru", 0);
  // The payment mode is left out, the code is in lower case and the welfare amount is sent as
  // text; the checks below show what becomes of each.
  ApiAnswer a = ApiPost(ts, "/api/receipt",
                        {{"memberId", m}, {"refCode", "qk7abc123"}, {"sharesKES", 1500},
                         {"welfareKES", "200"}, {"note", "ignored"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "receiptNo", "officialHTML", "thermal80mm"}));
  OJson r = ApiGet(ts, "/api/state").json["recentReceipts"][0];
  EXPECT_EQ(r["paymentMode"], "M-Pesa Paybill");
  EXPECT_EQ(r["refCode"], "QK7ABC123");
  EXPECT_EQ(r["welfarePaidKES"], 0);  // "200" is a text, not a number
  // The total is 1500 and not 1700, so the ignored welfare text did not slip into the sum either.
  EXPECT_EQ(r["totalPaidKES"], 1500);

  ApiAnswer view = ApiGet(ts, "/api/receipt-view?no=" + a.json["receiptNo"].get<std::string>());
  EXPECT_EQ(view.status, 200);
  EXPECT_EQ(view.json["officialHTML"], a.json["officialHTML"]);
  EXPECT_EQ(view.json["thermal80mm"], a.json["thermal80mm"]);
  ExpectRefusal(ApiGet(ts, "/api/receipt-view?no=nothing"), 404, "Receipt not found.");

  // The first receipt was sent with this code in lower case. Codes are stored in upper case, so
  // the two count as the same code and the second is blocked.
  a = ApiPost(ts, "/api/receipt", {{"memberId", m}, {"refCode", "QK7ABC123"}, {"sharesKES", 10}});
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.json["error"], "DUPLICATE BLOCKED: Reference \"QK7ABC123\" was already recorded on "
                             "Receipt " + view.json["receiptNo"].get<std::string>() + "!");
  // With no amounts in the request the total is 0, and a receipt over nothing is refused.
  ExpectRefusal(ApiPost(ts, "/api/receipt", {{"memberId", m}}), 400,
                "Please enter a contribution or loan repayment amount greater than KES 0.");
}

TEST(LedgerEndpoints, ImportWritesTheUploadWithCrLfAndCountsTheLines) {
  TestServer ts;
  AddMember(ts, "CHM001", "Wanjiru", 0);
  // The upload has bare line feeds, no line end after the last row and a quoted amount with a
  // thousands comma, each of which the import has to cope with.
  const std::string csv =
      "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference,PaidInKES\n"
      "QA1,2026-03-01 10:00,0711000001,WANJIRU,CHM001,\"1,250.00\"\n"
      "QA2,2026-03-01 10:05,0711999999,STRANGER,XYZ,300";
  ApiAnswer a = ApiPost(ts, "/api/import-mpesa", {{"csvContent", csv}});
  ASSERT_EQ(a.status, 200) << a.raw;
  // The header is not counted, so two rows were read. QA1 names a registered member and is
  // matched; the reference XYZ belongs to nobody, so QA2 is parked.
  EXPECT_EQ(a.raw,
            "{\"ok\":true,\"matchedCount\":1,\"unmatchedCount\":1,\"skippedDupes\":0,"
            "\"refusedCount\":0,\"rowsRead\":2,\"skippedRows\":[]}");
  const std::string saved = ReadWholeFile(ts.appDir().File("imports/mpesa_upload.csv"));
  EXPECT_EQ(saved,
            "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference,PaidInKES\r\n"
            "QA1,2026-03-01 10:00,0711000001,WANJIRU,CHM001,\"1,250.00\"\r\n"
            "QA2,2026-03-01 10:05,0711999999,STRANGER,XYZ,300\r\n");

  // The same file again, with a row that is no payment: every row is accounted for.
  a = ApiPost(ts, "/api/import-mpesa", {{"csvContent", csv + "\nQA3,t,,x,CHM001,1500.555"}});
  EXPECT_EQ(a.raw,
            "{\"ok\":true,\"matchedCount\":0,\"unmatchedCount\":0,\"skippedDupes\":2,"
            "\"refusedCount\":1,\"rowsRead\":3,\"skippedRows\":["
            "{\"line\":2,\"code\":\"QA1\",\"reason\":\"The code QA1 is recorded already.\"},"
            "{\"line\":3,\"code\":\"QA2\",\"reason\":\"The code QA2 is recorded already.\"},"
            "{\"line\":4,\"code\":\"QA3\",\"reason\":\"The amount 1500.555 has more than 2 "
            "decimal places.\"}]}");

  a = ApiPost(ts, "/api/import-mpesa", {{"csvContent", "QB1,t,0700,N,A,5\r\n"}});
  // A line end that is CR LF already is not doubled, and the new upload replaces the earlier file
  // instead of being added to it.
  EXPECT_EQ(ReadWholeFile(ts.appDir().File("imports/mpesa_upload.csv")), "QB1,t,0700,N,A,5\r\n");

  // The earlier upload is removed first; otherwise the last check could not tell whether the
  // refused uploads had written a file.
  std::filesystem::remove(ts.appDir().File("imports/mpesa_upload.csv"));
  // Spaces, tabs and line ends alone count as an empty file, as does a request without csvContent.
  ExpectRefusal(ApiPost(ts, "/api/import-mpesa", {{"csvContent", " \r\n \n\t"}}), 400,
                "Selected CSV file is empty.");
  ExpectRefusal(ApiPost(ts, "/api/import-mpesa", OJson::object()), 400,
                "Selected CSV file is empty.");
  EXPECT_FALSE(std::filesystem::exists(ts.appDir().File("imports/mpesa_upload.csv")));
}

TEST(LedgerEndpoints, AssignUnmatchedPostsTheParkedPayment) {
  TestServer ts;
  const int64_t m = AddMember(ts, "CHM001", "Wanjiru", 0);
  // The import is used here only to get a parked payment, by way of a reference that no member
  // has.
  ApiPost(ts, "/api/import-mpesa", {{"csvContent", "QZ9,t,0799000000,X,UNKNOWN,700\n"}});
  const int64_t parked = ApiGet(ts, "/api/state").json["unmatchedMpesa"][0]["id"];
  // Member 99 does not exist. The refusal must leave the payment parked, or the valid assignment
  // that follows would fail.
  ExpectRefusal(ApiPost(ts, "/api/assign-unmatched", {{"unmatchedId", parked}, {"memberId", 99}}),
                400, "Please select a registered member first.");
  ApiAnswer a = ApiPost(ts, "/api/assign-unmatched",
                        {{"unmatchedId", parked}, {"memberId", m}, {"allocTarget", "WELFARE"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "receiptNo", "officialHTML", "thermal80mm"}));
  OJson s = ApiGet(ts, "/api/state").json;
  EXPECT_TRUE(s["unmatchedMpesa"].empty());
  // The allocation target sends the whole 700 to welfare; without one, the correction tests see an
  // assigned payment land in shares.
  EXPECT_EQ(s["members"][0]["welfareKES"], 700);
  // An assigned entry is no longer open, so the same payment cannot be receipted twice.
  ExpectRefusal(ApiPost(ts, "/api/assign-unmatched", {{"unmatchedId", parked}, {"memberId", m}}),
                400, "Unmatched M-Pesa entry not found or already matched.");
}

TEST(LedgerEndpoints, TemplateIsWrittenUnderExports) {
  TestServer ts;
  // This route needs no input and accepts an empty body, which most of the other posting routes
  // refuse.
  ApiAnswer a = ApiPostRaw(ts, "/api/template", "");
  ASSERT_EQ(a.status, 200) << a.raw;
  const std::string path = ts.appDir().File("exports/chama_mpesa_template.csv");
  EXPECT_EQ(Keys(a.json), (Names{"ok", "filePath"}));
  EXPECT_EQ(a.json["filePath"], path);
  EXPECT_EQ(ReadWholeFile(path),
            "ReceiptNo,CompletionTime,SenderPhone,SenderName,"
            "AccountReference(MemberNo_or_MemberNo-LOAN),PaidInKES\r\n");
}

TEST(LedgerEndpoints, MerryRoundReadsCamelNamesFirstThenSnakeNames) {
  TestServer ts;
  const int64_t m = AddMember(ts, "CHM001", "Wanjiru", 0);
  // The pot amount is sent under both spellings with different values, so the result shows which
  // one wins: 12000 from potAmountKES, not 9000. The other fields have only the snake-case name or
  // the short "note" and must still be read.
  ApiAnswer a = ApiPost(ts, "/api/merry-round",
                        {{"cycle_name", "2027 Cycle"}, {"member_id", m}, {"pot_amount_kes", 9000},
                         {"potAmountKES", 12000}, {"note", "snake note"}});
  EXPECT_EQ(a.raw, "{\"ok\":true,\"id\":1}");
  OJson turn = ApiGet(ts, "/api/state").json["merryRounds"][0];
  EXPECT_EQ(Keys(turn), (Names{"id", "cycleName", "turnNo", "payoutDate", "memberId",
                               "memberName", "potAmountKES", "status", "notes"}));
  EXPECT_EQ(turn["cycleName"], "2027 Cycle");
  EXPECT_EQ(turn["potAmountKES"], 12000);
  // The name shown is put together from the member's full name and number.
  EXPECT_EQ(turn["memberName"], "Wanjiru (CHM001)");
  EXPECT_EQ(turn["notes"], "snake note");
  EXPECT_EQ(turn["turnNo"], 1);
  // Status-only update of the same turn.
  a = ApiPost(ts, "/api/merry-round", {{"id", 1}, {"status", "Paid Out"}});
  EXPECT_EQ(a.raw, "{\"ok\":true,\"id\":1}");
  EXPECT_EQ(ApiGet(ts, "/api/state").json["merryRounds"][0]["status"], "Paid Out");
  ExpectRefusal(ApiPost(ts, "/api/merry-round", {{"memberId", m}}), 400,
                "Please enter a Merry-Go-Round pot amount greater than KES 0.");
}

TEST(LedgerEndpoints, MeetingFineDefaultsToLateArrival) {
  TestServer ts;
  const int64_t m = AddMember(ts, "CHM001", "Wanjiru", 0);
  // Only the member and the amount are sent, both in snake case; the kind of entry and the status
  // have to come from defaults.
  ApiAnswer a = ApiPost(ts, "/api/meeting-fine", {{"member_id", m}, {"amount_kes", 200}});
  EXPECT_EQ(a.raw, "{\"ok\":true,\"id\":1}");
  OJson s = ApiGet(ts, "/api/state").json;
  OJson fine = s["meetingFines"][0];
  EXPECT_EQ(Keys(fine), (Names{"id", "meetingDate", "memberId", "memberName", "entryKind",
                               "amountKES", "status", "notes"}));
  EXPECT_EQ(fine["entryKind"], "Late Arrival Fine");
  EXPECT_EQ(fine["status"], "Paid");
  // The fine is Paid by default, so it shows in the member's total of paid fines at once.
  EXPECT_EQ(s["members"][0]["finesPaidKES"], 200);
  ExpectRefusal(ApiPost(ts, "/api/meeting-fine", {{"memberId", m}, {"amountKES", 0}}), 400,
                "Please enter an amount greater than KES 0.");
}

TEST(LedgerEndpoints, ReportPreviewAndExport) {
  TestServer ts;
  AddMember(ts, "CHM001", "Wanjiru", 1000);
  ApiAnswer summary = ApiGet(ts, "/api/report-preview");
  ASSERT_EQ(summary.status, 200) << summary.raw;
  EXPECT_EQ(Keys(summary.json), (Names{"ok", "html"}));
  EXPECT_EQ(ApiGet(ts, "/api/report-preview?kind=summary").json["html"], summary.json["html"]);
  // A member id that is not a number does not cause a refusal; it gives the same passbook as id 1,
  // the only member here.
  EXPECT_EQ(ApiGet(ts, "/api/report-preview?kind=member&memberId=abc").json["html"],
            ApiGet(ts, "/api/report-preview?kind=member&memberId=1").json["html"]);

  ApiAnswer a = ApiPostRaw(ts, "/api/export-reports", "");
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "exportDir", "files"}));
  // The directory is answered with its closing slash, and the correction tests append a file name
  // straight to it.
  EXPECT_EQ(a.json["exportDir"], ts.appDir().File("exports/"));
  const Names files = {"1_treasurer_signoff.html", "2_agm_dividend_shareout.html",
                       "3_loan_guarantor_schedule.html", "4_member_passbook_statement.html",
                       "chama_passbook_audit.csv"};
  EXPECT_EQ(a.json["files"].get<Names>(), files);
  for (const auto& f : files)
    EXPECT_TRUE(std::filesystem::exists(ts.appDir().File("exports/" + f))) << f;
  // Unlike the ledger routes at the top, this one does not refuse a body that is not an object.
  // The member id is optional, so a list does no more harm than an empty body.
  EXPECT_EQ(ApiPostRaw(ts, "/api/export-reports", "[1]").status, 200);
  EXPECT_EQ(ApiPost(ts, "/api/export-reports", {{"memberId", 1}}).status, 200);
}
