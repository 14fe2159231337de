/*
 * Checks how a member is registered and later edited, from the clean-up of typed numbers to the
 * row that is stored. The normalising functions are tested alone, without a ledger, and the other
 * tests then see their effect through SaveMember. That one call both adds and updates: the
 * normalised member number decides which, and opening amounts count only when the member is new.
 * Refusals are checked by comparing a dump of the ledger taken before the call with one taken
 * after it.
 */
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

using MemberTest = LedgerTest;

TEST(MemberNormalize, MemberNumbers) {
  // Blanks and # are dropped and letters become capitals, while - and / stay. Input made only of
  // dropped characters ends up empty, which SaveMember refuses as a missing number.
  const std::pair<const char*, const char*> cases[] = {
      {"  chm 001 ", "CHM001"}, {"#m-12", "M-12"}, {"a/b", "A/B"}, {" # # ", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(TChamaDB::NormalizeMemberNo(in), want) << in;
}

TEST(MemberNormalize, Phones) {
  // Nine digits starting with 7 or 1 get 254 in front, and a leading 0 is replaced by it: 0712 345
  // 678 becomes 254712345678. Digits that fit neither form come back unchanged, such as 12345 or
  // 812345678.
  const std::pair<const char*, const char*> cases[] = {
      {"0712 345 678", "254712345678"}, {"712345678", "254712345678"},
      {"+254712345678", "254712345678"}, {"112345678", "254112345678"},
      {"0201234567", "254201234567"},   {"12345", "12345"},
      {"no digits", ""},                 {"", ""},
      {"812345678", "812345678"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(TChamaDB::NormalizePhone(in), want) << in;
}

TEST_F(MemberTest, NewMemberThenUpdateKeepsTotals) {
  int64_t id = 0;
  std::string msg;
  ASSERT_TRUE(db().SaveMember(" chm001 ", " Wanjiku Kamau ", " 123 ", "0712 345 678", " Kin ",
                              5000, 200, id, msg))
      << msg;
  EXPECT_GT(id, 0);
  {
    auto q = db().OpenQuery("SELECT * FROM members WHERE id = " + std::to_string(id) + ";");
    EXPECT_EQ(q.Text("member_no"), "CHM001");
    EXPECT_EQ(q.Text("full_name"), "Wanjiku Kamau");
    EXPECT_EQ(q.Text("national_id"), "123");
    EXPECT_EQ(q.Text("phone_no"), "254712345678");
    EXPECT_EQ(q.Text("next_of_kin"), "Kin");
    EXPECT_DOUBLE_EQ(q.Float("shares_kes"), 5000);
    EXPECT_DOUBLE_EQ(q.Float("welfare_kes"), 200);
    EXPECT_EQ(q.Text("joined_at"), "2026-03-15");
  }
  // A later day makes a rewritten joining date visible. The second save finds the same member
  // through "CHM 001" and must ignore the 99,999 amounts, because balances are not set by editing
  // a member.
  tandaro::clock::SetNow(2027, 1, 2);
  int64_t again = 0;
  ASSERT_TRUE(db().SaveMember("CHM 001", "W. Kamau", "", "", "", 99999, 99999, again, msg));
  EXPECT_EQ(again, id);
  auto q = db().OpenQuery("SELECT * FROM members WHERE id = " + std::to_string(id) + ";");
  EXPECT_EQ(q.Text("full_name"), "W. Kamau");
  EXPECT_EQ(q.Text("phone_no"), "");  // an empty phone clears the stored one
  EXPECT_DOUBLE_EQ(q.Float("shares_kes"), 5000);
  EXPECT_DOUBLE_EQ(q.Float("welfare_kes"), 200);
  EXPECT_EQ(q.Text("joined_at"), "2026-03-15");
  EXPECT_EQ(Count("members"), 1);
}

TEST_F(MemberTest, NegativeOpeningAmountsBecomeZero) {
  const int64_t id = AddMember("M1", "Neg", -50, "", -1);
  EXPECT_DOUBLE_EQ(MemberFloat(id, "shares_kes"), 0);
  EXPECT_DOUBLE_EQ(MemberFloat(id, "welfare_kes"), 0);
}

TEST_F(MemberTest, RefusalsChangeNothing) {
  AddMember("CHM001", "Existing", 100);
  const std::string before = Dump();
  struct Case {
    const char* no;
    const char* name;
    const char* msg;
  };
  const Case cases[] = {
      {" # ", "Someone", "Please enter the Member Number (e.g. CHM001)."},
      {"", "Someone", "Please enter the Member Number (e.g. CHM001)."},
      {"CHM002", "  ", "Please enter the Member Full Name."},
      {"CHM001", "", "Please enter the Member Full Name."},
  };
  for (const Case& c : cases) {
    // Starts at 42 to show that a refusal sets the id to 0 and leaves no earlier id in place.
    int64_t id = 42;
    std::string msg;
    EXPECT_FALSE(db().SaveMember(c.no, c.name, "", "", "", 1, 1, id, msg));
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Dump(), before);
  }
}

// One person, one member: a second member with the same national ID is refused, whatever the
// letter case and blanks around it; the member who has it may still be saved with it.
TEST_F(MemberTest, ANationalIdBelongsToOneMember) {
  int64_t id = 0;
  std::string msg;
  ASSERT_TRUE(db().SaveMember("CHM001", "Amina Njeri", "AB123456", "", "", 100, 0, id, msg)) << msg;
  const std::string before = Dump();
  for (const char* typed : {"AB123456", " ab123456 "}) {
    SCOPED_TRACE(typed);
    id = 42;
    EXPECT_FALSE(db().SaveMember("CHM002", "Someone Else", typed, "", "", 0, 0, id, msg));
    EXPECT_EQ(msg, "National ID AB123456 is already registered to Amina Njeri (CHM001).");
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Dump(), before);
  }
  // The ID is compared with other members only, so its holder can be saved again. The two saves
  // after this show that an empty ID is not a duplicate of another empty one.
  EXPECT_TRUE(db().SaveMember("chm001", "Amina W. Njeri", "AB123456", "", "", 0, 0, id, msg)) << msg;
  EXPECT_TRUE(db().SaveMember("CHM003", "No ID Yet", "", "", "", 0, 0, id, msg)) << msg;
  EXPECT_TRUE(db().SaveMember("CHM004", "No ID Either", "", "", "", 0, 0, id, msg)) << msg;
}

}  // namespace
}  // namespace tandaro::test
