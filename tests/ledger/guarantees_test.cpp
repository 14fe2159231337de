// Guarantor pledges: a guarantor's shares back only as much as they have not pledged on active
// loans already; a pledge is released as its loan is repaid, cleared or cancelled.
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

class GuaranteeTest : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    grace_ = AddMember("G01", "Grace Akinyi", 15000);
    henry_ = AddMember("G02", "Henry Mwangi", 5000);
  }
  // An interest-free loan, so that a repayment releases the same part of the principal.
  bool Issue(int64_t member, double principal, int64_t g1, int64_t g2, TLoanRecord& loan,
             std::string& msg) {
    return db().IssueLoan(member, principal, 0, 1, g1, g2, "", loan, msg);
  }
  double Pledged(int64_t member) {
    TMemberAmounts pledged;
    db().PledgedCover(pledged);
    return pledged.Get(member);
  }
  double PledgeOn(const TLoanRecord& loan, int64_t guarantor) {
    auto q = db().OpenQuery("SELECT pledged_kes AS v FROM loan_guarantees WHERE loan_id = " +
                            std::to_string(loan.id) +
                            " AND guarantor_id = " + std::to_string(guarantor) + ";");
    return q.Eof() ? -1 : q.Float("v");
  }
  void Pay(int64_t member, double loanPart) {
    TChamaReceiptRecord r;
    std::string msg;
    ASSERT_TRUE(db().PostReceipt(member, "Cash", "", 0, 0, loanPart, 0, "", r, msg)) << msg;
  }
  int64_t grace_ = 0, henry_ = 0;
};

TEST_F(GuaranteeTest, SharesBackOnlyWhatTheyHaveNotPledged) {
  const int64_t amina = AddMember("M01", "Amina", 10000);
  const int64_t baraka = AddMember("M02", "Baraka", 2000);
  TLoanRecord first, second;
  std::string msg;
  // 25,000 on 10,000 of own shares: Grace pledges the 15,000 above them, all she has.
  ASSERT_TRUE(Issue(amina, 25000, grace_, 0, first, msg)) << msg;
  EXPECT_DOUBLE_EQ(PledgeOn(first, grace_), 15000);
  EXPECT_DOUBLE_EQ(Pledged(grace_), 15000);

  // Her shares cannot back Baraka's loan as well.
  const std::string before = Dump();
  EXPECT_FALSE(Issue(baraka, 6000, grace_, 0, second, msg));
  EXPECT_EQ(msg,
            "INSUFFICIENT GUARANTOR COVER: KES 4,000.00 of the principal must be guaranteed, but "
            "the guarantors' free cover is KES 0.00: Grace Akinyi (G01) KES 0.00 free of KES "
            "15,000.00 shares (KES 15,000.00 pledged on other loans).");
  EXPECT_EQ(second.loan_no, "");
  EXPECT_EQ(Dump(), before);

  // Amina repays half: half of Grace's pledge is released, and now covers Baraka's need.
  Pay(amina, 12500);
  EXPECT_DOUBLE_EQ(Pledged(grace_), 7500);
  ASSERT_TRUE(Issue(baraka, 6000, grace_, 0, second, msg)) << msg;
  EXPECT_DOUBLE_EQ(PledgeOn(second, grace_), 4000);
  EXPECT_DOUBLE_EQ(Pledged(grace_), 11500);

  // A cancelled loan pledges nothing; a cleared one neither.
  TLoanRecord cancelled;
  ASSERT_TRUE(db().CancelLoan(second.loan_no, "Issued twice", "Treasurer", cancelled, msg)) << msg;
  EXPECT_DOUBLE_EQ(Pledged(grace_), 7500);
  Pay(amina, 12500);
  EXPECT_DOUBLE_EQ(Pledged(grace_), 0);
}

TEST_F(GuaranteeTest, CoGuarantorsPledgeInProportionToTheirFreeCover) {
  const int64_t amina = AddMember("M01", "Amina", 5000);
  const int64_t baraka = AddMember("M02", "Baraka", 6000);
  TLoanRecord first, second;
  std::string msg;
  // Need 10,000 over free cover of 15,000 and 5,000: three parts to one.
  ASSERT_TRUE(Issue(amina, 15000, grace_, henry_, first, msg)) << msg;
  EXPECT_DOUBLE_EQ(PledgeOn(first, grace_), 7500);
  EXPECT_DOUBLE_EQ(PledgeOn(first, henry_), 2500);

  // 16,500 needs 10,500 above Baraka's shares; only 7,500 + 2,500 of cover are free.
  EXPECT_FALSE(Issue(baraka, 16500, grace_, henry_, second, msg));
  EXPECT_EQ(msg,
            "INSUFFICIENT GUARANTOR COVER: KES 10,500.00 of the principal must be guaranteed, "
            "but the guarantors' free cover is KES 10,000.00: Grace Akinyi (G01) KES 7,500.00 "
            "free of KES 15,000.00 shares (KES 7,500.00 pledged on other loans); Henry Mwangi "
            "(G02) KES 2,500.00 free of KES 5,000.00 shares (KES 2,500.00 pledged on other "
            "loans).");
}

}  // namespace
}  // namespace tandaro::test
