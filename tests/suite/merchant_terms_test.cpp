// The rules merchant payments share: amounts in the gateway's smallest unit with halves rounded
// to even, the reference's shape, and the walk-in e-mail setting.
#include "suite/services/merchant_terms.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "platform/clock.h"
#include "tests/support/scoped_env.h"

using namespace tandaro::suite;

TEST(MerchantTerms, SmallestUnitRoundsHalvesToEvenAndRefusesWhatDoesNotFit) {
  const struct {
    double amount;
    std::optional<int64_t> units;
  } cases[] = {
      {100.5, 10050},
      {2.5, 250},
      {0.125, 12},    // 12.5 cents: to the even 12
      {0.375, 38},    // 37.5 cents: to the even 38
      {19.99, 1999},  // 1998.9999... cents
      {0.004, 0},
      {1e300, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SmallestUnit(c.amount), c.units) << c.amount;
}

TEST(MerchantTerms, ReferenceIsTheLocalTimeAndANumberFrom100To998) {
  tandaro::clock::SetNow(2026, 12, 15, 9, 5, 7);
  for (int i = 0; i < 200; ++i) {
    const std::string reference = NewMerchantReference();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(reference, parts, std::regex("MERCH_20261215090507_(\\d{3})")))
        << reference;
    const int number = std::stoi(parts[1]);
    EXPECT_GE(number, 100);
    EXPECT_LE(number, 998);
  }
  tandaro::clock::ResetNow();
}

TEST(MerchantTerms, WalkInEmailIsASetting) {
  {
    tandaro::test::ScopedEnv unset("ORVANE_WALKIN_EMAIL", std::nullopt);
    EXPECT_EQ(WalkInEmail(), "walkin.customer@tandaro.app");
  }
  tandaro::test::ScopedEnv set("ORVANE_WALKIN_EMAIL", " counter@duka.example ");
  EXPECT_EQ(WalkInEmail(), "counter@duka.example");
}
