// The integration settings: every credential and preference the outside connections use
// (payment keys, the MSpace account, the chosen SMS, e-mail and WhatsApp services with their
// credentials, the modem port, team-sync fields, the notification switch), one JSON object in
// data/orvane_integrations.json (kIntegrationsFile). The file is owner-only and every secret in
// it is sealed with the per-user protection (platform/secret_protection.h); a plain secret from
// an older file is read as it is and sealed on the next save. Nothing is cached: every user loads
// it afresh. Every call needs the manager lock; release it before contacting an outside service.
#pragma once

#include <string>

#include "http/json_envelope.h"
#include "suite/core/data_files.h"

namespace tandaro::suite::messaging {

// The stored settings with every secret opened (for use in memory only), or the default object
// when the file is missing or does not hold an object. A sealed secret that does not open with
// this user's key reads as "".
TOrderedJson LoadIntegrationSettings(const TOrvaneManager& manager,
                                     const TOrvaneManager::TLock& held);

// Writes the whole object owner-only, every secret sealed. Throws like SaveDataFile.
void SaveIntegrationSettings(const TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                             TOrderedJson settings);

// Applies a save request's members to the settings (trimming, casing, secrets kept when sent
// empty or as their mask, the clear flags). Members absent from the body are left alone.
void ApplyIntegrationChanges(TOrderedJson& settings, const TJson& body);

// The settings as an answer may show them: secrets reduced to "configured" flags and masks,
// readers' defaults filled in.
TOrderedJson IntegrationSettingsForInterface(const TOrderedJson& settings);

// The member as trimmed text; the fallback when it is missing or not text.
std::string SettingText(const TOrderedJson& settings, const char* name,
                        const std::string& fallback = "");

// The member as a boolean; the fallback when it is missing or not a boolean.
bool SettingFlag(const TOrderedJson& settings, const char* name, bool fallback);

}  // namespace tandaro::suite::messaging
