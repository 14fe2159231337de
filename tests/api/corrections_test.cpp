// The correction endpoints over HTTP: reversing a receipt, cancelling a loan, reversing a
// meeting entry, their refusals, and how the state document, the lists and the documents read
// the books afterwards.
#include <gtest/gtest.h>

#include "tests/api/api_client.h"

using namespace tandaro::test;
using Names = std::vector<std::string>;

namespace {

// Mistakes are posted and then corrected through the HTTP routes, and the books are read back
// through the state document, lists, reports and the exported file. GoogleTest builds a new
// fixture for each test, so each one starts with its own server and the same two members. The
// literal receipt, loan and entry numbers depend on that: the first receipt is 0001 and its
// reversal takes the next number, 0002. An extra posting placed early in a test therefore shifts
// the numbers expected after it.
class CorrectionEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    wanjiku_ = AddMember(ts_, "CHM001", "Wanjiku Kamau", 20000, 1000);
    otieno_ = AddMember(ts_, "CHM002", "Otieno Odhiambo", 35000);
  }
  // Hands back the answer unchecked, so each caller has to assert the status itself; a posting
  // that failed unnoticed would shift the receipt numbers used later.
  ApiAnswer PostReceipt(int64_t member, const char* code, double shares, double fines = 0) {
    return ApiPost(ts_, "/api/receipt",
                   {{"memberId", member}, {"paymentMode", "M-Pesa Paybill"}, {"refCode", code},
                    {"sharesKES", shares}, {"finesKES", fines}});
  }
  OJson State() { return ApiGet(ts_, "/api/state").json; }

  TestServer ts_;
  int64_t wanjiku_ = 0, otieno_ = 0;
};

TEST_F(CorrectionEndpoints, ReversingAReceiptAnswersItsDocumentsAndRestoresTheTotals) {
  // Taken before the receipt is posted, so the comparison after the reversal covers the whole set
  // of figures at once.
  const OJson before = State()["kpis"];
  ASSERT_EQ(PostReceipt(wanjiku_, "QK7ABC1234", 99999, 500).status, 200);

  ApiAnswer a = ApiPost(ts_, "/api/receipt-reverse",
                        {{"receiptNo", "CHM-2026-0001"}, {"reason", "wrong member"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "receiptNo", "officialHTML", "thermal80mm", "reversalOf"}));
  EXPECT_EQ(a.json["reversalOf"], "CHM-2026-0001");
  const std::string official = a.json["officialHTML"], thermal = a.json["thermal80mm"];
  EXPECT_NE(official.find("REVERSAL RECEIPT"), std::string::npos);
  EXPECT_NE(official.find("REVERSAL OF CHM-2026-0001"), std::string::npos);
  EXPECT_NE(official.find("-99,999.00"), std::string::npos);
  EXPECT_NE(official.find("TOTAL REVERSED"), std::string::npos);
  EXPECT_NE(thermal.find("REVERSAL RCPT"), std::string::npos);
  // The reversed total is 99,999 of shares plus 500 of fines, shown as a negative amount.
  EXPECT_NE(thermal.find("-100,499.00"), std::string::npos);

  // Every figure is back where it was; the receipt count is of receipts in force.
  const OJson state = State();
  EXPECT_EQ(state["kpis"], before);
  // The newest receipt comes first in the list, so the reversal is at index 0 and the receipt it
  // undoes at index 1.
  const OJson& reversal = state["recentReceipts"][0];
  const OJson& original = state["recentReceipts"][1];
  EXPECT_EQ(reversal["reversalOf"], "CHM-2026-0001");
  EXPECT_EQ(reversal["totalPaidKES"], -100499);
  // The reversal carries no payment code of its own, while the original keeps its code; a search
  // by code therefore does not find the reversal.
  EXPECT_EQ(reversal["refCode"], "");
  EXPECT_EQ(original["reversedBy"], "CHM-2026-0002");
  EXPECT_EQ(original["reversedReason"], "wrong member");
  EXPECT_EQ(original["refCode"], "QK7ABC1234");

  // The original's own documents say what undid it; its code is free for the right member.
  ApiAnswer view = ApiGet(ts_, "/api/receipt-view?no=CHM-2026-0001");
  EXPECT_EQ(view.json["reversedBy"], "CHM-2026-0002");
  EXPECT_NE(view.json["officialHTML"].get<std::string>().find("REVERSED BY CHM-2026-0002"),
            std::string::npos);
  // The reversed receipt still shows this code, yet the posting passes: only a receipt still in
  // force blocks a code from being used again.
  EXPECT_EQ(PostReceipt(otieno_, "QK7ABC1234", 100499).status, 200);
  // The search ignores case and finds two receipts, the reversed original and Otieno's new one.
  ApiAnswer byCode = ApiGet(ts_, "/api/list/receipts?refCode=qk7abc1234");
  EXPECT_EQ(byCode.json["total"], 2);

  // A receipt can be reversed once; a second reversal would take the amount off twice. The refusal
  // names the receipt that already did it.
  ExpectRefusal(ApiPost(ts_, "/api/receipt-reverse",
                        {{"receiptNo", "CHM-2026-0001"}, {"reason", "again"}}),
                400, "Receipt CHM-2026-0001 was already reversed by Receipt CHM-2026-0002.");
}

TEST_F(CorrectionEndpoints, AParkedPaymentIsOpenForAssignmentAgainAfterItsReceiptIsReversed) {
  // The account reference NOBODY is neither member's number, so the payment is parked as entry 1
  // instead of being receipted.
  ASSERT_EQ(ApiPost(ts_, "/api/import-mpesa",
                    {{"csvContent", "QKP0000001,2026-03-14 09:00,0799000000,J DOE,NOBODY,2500\n"}})
                .json["unmatchedCount"],
            1);
  ASSERT_EQ(ApiPost(ts_, "/api/assign-unmatched", {{"unmatchedId", 1}, {"memberId", otieno_}})
                .status,
            200);
  EXPECT_EQ(State()["unmatchedMpesa"].size(), 0u);
  ASSERT_EQ(ApiPost(ts_, "/api/receipt-reverse",
                    {{"receiptNo", "CHM-2026-0001"}, {"reason", "not Otieno's payment"}})
                .status,
            200);
  // The reversal puts the same parked entry back under its old id, which is why the next
  // assignment can use unmatchedId 1 again.
  EXPECT_EQ(State()["unmatchedMpesa"][0]["refCode"], "QKP0000001");
  ApiAnswer again =
      ApiPost(ts_, "/api/assign-unmatched", {{"unmatchedId", 1}, {"memberId", wanjiku_}});
  ASSERT_EQ(again.status, 200) << again.raw;
  // Number 0001 went to the wrong assignment and 0002 to its reversal, so the second assignment
  // gets 0003; numbers are not reused.
  EXPECT_EQ(again.json["receiptNo"], "CHM-2026-0003");
  const OJson state = State();
  EXPECT_EQ(state["kpis"]["unmatchedMpesaCount"], 0);
  // The payment counts once although three receipts touched it: 2500 - 2500 + 2500 = 2500.
  EXPECT_EQ(state["kpis"]["mpesaInKES"], 2500);
  EXPECT_EQ(state["members"][0]["sharesKES"], 35000);  // Otieno, as before the mistake
  // Wanjiku is at index 1 although she was added first. Her opening 20000 plus the 2500 now
  // assigned to her makes 22500.
  EXPECT_EQ(state["members"][1]["sharesKES"], 22500);
}

TEST_F(CorrectionEndpoints, RefusalsAreClearAndChangeNothing) {
  ASSERT_EQ(PostReceipt(wanjiku_, "QK7ABC1234", 100).status, 200);
  // An empty body, a list and a bare text are all refused in the same way, before the receipt,
  // loan or entry is looked up.
  for (const char* route : {"/api/receipt-reverse", "/api/loan-cancel", "/api/meeting-reverse"}) {
    for (const char* body : {"", "[1]", "\"x\""})
      ExpectRefusal(ApiPostRaw(ts_, route, body), 400,
                    "Please check the entered details and try again.");
  }
  // The whole state is kept as text, so a change in any value or in the order of members would
  // show in the comparison at the end.
  const std::string before = State().dump();
  const std::string reason = "Please enter the reason for this correction.";
  ExpectRefusal(ApiPost(ts_, "/api/receipt-reverse", {{"receiptNo", "CHM-2026-0001"}}), 400,
                reason);
  // A number sent as the reason is treated as a missing reason and is not turned into text.
  ExpectRefusal(ApiPost(ts_, "/api/receipt-reverse",
                        {{"receiptNo", "CHM-2026-0001"}, {"reason", 12}}),
                400, reason);
  ExpectRefusal(ApiPost(ts_, "/api/receipt-reverse", {{"receiptNo", "X"}, {"reason", "typo"}}),
                400, "Receipt not found.");
  // The loan number has the right form, but no loan has been issued in this test.
  ExpectRefusal(ApiPost(ts_, "/api/loan-cancel", {{"loanNo", "LN-2026-0001"}, {"reason", "x"}}),
                400, "Loan not found.");
  ExpectRefusal(ApiPost(ts_, "/api/meeting-reverse", {{"id", 4}, {"reason", "x"}}), 400,
                "Meeting entry not found.");
  EXPECT_EQ(State().dump(), before);
}

TEST_F(CorrectionEndpoints, CancellingALoanTakesItOutOfEveryFigure) {
  ApiAnswer issued = ApiPost(ts_, "/api/loan",
                             {{"memberId", wanjiku_}, {"principalKES", 50000},
                              {"guarantor1Id", otieno_}});
  ASSERT_EQ(issued.status, 200) << issued.raw;
  ApiAnswer a = ApiPost(ts_, "/api/loan-cancel",
                        {{"loanNo", "LN-2026-0001"}, {"reason", "issued to the wrong member"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(Keys(a.json), (Names{"ok", "loanNo", "loanCertHTML", "status", "cancelReason"}));
  EXPECT_EQ(a.json["status"], "CANCELLED");
  EXPECT_NE(a.json["loanCertHTML"].get<std::string>().find(
                "CANCELLED: issued to the wrong member"),
            std::string::npos);

  const OJson state = State();
  EXPECT_EQ(state["kpis"]["activeLoanCount"], 0);
  // With the default 5 percent for three months the loan stood at 50000 + 7500 = 57500; cancelling
  // must remove the interest as well as the principal.
  EXPECT_EQ(state["kpis"]["activeLoanBalanceDueKES"], 0);
  EXPECT_EQ(state["loans"][0]["status"], "CANCELLED");
  EXPECT_EQ(state["loans"][0]["cancelReason"], "issued to the wrong member");
  EXPECT_EQ(state["members"][1]["activeLoanBalKES"], 0);
  // The filter is written in lower case and still matches the stored status CANCELLED.
  EXPECT_EQ(ApiGet(ts_, "/api/list/loans?status=cancelled").json["total"], 1);
  const std::string book = ApiGet(ts_, "/api/report-preview?kind=loans").json["html"];
  // The loan book keeps the cancelled loan visible with its reason but leaves it out of the count
  // in the total line.
  EXPECT_NE(book.find("LOAN BOOK TOTAL (0 Loans)"), std::string::npos);
  EXPECT_NE(book.find("Cancelled: issued to the wrong member"), std::string::npos);

  // The borrower may borrow again; a loan with a repayment cannot be cancelled.
  ASSERT_EQ(ApiPost(ts_, "/api/loan", {{"memberId", wanjiku_}, {"principalKES", 1000}}).status,
            200);
  // A repayment of only 10 is enough to block cancelling. The new loan is 0002, because the
  // cancelled one keeps its number.
  ASSERT_EQ(ApiPost(ts_, "/api/receipt",
                    {{"memberId", wanjiku_}, {"paymentMode", "Cash"}, {"loanRepayKES", 10}})
                .status,
            200);
  ExpectRefusal(ApiPost(ts_, "/api/loan-cancel", {{"loanNo", "LN-2026-0002"}, {"reason", "x"}}),
                400,
                "Loan LN-2026-0002 has KES 10.00 repaid on it and cannot be cancelled. Reverse "
                "its repayment receipts first.");
}

TEST_F(CorrectionEndpoints, ReversingAMeetingEntryReturnsTheFundsAndIsListed) {
  const OJson before = State()["kpis"];
  ApiAnswer fine =
      ApiPost(ts_, "/api/meeting-fine",
              {{"memberId", wanjiku_}, {"entryKind", "Absent Fine"}, {"amountKES", 800}});
  ASSERT_EQ(fine.status, 200);
  ApiAnswer a = ApiPost(ts_, "/api/meeting-reverse", {{"id", 1}, {"reason", "was present"}});
  ASSERT_EQ(a.status, 200) << a.raw;
  // The reversal is an entry of its own, so the answer carries the new id 2 and not the id that
  // was sent.
  EXPECT_EQ(a.raw, "{\"ok\":true,\"id\":2}");
  const OJson state = State();
  EXPECT_EQ(state["kpis"], before);
  EXPECT_EQ(state["meetingFines"][0]["amountKES"], -800);
  EXPECT_EQ(state["meetingFines"][0]["entryKind"], "Absent Fine");
  // The state document gives the linked entry ids as text, whereas the answer above gives its id
  // as a number.
  EXPECT_EQ(state["meetingFines"][0]["reversalOf"], "1");
  EXPECT_EQ(state["meetingFines"][0]["notes"], "Reversal of entry 1: was present");
  EXPECT_EQ(state["meetingFines"][1]["reversedBy"], "2");
  // The word stands in the reversal's note, "was present"; the original is an Absent Fine and is
  // not found, so the total is 1.
  ApiAnswer list = ApiGet(ts_, "/api/list/meeting-entries?q=present");
  ASSERT_EQ(list.json["total"], 1);
  EXPECT_EQ(list.json["rows"][0]["reversalOf"], "1");
}

TEST_F(CorrectionEndpoints, TheCorrectionNamesTheSignedInStaffMemberOrTheTreasurer) {
  ASSERT_EQ(PostReceipt(wanjiku_, "QK7ABC0001", 10).status, 200);
  ASSERT_EQ(PostReceipt(wanjiku_, "QK7ABC0002", 10).status, 200);
  // The first round has no signed-in name and must be recorded as Treasurer; the second must be
  // recorded under the given name.
  for (auto [no, staff] : {std::pair{"CHM-2026-0001", ""}, {"CHM-2026-0002", "Mary Wambui"}}) {
    THttpRequest request;
    request.method = "POST";
    request.path = "/api/receipt-reverse";
    request.body = OJson{{"receiptNo", no}, {"reason", "test"}}.dump();
    request.fromLoopback = true;
    request.staffName = staff;
    THttpResponse response;
    // The request goes straight to the handler instead of over the network, so that the test can
    // set staffName and fromLoopback itself.
    ts_.server().HandleRequest(request, response);
    EXPECT_EQ(response.status, 200) << response.body;
  }
  auto q = ts_.db().OpenQuery("SELECT group_concat(made_by, '|') AS who FROM corrections;");
  EXPECT_EQ(q.Text("who"), "Treasurer|Mary Wambui");
}

TEST_F(CorrectionEndpoints, PassbookAndAuditFileListTheReversal) {
  ASSERT_EQ(PostReceipt(wanjiku_, "QK7ABC1234", 250).status, 200);
  ASSERT_EQ(ApiPost(ts_, "/api/receipt-reverse", {{"receiptNo", "CHM-2026-0001"}, {"reason", "x"}})
                .status,
            200);
  const std::string passbook =
      ApiGet(ts_, "/api/report-preview?kind=member&memberId=" + std::to_string(wanjiku_))
          .json["html"];
  EXPECT_NE(passbook.find("Reversed by CHM-2026-0002"), std::string::npos);
  EXPECT_NE(passbook.find("Reversal of CHM-2026-0001"), std::string::npos);
  ApiAnswer exported = ApiPost(ts_, "/api/export-reports", OJson::object());
  ASSERT_EQ(exported.status, 200);
  // The answered directory ends in a slash, so the file name is appended directly.
  const std::string csv = ReadWholeFile(exported.json["exportDir"].get<std::string>() +
                                        "chama_passbook_audit.csv");
  EXPECT_NE(csv.find("\"CHM-2026-0001\",\"2026"), std::string::npos);
  EXPECT_NE(csv.find("\"QK7ABC1234\",250.00"), std::string::npos);
  // The reversal's row has an empty code, -250.00 in the first amount column and in the last, and
  // zeros between them; the original's row stays in the file with its positive amount.
  EXPECT_NE(csv.find("\"\",-250.00,0.00,0.00,0.00,0.00,-250.00"), std::string::npos);
}

}  // namespace
