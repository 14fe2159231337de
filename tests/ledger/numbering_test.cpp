// Loan and receipt numbers: "<prefix>-<year of the clock>-<sequence>", the sequence padded to four
// digits, running on across the new year and following the highest row id.
#include <functional>

#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

using NumberingTest = LedgerTest;

struct Issued {
  std::string number, stamp;
};

TEST_F(NumberingTest, NumbersPadAndFollowTheClockYear) {
  const int64_t member = AddMember("CHM001", "Wanjiku Kamau", 20000);
  int made = 0;
  // Each loan goes to a new member: one with an active loan may not borrow again.
  auto newMember = [&] { return AddMember("N" + std::to_string(++made), "Member", 20000); };
  struct Case {
    const char* kind;
    std::function<Issued()> create;
    std::function<std::string()> next;
    const char* rowWithId12344;  // binds :m, the member
    const char* want[3];         // the numbers in December, in January, after the inserted row
    const char* wantStamp[2];    // the stamps in December and in January
  };
  const Case cases[] = {
      {"loan",
       [&] {
         TLoanRecord loan;
         std::string msg;
         EXPECT_TRUE(db().IssueLoan(newMember(), 10, 5, 1, 0, 0, "", loan, msg)) << msg;
         return Issued{loan.loan_no, loan.issued_at};
       },
       [&] {
         std::string no;
         db().NextLoanNo(no);
         return no;
       },
       "INSERT INTO loans (id, loan_no, member_id, principal_kes, rate_pct_per_month, "
       "months_term, interest_kes, total_repayable_kes, balance_due_kes, status, issued_at) "
       "VALUES (12344, 'X', :m, 1, 0, 1, 0, 1, 0, 'CLEARED', '');",
       {"LN-2026-0001", "LN-2027-0002", "LN-2027-12345"},
       {"2026-12-31 23:59", "2027-01-01 00:00"}},
      {"receipt",
       [&] {
         TChamaReceiptRecord r;
         std::string msg;
         EXPECT_TRUE(db().PostReceipt(member, "CASH", "", 10, 0, 0, 0, "", r, msg)) << msg;
         return Issued{r.receipt_no, r.created_at};
       },
       [&] {
         std::string no;
         db().NextReceiptNo(no);
         return no;
       },
       "INSERT INTO member_receipts (id, receipt_no, member_id, payment_mode, total_paid_kes, "
       "created_at) VALUES (12344, 'X', :m, 'CASH', 1, '');",
       {"CHM-2026-0001", "CHM-2027-0002", "CHM-2027-12345"},
       {"2026-12-31 23:59:59", "2027-01-01 00:00:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    tandaro::clock::SetNow(2026, 12, 31, 23, 59, 59);
    Issued got = c.create();
    EXPECT_EQ(got.number, c.want[0]);
    EXPECT_EQ(got.stamp, c.wantStamp[0]);
    tandaro::clock::SetNow(2027, 1, 1, 0, 0, 0);
    got = c.create();
    EXPECT_EQ(got.number, c.want[1]);  // the sequence does not restart in January
    EXPECT_EQ(got.stamp, c.wantStamp[1]);
    db().Prepare(c.rowWithId12344).Bind(":m", member).Execute();
    EXPECT_EQ(c.next(), c.want[2]);
  }
}

}  // namespace
}  // namespace tandaro::test
