/*
 * Adds to a small JSON log by loading, inserting, trimming and saving under one hold of the
 * manager lock, so two callers adding at once cannot lose an entry.
 */
#include "suite/messaging/recent_log.h"

#include "platform/clock.h"

namespace tandaro::suite::messaging {

void PrependToLog(TOrvaneManager& manager, const std::string& name, TOrderedJson entry,
                  size_t limit) {
  auto held = manager.Lock();
  TOrderedJson log = LoadDataFile(manager, held, name, TOrderedJson::array());
  log.insert(log.begin(), std::move(entry));
  while (log.size() > limit) log.erase(log.size() - 1);
  SaveDataFile(manager, held, name, log);
}

std::string LogStamp() { return tandaro::clock::NowText("%Y-%m-%d %H:%M:%S"); }

}  // namespace tandaro::suite::messaging
