/*
 * Copies the payment and printing settings out of the stored integration settings into a plain
 * struct. The settings are loaded under the manager lock; defaults and case changes are then
 * applied to the local copy after the lock is released.
 */
#include "suite/services/integration_values.h"

#include "base/text_util.h"
#include "suite/core/data_files.h"
#include "suite/messaging/integration_settings.h"

namespace tandaro::suite {
namespace {

// The member as trimmed text; the fallback also when it is stored empty.
std::string Text(const TOrderedJson& settings, const char* name, const char* fallback) {
  const std::string value = messaging::SettingText(settings, name);
  return value.empty() ? fallback : value;
}

}  // namespace

TIntegrationValues ReadIntegrationValues(const TOrvaneManager& manager) {
  TOrderedJson settings;
  {
    const TOrvaneManager::TLock held = manager.Lock();
    settings = messaging::LoadIntegrationSettings(manager, held);
  }
  TIntegrationValues values;
  values.paystackSecretKey = Text(settings, "paystackSecretKey", "");
  values.paystackCurrency = tandaro::text::UpperAscii(Text(settings, "paystackCurrency", "KES"));
  values.paypalClientId = Text(settings, "paypalClientId", "");
  values.paypalClientSecret = Text(settings, "paypalClientSecret", "");
  // Lower-casing here lets callers compare with a plain ==: a stored "Sandbox" arrives as
  // "sandbox".
  values.paypalMode = tandaro::text::LowerAscii(Text(settings, "paypalMode", "live"));
  values.defaultPrinter = Text(settings, "defaultPrinter", "");
  return values;
}

}  // namespace tandaro::suite
