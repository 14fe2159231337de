/*
 * Puts a new entry at the front of the stored notification log, cuts the log back to its limit and
 * saves it, all under one lock so that simultaneous events do not overwrite each other.
 */
#include "suite/backup/backup_notice.h"

#include <stdexcept>

#include "suite/backup/backup_config.h"
#include "suite/core/data_files.h"

namespace tandaro::suite::backup {
namespace {

constexpr size_t kLogLimit = 25;

}  // namespace

void NotifyBackupEvent(TOrvaneManager& manager, const std::string& title, const std::string& body,
                       const std::string& kind) {
  auto held = manager.Lock();
  TOrderedJson log = LoadDataFile(manager, held, kNotificationsFile, TOrderedJson::array());
  // Entries go in at the front, so trimming from the end drops the oldest.
  log.insert(log.begin(), TOrderedJson{{"createdAt", LocalNowText()},
                                       {"title", title},
                                       {"body", body},
                                       {"kind", kind}});
  while (log.size() > kLogLimit) log.erase(log.size() - 1);
  try {
    SaveDataFile(manager, held, kNotificationsFile, log);
  } catch (const std::runtime_error&) {
  }
}

}  // namespace tandaro::suite::backup
