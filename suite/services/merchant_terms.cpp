/*
 * Builds the values merchant charges share: a reference, an amount in minor units, a fallback
 * e-mail and a description.
 */
#include "suite/services/merchant_terms.h"

#include <cmath>
#include <random>

#include "base/text_util.h"
#include "platform/clock.h"
#include "platform/environment.h"

namespace tandaro::suite {

std::string NewMerchantReference() {
  // One generator per thread, seeded on first use, so concurrent requests share no generator
  // state.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(100, 998);
  return "MERCH_" + tandaro::clock::NowText("%Y%m%d%H%M%S") + "_" + std::to_string(pick(generator));
}

std::optional<int64_t> SmallestUnit(double amount) {
  const double units = std::nearbyint(amount * 100);  // the default rounding: halves to even
  // The negated range test also refuses NaN; casting a double outside the range would be undefined
  // behaviour.
  if (!(units > -9223372036854775808.0 && units < 9223372036854775808.0)) return std::nullopt;
  return static_cast<int64_t>(units);
}

std::string WalkInEmail() {
  const std::string configured =
      tandaro::text::Trim(tandaro::environment::Value("ORVANE_WALKIN_EMAIL").value_or(""));
  return configured.empty() ? "walkin.customer@tandaro.app" : configured;
}

std::string DefaultPaymentDescription(const std::string& appName) {
  return appName + " Customer Payment";
}

}  // namespace tandaro::suite
