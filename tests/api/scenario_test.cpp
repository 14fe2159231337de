// A whole meeting driven through the API, with the group's figures checked after every step
// against what the treasurer would work out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/api/api_client.h"

using namespace tandaro::test;

namespace {

// The figures a treasurer tracks by hand.
struct Books {
  // Amounts are running totals in KES. Opening balances go into shares and welfare but not into
  // moneyIn, which grows with receipts; mpesaIn is the part of moneyIn that came by M-Pesa.
  double shares = 0, welfare = 0, fines = 0, interest = 0, moneyIn = 0, mpesaIn = 0;
  // principalOut keeps the full principal until the loan is cleared, while balanceDue includes the
  // interest and falls with each repayment.
  double principalOut = 0, balanceDue = 0, welfareOut = 0;
  int members = 0, activeLoans = 0, clearedLoans = 0, receipts = 0, unmatched = 0;
};

// Reads the state afresh and compares it with every field of the books, so a step that moves a
// figure it should leave alone fails too. The trace puts the step's name into a failure, since the
// same checks run after each step.
void ExpectKpis(TestServer& ts, const Books& b, const std::string& step) {
  SCOPED_TRACE(step);
  OJson k = ApiGet(ts, "/api/state").json["kpis"];
  const double gross = b.interest + b.fines;
  EXPECT_NEAR(k["totalSharesKES"].get<double>(), b.shares, 1e-6);
  // This total stops at zero, while welfareBalanceKES below may go negative. At the end of the
  // meeting both are 1,500 + 300 + 800 - 1,200 = 1,400.
  EXPECT_NEAR(k["totalWelfareKES"].get<double>(), std::max(0.0, b.welfare - b.welfareOut), 1e-6);
  EXPECT_NEAR(k["welfareBalanceKES"].get<double>(), b.welfare - b.welfareOut, 1e-6);
  EXPECT_NEAR(k["totalFinesKES"].get<double>(), b.fines, 1e-6);
  EXPECT_NEAR(k["totalLoanInterestEarnedKES"].get<double>(), b.interest, 1e-6);
  EXPECT_NEAR(k["dividendPoolGrossKES"].get<double>(), gross, 1e-6);
  // Welfare paid out beyond the kitty is not shared out again.
  const double overdraft = std::max(0.0, b.welfareOut - b.welfare);
  // Nine tenths of interest plus fines can be shared out. At the end that is 0.9 x (7,500 + 300) =
  // 7,020, with no overdraft to take off.
  EXPECT_NEAR(k["dividendDistributableKES"].get<double>(), std::max(0.0, 0.9 * gross - overdraft),
              1e-6);
  EXPECT_NEAR(k["activeLoanPrincipalOutKES"].get<double>(), b.principalOut, 1e-6);
  EXPECT_NEAR(k["activeLoanBalanceDueKES"].get<double>(), b.balanceDue, 1e-6);
  EXPECT_NEAR(k["totalCashAndMpesaInKES"].get<double>(), b.moneyIn, 1e-6);
  EXPECT_NEAR(k["mpesaInKES"].get<double>(), b.mpesaIn, 1e-6);
  // Whatever did not come by M-Pesa counts as bank or cash: after step 2 that is 7,400 - 5,000 =
  // 2,400.
  EXPECT_NEAR(k["bankCashInKES"].get<double>(), b.moneyIn - b.mpesaIn, 1e-6);
  EXPECT_EQ(k["memberCount"], b.members);
  EXPECT_EQ(k["activeLoanCount"], b.activeLoans);
  EXPECT_EQ(k["clearedLoanCount"], b.clearedLoans);
  EXPECT_EQ(k["receiptCount"], b.receipts);
  EXPECT_EQ(k["unmatchedMpesaCount"], b.unmatched);
}

// A status other than 200 is reported with the path and the raw answer but does not stop the test;
// the answer is returned for further checks.
ApiAnswer PostOk(TestServer& ts, const std::string& path, const OJson& body) {
  ApiAnswer a = ApiPost(ts, path, body);
  EXPECT_EQ(a.status, 200) << path << " " << a.raw;
  return a;
}

}  // namespace

// The steps share one server and one set of books, and each builds on the ones before, so
// reordering or changing a step shifts the expected figures of all that follow.
TEST(MeetingScenario, AWholeMeetingKeepsTheBooksRight) {
  TestServer ts;
  Books b;

  // 1. Register three members with opening balances.
  const int64_t wanjiru = AddMember(ts, "CHM001", "Wanjiru Kamau", 20000, 1000, "0712000001");
  const int64_t otieno = AddMember(ts, "CHM002", "Otieno Omondi", 35000, 500, "0712000002");
  const int64_t akinyi = AddMember(ts, "CHM003", "Akinyi Atieno", 5000, 0, "0712000003");
  b.members = 3;
  b.shares = 60000;
  b.welfare = 1500;
  ExpectKpis(ts, b, "members registered");

  // 2. Contributions: cash and M-Pesa.
  PostOk(ts, "/api/receipt", {{"memberId", akinyi}, {"paymentMode", "CASH"}, {"sharesKES", 2000},
                              {"welfareKES", 300}, {"finesKES", 100}});
  // No payment mode is given, yet the receipt is expected to count as M-Pesa. Its code comes back
  // in step 5 as the duplicate.
  PostOk(ts, "/api/receipt", {{"memberId", otieno}, {"refCode", "QKA0001"}, {"sharesKES", 5000}});
  b.shares += 7000;
  b.welfare += 300;
  b.fines += 100;
  // 2,000 + 300 + 100 from Akinyi and 5,000 from Otieno.
  b.moneyIn += 7400;
  b.mpesaIn += 5000;
  b.receipts = 2;
  ExpectKpis(ts, b, "contributions posted");

  // 3. A guaranteed loan: 50,000 at 5% for 3 months against 20,000 own + 40,000 guarantor shares.
  ApiAnswer loan = PostOk(ts, "/api/loan", {{"memberId", wanjiru}, {"principalKES", 50000},
                                            {"guarantor1Id", otieno}, {"purposeNote", "Dairy cow"}});
  b.activeLoans = 1;
  b.principalOut = 50000;
  // The request names neither rate nor term. The interest is flat on the principal: 50,000 x 5% x
  // 3 = 7,500, which makes 57,500 due. Issuing the loan leaves moneyIn as it was.
  b.balanceDue = 57500;
  ExpectKpis(ts, b, "loan issued");

  // 4. Repay 11,500 (1,500 of it interest), then 50,000: 46,000 clears the loan, 4,000 to shares.
  PostOk(ts, "/api/receipt", {{"memberId", wanjiru}, {"paymentMode", "Bank Deposit"},
                              {"refCode", "BNK-1"}, {"loanRepayKES", 11500}});
  // Each repayment carries interest in proportion to the whole debt: 11,500 is a fifth of 57,500,
  // so a fifth of the 7,500 interest is earned.
  b.interest += 1500;
  b.balanceDue = 46000;
  b.moneyIn += 11500;
  b.receipts = 3;
  ExpectKpis(ts, b, "first repayment");
  PostOk(ts, "/api/receipt", {{"memberId", wanjiru}, {"refCode", "QKA0002"},
                              {"loanRepayKES", 50000}});
  // The remaining 46,000 carries the other 6,000 of interest; only the 4,000 beyond it becomes
  // shares.
  b.interest += 6000;
  b.shares += 4000;
  b.balanceDue = 0;
  b.principalOut = 0;
  b.activeLoans = 0;
  b.clearedLoans = 1;
  // The whole payment came in, including the part that went to shares.
  b.moneyIn += 50000;
  b.mpesaIn += 50000;
  b.receipts = 4;
  ExpectKpis(ts, b, "loan cleared");
  OJson state = ApiGet(ts, "/api/state").json;
  EXPECT_EQ(state["loans"][0]["status"], "CLEARED");
  // 11,500 + 46,000: the surplus is not counted as repaid on the loan.
  EXPECT_EQ(state["loans"][0]["amountRepaidKES"], 57500);
  EXPECT_EQ(state["progress"]["statusLabel"], "100% Liquid Kitty");

  // 5. Import a statement: one by member number, one by phone as a loan repayment (no loan: to
  //    shares), one unknown (parked), one already posted (skipped).
  const std::string csv =
      "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference,PaidInKES\n"
      "QKB0001,2026-03-01 09:00,254700000000,A,chm003,1500\n"
      "QKB0002,2026-03-01 09:05,0712000002,O,-LOAN,\"2,000.00\"\n"
      "QKB0003,2026-03-01 09:10,0799999999,Z,NOBODY,800\n"
      "qka0001,2026-03-01 09:15,0712000002,O,CHM002,5000\n";
  ApiAnswer import = PostOk(ts, "/api/import-mpesa", {{"csvContent", csv}});
  EXPECT_EQ(import.raw,
            "{\"ok\":true,\"matchedCount\":2,\"unmatchedCount\":1,\"skippedDupes\":1,"
            "\"refusedCount\":0,\"rowsRead\":4,\"skippedRows\":["
            "{\"line\":5,\"code\":\"QKA0001\",\"reason\":\"The code QKA0001 is recorded already.\"}]}");
  // 1,500 to Akinyi and 2,000 to Otieno. The parked 800 is not money in until it is assigned.
  b.shares += 3500;
  b.moneyIn += 3500;
  b.mpesaIn += 3500;
  b.receipts = 6;
  b.unmatched = 1;
  ExpectKpis(ts, b, "statement imported");
  // The second import also skips QKB0003, so a parked code counts as recorded although no receipt
  // exists for it yet.
  EXPECT_EQ(PostOk(ts, "/api/import-mpesa", {{"csvContent", csv}}).raw,
            "{\"ok\":true,\"matchedCount\":0,\"unmatchedCount\":0,\"skippedDupes\":4,"
            "\"refusedCount\":0,\"rowsRead\":4,\"skippedRows\":["
            "{\"line\":2,\"code\":\"QKB0001\",\"reason\":\"The code QKB0001 is recorded already.\"},"
            "{\"line\":3,\"code\":\"QKB0002\",\"reason\":\"The code QKB0002 is recorded already.\"},"
            "{\"line\":4,\"code\":\"QKB0003\",\"reason\":\"The code QKB0003 is recorded already.\"},"
            "{\"line\":5,\"code\":\"QKA0001\",\"reason\":\"The code QKA0001 is recorded already.\"}]}");
  ExpectKpis(ts, b, "statement imported again");

  // 6. Assign the parked payment to Akinyi's welfare.
  const int64_t parked = ApiGet(ts, "/api/state").json["unmatchedMpesa"][0]["id"];
  PostOk(ts, "/api/assign-unmatched",
         {{"unmatchedId", parked}, {"memberId", akinyi}, {"allocTarget", "welfare"}});
  b.welfare += 800;
  // Assigning turns the parked payment into a receipt, and only now does it count as money in,
  // still as M-Pesa.
  b.moneyIn += 800;
  b.mpesaIn += 800;
  b.receipts = 7;
  b.unmatched = 0;
  ExpectKpis(ts, b, "parked payment assigned");

  // 7. A late-arrival fine, an unpaid fine and a welfare payout.
  PostOk(ts, "/api/meeting-fine", {{"memberId", otieno}, {"amountKES", 200}});
  // An unpaid fine leaves the books alone, so only Otieno's 200 is added below.
  PostOk(ts, "/api/meeting-fine", {{"memberId", akinyi}, {"amountKES", 200}, {"status", "UNPAID"}});
  PostOk(ts, "/api/meeting-fine",
         {{"memberName", "Hospital bill - Baba Otieno"}, {"entryKind", "Welfare Payout"},
          {"amountKES", 1200}});
  // A fine without a status counts as paid. It raises the fines but neither the money in nor the
  // receipt count.
  b.fines += 200;
  b.welfareOut += 1200;
  ExpectKpis(ts, b, "fines and welfare payout");

  // 8. A merry-go-round turn moves no money in the books.
  PostOk(ts, "/api/merry-round", {{"memberId", akinyi}, {"potAmountKES", 15000}});
  ExpectKpis(ts, b, "merry-go-round turn");

  // Each member's shares equal opening shares plus the shares parts of their receipts.
  state = ApiGet(ts, "/api/state").json;
  // Keyed by member number, so the checks do not depend on the order of the list. The three add up
  // to 74,500, the same as the group's shares.
  std::map<std::string, double> shares;
  for (const auto& m : state["members"]) shares[m["memberNo"]] = m["sharesKES"];
  EXPECT_DOUBLE_EQ(shares["CHM001"], 24000);
  EXPECT_DOUBLE_EQ(shares["CHM002"], 42000);
  EXPECT_DOUBLE_EQ(shares["CHM003"], 8500);

  // 9. Export the reports.
  ApiAnswer exported = PostOk(ts, "/api/export-reports", OJson::object());
  // The answer lists file names relative to the exports folder; each must exist there and hold
  // something.
  for (const auto& f : exported.json["files"])
    EXPECT_GT(std::filesystem::file_size(ts.appDir().File("exports/" + f.get<std::string>())), 0u);
}
