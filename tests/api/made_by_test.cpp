// Who recorded the money: receipts, loans and meeting entries keep the signed-in staff member
// who made them (the treasurer without Staff Access), over real HTTP through the gate; the
// printed receipt and the audit CSV name them.
#include <gtest/gtest.h>

#include <string>

#include "tests/api/api_client.h"

using namespace tandaro::test;

namespace {

class MadeBy : public ::testing::Test {
 protected:
  void SetUp() override {
    member_ = AddMember(ts_, "CHM001", "Wanjiku Kamau", 20000);
    AddMember(ts_, "CHM002", "Otieno Odhiambo", 20000);
  }

  // Staff Access on with an owner and a cashier; returns the cashier's session token.
  std::string CashierSignedIn() {
    const OJson users = OJson::array(
        {{{"name", "Admin / Owner"}, {"username", "admin"}, {"roleId", "admin"}, {"pin", "1234"}},
         {{"name", "Kamau Njoroge"}, {"username", "kamau"}, {"roleId", "cashier"}, {"pin", "5555"}}});
    const ApiAnswer on = ApiPost(ts_, "/api/orvane/rbac/save", {{"enabled", true}, {"users", users}});
    EXPECT_EQ(on.status, 200) << on.raw;
    const ApiAnswer login = ApiPost(ts_, "/api/orvane/rbac/login", {{"username", "kamau"}, {"pin", "5555"}});
    EXPECT_EQ(login.status, 200) << login.raw;
    return login.json.value("token", "");
  }

  // Posts a receipt, a loan and a meeting entry carrying the token (none when empty) and
  // answers the receipt's thermal text.
  std::string RecordEach(const std::string& token, const std::string& code) {
    OJson receipt = {{"memberId", member_}, {"paymentMode", "Cash"}, {"refCode", code},
                     {"sharesKES", 100}};
    // One loan per member at a time: each round lends to the next member.
    OJson loan = {{"memberId", member_ + loans_++}, {"principalKES", 1000}, {"monthsTerm", 2}};
    // Each round's fine is the same entry again, which the ledger records only when confirmed.
    OJson fine = {{"memberId", member_}, {"entryKind", "Late Arrival Fine"}, {"amountKES", 50},
                  {"confirmRepeat", true}};
    if (!token.empty())
      for (OJson* body : {&receipt, &loan, &fine}) (*body)["_orvToken"] = token;
    const ApiAnswer r = ApiPost(ts_, "/api/receipt", receipt);
    EXPECT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(ApiPost(ts_, "/api/loan", loan).status, 200);
    EXPECT_EQ(ApiPost(ts_, "/api/meeting-fine", fine).status, 200);
    return r.json.value("thermal80mm", "") + r.json.value("officialHTML", "");
  }

  std::string Column(const std::string& sql) { return ts_.db().OpenQuery(sql).Text("v"); }

  TestServer ts_;
  int64_t member_ = 0;
  int loans_ = 0;
};

TEST_F(MadeBy, EachRecordNamesTheTreasurerOrTheSignedInStaffMember) {
  const std::string byTreasurer = RecordEach("", "QTR0001");
  EXPECT_NE(byTreasurer.find("Served by"), std::string::npos);
  EXPECT_NE(byTreasurer.find("Treasurer"), std::string::npos);

  const std::string byCashier = RecordEach(CashierSignedIn(), "QTR0002");
  EXPECT_NE(byCashier.find("Served by"), std::string::npos);
  EXPECT_NE(byCashier.find("Kamau Njoroge"), std::string::npos);
  EXPECT_NE(byCashier.find("Served by: <strong>Kamau Njoroge</strong>"), std::string::npos);

  for (const char* table : {"member_receipts", "loans", "meeting_fines"})
    EXPECT_EQ(Column(std::string("SELECT group_concat(made_by, '|') AS v FROM ") + table),
              "Treasurer|Kamau Njoroge")
        << table;
}

TEST_F(MadeBy, TheAuditCsvHasTheColumnAndAReversalNamesWhoReversed) {
  RecordEach("", "QTR0001");
  const std::string token = CashierSignedIn();
  // The owner reverses the treasurer's receipt: the reversal is the owner's.
  const ApiAnswer owner = ApiPost(ts_, "/api/orvane/rbac/login", {{"username", "admin"}, {"pin", "1234"}});
  const ApiAnswer reversed = ApiPost(ts_, "/api/receipt-reverse",
                                     {{"receiptNo", "CHM-2026-0001"}, {"reason", "wrong member"},
                                      {"_orvToken", owner.json.value("token", "")}});
  ASSERT_EQ(reversed.status, 200) << reversed.raw;
  EXPECT_NE(reversed.json.value("thermal80mm", "").find("Admin / Owner"), std::string::npos);

  const ApiAnswer exported =
      ApiPost(ts_, "/api/export-reports", {{"_orvToken", owner.json.value("token", "")}});
  ASSERT_EQ(exported.status, 200) << exported.raw;
  const std::string csv = ReadWholeFile(exported.json["exportDir"].get<std::string>() +
                                        "chama_passbook_audit.csv");
  const std::string header = csv.substr(0, csv.find("\r\n"));
  EXPECT_NE(header.find(",LoanBalAfterKES,ServedBy,Reverses,"), std::string::npos) << header;
  // The reversed receipt is the treasurer's and names its reversal; the reversal is the owner's.
  EXPECT_NE(csv.find(",\"Treasurer\",\"\",\"CHM-2026-0002\","), std::string::npos) << csv;
  EXPECT_NE(csv.find(",\"Admin / Owner\",\"CHM-2026-0001\",\"\","), std::string::npos) << csv;
}

}  // namespace
