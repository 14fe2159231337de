// How often the scheduler thread wakes and how far apart automatic backups fall. Both follow
// the built-in cadence and the backup configuration unless the environment shortens them, so a
// soak test or a trial installation sees many scheduled rounds in a few minutes:
//
//   ORVANE_SCHEDULE_TICK_SECONDS     seconds between scheduler rounds (built in: 20); the
//                                    maker-service round still comes every third round
//   ORVANE_BACKUP_INTERVAL_SECONDS   seconds between automatic backups, whatever interval the
//                                    configuration names (built in: the configured interval)
//
// The environment is read once, when the manager is made. A value that is unset, empty, not a
// whole number or below 1 means the built-in behaviour.
#pragma once

#include <chrono>
#include <cstdint>

namespace tandaro::suite {

struct TScheduleTiming {
  std::chrono::seconds tick{20};
  int64_t backupIntervalSeconds = 0;  // 0: the configured interval

  static TScheduleTiming FromEnvironment();
};

}  // namespace tandaro::suite
