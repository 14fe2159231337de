/*
 * Reads, completes and writes the backup settings, and does the schedule arithmetic on them.
 * Loading lays the stored members over a set of defaults and opens the passphrase; callers change
 * the returned object in memory and hand it back to SaveBackupConfig, which seals the passphrase
 * again. The lock has to be held across the whole load, change and save, or another writer's
 * changes could be lost in between.
 */
#include "suite/backup/backup_config.h"

#include <chrono>

#include "base/text_util.h"
#include "platform/clock.h"
#include "platform/secret_protection.h"

namespace tandaro::suite::backup {

TOrderedJson LoadBackupConfig(const TOrvaneManager& manager, const TOrvaneManager::TLock& held) {
  TOrderedJson config = {{"enabled", false},
                         {"interval", "daily"},
                         {"localFolder", DefaultBackupFolder(manager)},
                         {"networkFolder", ""},
                         {"remoteCloudEnabled", false},
                         {"cloudEmail", ""},
                         {"lastCloudBackupAt", ""},
                         {"passphrase", ""},
                         {"keepCount", 30},
                         {"lastBackupAt", ""},
                         {"lastBackupStatus", "never"},
                         {"lastBackupMessage", ""},
                         {"lastBackupFile", ""},
                         {"nextBackupEpoch", 0}};
  const TOrderedJson stored =
      LoadDataFile(manager, held, kBackupConfigFile, TOrderedJson::object());
  for (const auto& [name, value] : stored.items()) {
    // A member of the wrong type (a hand-edited file) keeps its default.
    const auto known = config.find(name);
    // Unknown members are carried over, so a load and save does not drop them. Numbers match
    // across kinds because the JSON library parses 30 as unsigned while the default 30 is a signed
    // int; comparing types alone would discard the stored value.
    if (known == config.end() || known->type() == value.type() ||
        (known->is_number() && value.is_number()))
      config[name] = value;
  }
  std::string passphrase;
  if (!tandaro::secrets::Unprotect(config["passphrase"].get<std::string>(), passphrase))
    passphrase.clear();
  config["passphrase"] = passphrase;
  return config;
}

void SaveBackupConfig(const TOrvaneManager& manager, const TOrvaneManager::TLock& held,
                      TOrderedJson config) {
  // config is a copy, so the caller's object keeps the clear passphrase.
  config["passphrase"] = tandaro::secrets::Protect(ConfigText(config, "passphrase"));
  SaveDataFile(manager, held, kBackupConfigFile, config);
}

int64_t BackupIntervalSeconds(const std::string& interval) {
  const std::string name = tandaro::text::LowerAscii(tandaro::text::Trim(interval));
  if (name == "hourly") return 3600;
  if (name == "6hours") return 21600;
  if (name == "weekly") return 604800;
  return 86400;
}

int64_t NextBackupEpoch(const TOrvaneManager& manager, const TOrderedJson& config) {
  // A positive shortened interval wins over the configured one. The count starts at the call, not
  // at the previous due time: at 1000000 with "6hours" the result is 1021600.
  const int64_t shortened = manager.Timing().backupIntervalSeconds;
  return UnixNow() +
         (shortened > 0 ? shortened : BackupIntervalSeconds(ConfigText(config, "interval")));
}

std::string DefaultBackupFolder(const TOrvaneManager& manager) {
  // No separator is added, so AppDir() has to end with one.
  return manager.AppDir() + "backups";
}

std::string ConfigText(const TOrderedJson& config, const char* name) {
  const auto found = config.find(name);
  return found != config.end() && found->is_string() ? tandaro::text::Trim(found->get<std::string>())
                                                     : std::string();
}

int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string LocalNowText() { return tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"); }

}  // namespace tandaro::suite::backup
