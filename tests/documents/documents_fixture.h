// Shared by the document tests: a fresh ledger with the clock fixed, quick set-up of loans and
// receipts through the real ledger operations, and the small sample ledger the golden documents
// are built from.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ledger/udb.h"
#include "platform/clock.h"
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {

// The ledger tests' fixture (fresh database, clock fixed at 2026-03-15 10:30:45, AddMember)
// with the few more set-up steps documents need.
class DocumentsTest : public LedgerTest {
 protected:
  TChamaSettings Settings() {
    TChamaSettings s;
    db().LoadSettings(s);
    return s;
  }

  void Save(const TChamaSettings& s) {
    std::string msg;
    ASSERT_TRUE(db().SaveSettings(s, msg)) << msg;
  }

  TLoanRecord Issue(int64_t memberId, double principal, double rate, int64_t months, int64_t g1 = 0,
                    int64_t g2 = 0, const std::string& purpose = "") {
    TLoanRecord loan;
    std::string msg;
    EXPECT_TRUE(db().IssueLoan(memberId, principal, rate, months, g1, g2, purpose, loan, msg))
        << msg;
    return loan;
  }

  TChamaReceiptRecord Post(int64_t memberId, const std::string& mode, const std::string& ref,
                           double shares, double welfare, double loan, double fines,
                           const std::string& notes = "") {
    TChamaReceiptRecord r;
    std::string msg;
    EXPECT_TRUE(db().PostReceipt(memberId, mode, ref, shares, welfare, loan, fines, notes, r, msg))
        << msg;
    return r;
  }

  // The sample ledger of the golden documents: four members, three loans (one cleared) and
  // five receipts posted over early March 2026. The clock is left at 2026-03-15 10:30:45.
  struct Sample {
    TChamaReceiptRecord receipt;  // the mixed M-Pesa receipt printed in the golden receipts
    TLoanRecord loan;             // the guaranteed loan printed in the golden voucher
    int64_t janeId = 0;
  };
  Sample BuildSampleLedger() {
    using tandaro::clock::SetNow;
    TChamaSettings s = Settings();
    s.group_name = "Umoja Wanawake Chama & Investments";
    s.motto = "Pamoja Tunaweza \xe2\x80\x93 Together We Can";
    s.address_line = "P.O. Box 1234-00100, Nairobi";
    s.phone_email = "0712 345 678 | umoja.chama@example.co.ke";
    s.paybill_account_info = "Paybill 522533 | Account: Member No";
    Save(s);

    SetNow(2026, 3, 1, 8, 0, 0);
    Sample out;
    out.janeId = AddMember("CHM001", "Jane Wanjiru", 60000, "0712345678");
    int64_t peter = AddMember("CHM002", "Peter \"Pete\" Otieno", 40000, "0722000111");
    int64_t grace = AddMember("CHM003", "Grace Akinyi", 25000);
    int64_t mary = AddMember("CHM004", "Mary Njeri <Treasurer>", 25000, "0733222333");

    SetNow(2026, 3, 2, 9, 15, 0);
    Issue(out.janeId, 100000, 5, 6, peter, 0, "School fees & uniforms for Term 1");
    SetNow(2026, 3, 2, 9, 40, 0);
    Issue(grace, 20000, 3.5, 12);
    SetNow(2026, 3, 3, 11, 5, 0);
    Issue(peter, 10000, -1, 2, mary, grace, "Stock for the market stall");

    SetNow(2026, 3, 5, 14, 7, 33);
    out.receipt = Post(out.janeId, "M-Pesa Paybill", "qk7abc123", 2500, 500, 13000, 200,
                       "March contribution & late-arrival fine");
    SetNow(2026, 3, 6, 16, 45, 10);
    Post(grace, "CASH", "", 1000, 0, 28400, 0);
    SetNow(2026, 3, 7, 9, 2, 55);
    Post(mary, "Bank Deposit", "EQ7781234", 3000, 1000, 0, 0, "Cheque via Equity Bank");
    SetNow(2026, 3, 9, 18, 20, 0);
    Post(peter, "Cash", "", 0, 300, 0, 100);
    SetNow(2026, 3, 12, 7, 55, 41);
    Post(out.janeId, "M-Pesa Paybill", "QL9XYZ777", 1500, 0, 0, 0);

    SetNow(2026, 3, 15, 10, 30, 45);
    EXPECT_TRUE(db().LoadLoan("LN-2026-0001", out.loan));
    return out;
  }
};

}  // namespace tandaro::test
