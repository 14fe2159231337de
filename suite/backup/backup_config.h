// The backup configuration: one JSON object in data/orvane_backup_config.json, read with its
// defaults filled in and written owner-only with the passphrase sealed by the per-user secret
// protection (platform/secret_protection.h). A plain passphrase from an older file is read as it
// is and sealed on the next save. Every call needs the manager lock.
#pragma once

#include <cstdint>
#include <string>

#include "suite/core/data_files.h"

namespace tandaro::suite::backup {

inline constexpr const char* kBackupConfigFile = "orvane_backup_config.json";

// The configuration with every member present (defaults for the missing ones) and the
// passphrase in the clear, for use in memory only. A sealed passphrase that does not open
// with this user's key reads as "" (no passphrase known).
TOrderedJson LoadBackupConfig(const TOrvaneManager& manager, const TOrvaneManager::TLock& held);

// Writes the configuration with the passphrase sealed. Throws like SaveDataFile.
void SaveBackupConfig(const TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                      TOrderedJson config);

// Seconds between automatic runs: "hourly" 3600, "6hours" 21600, "weekly" 604800, anything else
// (trimmed, lower-cased) a day.
int64_t BackupIntervalSeconds(const std::string& interval);

// The Unix time of the automatic run after one starting now: the configured interval, or the
// shortened one the manager was started with (schedule_timing.h).
int64_t NextBackupEpoch(const TOrvaneManager& manager, const TOrderedJson& config);

// The folder archives go to when none is set: AppDir/backups.
std::string DefaultBackupFolder(const TOrvaneManager& manager);

// The member as text (trimmed), "" when it is missing or not text.
std::string ConfigText(const TOrderedJson& config, const char* name);

// The current Unix time in seconds, and local "now" as "yyyy-mm-dd hh:nn:ss".
int64_t UnixNow();
std::string LocalNowText();

}  // namespace tandaro::suite::backup
