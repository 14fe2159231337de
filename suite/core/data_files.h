// The framework's JSON files in AppDir/data/. Each holds one JSON value (an object, or an array
// for the lists) and is read whole and written whole. A write goes to a temporary file that is
// flushed and renamed over the old one, so a crash leaves the old file or the new, never a mix.
// Every read and write happens with the manager lock held: the functions take the caller's lock
// as proof, so two requests never interleave a load and a save of the same file.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "suite/core/uorvane.h"

namespace tandaro::suite {

using TOrderedJson = nlohmann::ordered_json;

// The value as compact JSON text, as the framework sends and stores it; bytes that are not UTF-8
// are replaced, never thrown on.
inline std::string DumpJson(const TOrderedJson& value) {
  return value.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace);
}

// The files' names, each owned by the feature that keeps it.
inline constexpr const char* kBusinessFile = "orvane_business.json";
inline constexpr const char* kCustomersFile = "orvane_customers.json";
inline constexpr const char* kIntegrationsFile = "orvane_integrations.json";
inline constexpr const char* kNotificationsFile = "orvane_notifications.json";
inline constexpr const char* kSmsLogFile = "orvane_sms_log.json";
inline constexpr const char* kTicketsFile = "orvane_tickets.json";

// The value in data/<name> when it is of the same kind (object or array) as `fallback`;
// `fallback` when the file is missing, unreadable, not JSON, nested deeper than any file this
// program writes, or of the other kind. Throws
// std::logic_error when `held` is not the manager's lock.
TOrderedJson LoadDataFile(const TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                          const std::string& name, TOrderedJson fallback);

// Replaces data/<name> with the value, formatted with an indent of 2, creating data/ when
// missing (readable by this user only, as every file the program writes). Throws
// std::runtime_error when the file cannot be written (the old one is then left as it was), and
// std::logic_error when `held` is not the manager's lock.
void SaveDataFile(const TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                  const std::string& name, const TOrderedJson& value);

}  // namespace tandaro::suite
