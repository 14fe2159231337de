// The rules merchant payments share: the reference a charge carries, the amounts in the units
// the gateways expect, and the walk-in customer's placeholder e-mail address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandaro::suite {

// "MERCH_", the local time as yyyymmddhhnnss, "_" and a pseudo-random number from 100 to 998.
std::string NewMerchantReference();

// The amount in the smallest currency unit: times 100, rounded to the nearest integer with
// halves to even (100.5 gives 10050). Nothing when that does not fit in 64 bits.
std::optional<int64_t> SmallestUnit(double amount);

// The e-mail a charge carries when the customer gave none: ORVANE_WALKIN_EMAIL when set and not
// blank, else the built-in walk-in address.
std::string WalkInEmail();

// The default description of a payment: the application's display name and " Customer Payment".
std::string DefaultPaymentDescription(const std::string& appName);

}  // namespace tandaro::suite
