/*
 * Runs the settings record through its whole life: loaded, edited, saved, loaded again, and filled
 * from a group type. A typical test starts from a loaded record, since saving refuses one with a
 * blank group name, and compares through a second load what the database kept. Saving trims texts
 * and clamps numbers, while a preset only changes the record in memory. The round trip takes its
 * fields from the same table that load and save walk, so a setting added there is tested without a
 * change here.
 */
#include <algorithm>
#include <set>

#include "ledger/settings_fields.h"
#include "tests/ledger/ledger_fixture.h"

namespace tandaro::test {
namespace {

using SettingsTest = LedgerTest;

// The defaults come from a stored row, not from the record type: with the row deleted, a load
// gives an empty name and a multiplier of 0.
TEST_F(SettingsTest, FirstRunDefaultsAreTableBanking) {
  TChamaSettings s;
  db().LoadSettings(s);
  EXPECT_EQ(s.group_name, "Our Chama & Investment Group");
  EXPECT_EQ(s.group_type, "table_banking");
  EXPECT_EQ(s.shares_label, "Monthly Table Shares");
  EXPECT_DOUBLE_EQ(s.max_loan_multiplier, 3.0);
  EXPECT_DOUBLE_EQ(s.default_monthly_rate_pct, 5.0);
  EXPECT_DOUBLE_EQ(s.reserve_retain_pct, 10.0);
  EXPECT_EQ(s.brand_color, "#7c3aed");
}

// The multiplier is raised to at least 1, the rate to at least 0, and the reserve is held between
// 0 and 90. A colour is trimmed and replaced by the default only when nothing is left of it.
TEST_F(SettingsTest, SaveClampsNumbersAndDefaultsColour) {
  struct Case {
    double mlt, rat, ret;
    const char* color;
    double wantMlt, wantRat, wantRet;
    const char* wantColor;
  };
  // In the first row 0.5 becomes 1, -2 becomes 0, 95 becomes 90 and a colour of two spaces becomes
  // the default. The third row sits exactly on the bounds and must pass unchanged. Not-a-number
  // ends at each lower bound, which needs its own case because every comparison with it is false.
  const Case cases[] = {
      {0.5, -2, 95, "  ", 1, 0, 90, "#7c3aed"},
      {2.5, 1.5, -5, " #112233 ", 2.5, 1.5, 0, "#112233"},
      {1, 0, 90, "", 1, 0, 90, "#7c3aed"},
      {std::nan(""), std::nan(""), std::nan(""), "#abc", 1, 0, 0, "#abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mlt);
    TChamaSettings s;
    // From the second case on, this loads what the case before saved. Each case sets all the
    // fields it checks, so their order does not matter.
    db().LoadSettings(s);
    s.max_loan_multiplier = c.mlt;
    s.default_monthly_rate_pct = c.rat;
    s.reserve_retain_pct = c.ret;
    s.brand_color = c.color;
    s.motto = "  Trimmed motto  ";
    std::string msg;
    ASSERT_TRUE(db().SaveSettings(s, msg)) << msg;
    EXPECT_EQ(msg, "");
    // A new record, so that the values compared can only come from the database.
    TChamaSettings back;
    db().LoadSettings(back);
    EXPECT_DOUBLE_EQ(back.max_loan_multiplier, c.wantMlt);
    EXPECT_DOUBLE_EQ(back.default_monthly_rate_pct, c.wantRat);
    EXPECT_DOUBLE_EQ(back.reserve_retain_pct, c.wantRet);
    EXPECT_EQ(back.brand_color, c.wantColor);
    EXPECT_EQ(back.motto, "Trimmed motto");
  }
}

TEST_F(SettingsTest, EmptyGroupNameIsRefusedAndNothingChanges) {
  // Comparing the whole dump also shows that the valid motto was not written beside the refused
  // name.
  const std::string before = Dump();
  TChamaSettings s;
  db().LoadSettings(s);
  // Spaces and a tab count as empty because the name is judged after trimming.
  s.group_name = " \t ";
  s.motto = "changed";
  std::string msg;
  EXPECT_FALSE(db().SaveSettings(s, msg));
  EXPECT_EQ(msg, "Please enter the Chama / SACCO Group Name.");
  EXPECT_EQ(Dump(), before);
}

// The type is matched without regard to case or outer spaces, so " SACCO " gives "sacco". A type
// with no preset, such as "chama" or an empty one, falls back to table banking.
TEST_F(SettingsTest, ApplyGroupPreset) {
  struct Case {
    const char* type;
    const char* wantType;
    const char* memberPlural;
    double mlt, rat;
  };
  const Case cases[] = {
      {" SACCO ", "sacco", "SACCO Members", 3.0, 1.0},
      {"investment_chama", "investment_chama", "Partners", 2.5, 3.0},
      {"Welfare", "welfare", "Welfare Members", 2.0, 2.0},
      {"diaspora", "diaspora", "Shareholders", 2.0, 1.5},
      {"chama", "table_banking", "Chama Members", 3.0, 5.0},
      {"", "table_banking", "Chama Members", 3.0, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TChamaSettings s;
    // These six belong to the group itself, not to its type. Each gets a value of its own here, so
    // a preset that overwrote one would show below.
    s.group_name = "G";
    s.motto = "M";
    s.reserve_retain_pct = 7;
    s.receipt_footer = "F";
    s.logo_data_uri = "data:x";
    s.brand_color = "#000";
    TChamaDB::ApplyGroupPreset(c.type, s);
    EXPECT_EQ(s.group_type, c.wantType);
    EXPECT_EQ(s.member_plural, c.memberPlural);
    EXPECT_DOUBLE_EQ(s.max_loan_multiplier, c.mlt);
    EXPECT_DOUBLE_EQ(s.default_monthly_rate_pct, c.rat);
    EXPECT_EQ(s.group_name, "G");
    EXPECT_EQ(s.motto, "M");
    EXPECT_DOUBLE_EQ(s.reserve_retain_pct, 7);
    EXPECT_EQ(s.receipt_footer, "F");
    EXPECT_EQ(s.logo_data_uri, "data:x");
    EXPECT_EQ(s.brand_color, "#000");
  }
  TChamaSettings sacco;
  TChamaDB::ApplyGroupPreset("sacco", sacco);
  EXPECT_EQ(sacco.shares_label, "Non-Withdrawable Shares & Deposits");
  EXPECT_EQ(sacco.sign3_title, "SACCO Treasurer / Manager");
}

// Unlike a preset, saving does not replace an unknown type by table banking; it only trims it.
TEST_F(SettingsTest, UnknownTypeIsStoredAsGiven) {
  TChamaSettings s;
  db().LoadSettings(s);
  s.group_type = "  book_club ";
  std::string msg;
  ASSERT_TRUE(db().SaveSettings(s, msg)) << msg;
  db().LoadSettings(s);
  EXPECT_EQ(s.group_type, "book_club");
}

// Load and save walk one table: each row names its own column and member, and every setting
// comes back as saved (texts trimmed).
TEST_F(SettingsTest, EverySettingOfTheTableRoundTrips) {
  using tandaro::ledger::SettingField;
  // A second row with the same name or column fails its insert. Two text rows sharing one member
  // fail later, as the second text overwrites the first.
  std::set<std::string> names, columns;
  TChamaSettings s;
  double n = 0;
  // A different number for each setting, inside its bounds.
  auto number = [&n](const SettingField& f) { return std::clamp(1 + n / 8, f.low, f.high); };
  // The count rises on text rows too. The first row would give 1 + 1/8 = 1.125 and the second
  // 1.25, each moved into the row's bounds so that saving has nothing left to clamp.
  for (const SettingField& f : tandaro::ledger::SettingsFields()) {
    EXPECT_TRUE(names.insert(f.json).second) << f.json;
    EXPECT_TRUE(columns.insert(f.column).second) << f.column;
    ++n;
    if (f.kind == SettingField::Kind::kText)
      s.*f.text = "  " + std::string(f.json) + " text ";
    else
      s.*f.number = number(f);
  }
  std::string msg;
  ASSERT_TRUE(db().SaveSettings(s, msg)) << msg;
  TChamaSettings back;
  db().LoadSettings(back);
  // The lambda reads this counter by reference, so it must restart and rise in step with the first
  // walk to give the same number for each row.
  n = 0;
  for (const SettingField& f : tandaro::ledger::SettingsFields()) {
    ++n;
    if (f.kind == SettingField::Kind::kText)
      EXPECT_EQ(back.*f.text, std::string(f.json) + " text");
    else
      EXPECT_DOUBLE_EQ(back.*f.number, number(f)) << f.json;
  }
}

TEST_F(SettingsTest, LoadWithoutRowGivesEmptyRecord) {
  db().Prepare("DELETE FROM chama_settings;").Execute();
  TChamaSettings s;
  // A load that finds no row must clear the record, not leave the old values standing.
  s.group_name = "stale";
  db().LoadSettings(s);
  EXPECT_EQ(s.group_name, "");
  EXPECT_EQ(s.max_loan_multiplier, 0);
}

}  // namespace
}  // namespace tandaro::test
