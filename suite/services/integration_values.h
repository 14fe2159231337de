// The members of the integration settings (data/orvane_integrations.json) that merchant payments
// and printing use, read fresh on every request. A missing or damaged
// file, or a member of the wrong type, gives the member's default. Values are taken as the file
// holds them, secrets opened from their sealed form.
#pragma once

#include <string>

#include "suite/core/uorvane.h"

namespace tandaro::suite {

struct TIntegrationValues {
  std::string paystackSecretKey;   // trimmed
  std::string paystackCurrency;    // trimmed, upper-cased, "KES" by default
  std::string paypalClientId;      // trimmed
  std::string paypalClientSecret;  // trimmed
  std::string paypalMode;          // trimmed, lower-cased, "live" by default
  std::string defaultPrinter;      // trimmed
};

// Takes the manager lock for the read and releases it before returning, so the caller can go on
// to an outbound call or a child process.
TIntegrationValues ReadIntegrationValues(const TOrvaneManager& manager);

}  // namespace tandaro::suite
