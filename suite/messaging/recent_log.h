// The framework's short logs (the SMS log, the notification log): a JSON array in data/, newest
// entry first, cut to a fixed length.
#pragma once

#include <cstddef>
#include <string>

#include "suite/core/data_files.h"

namespace tandaro::suite::messaging {

// Puts the entry first in data/<name> (a missing file or one that is not an array counts as
// empty) and drops the oldest entries beyond `limit`. Takes the manager lock; never call it with
// the lock held. Throws like SaveDataFile.
void PrependToLog(TOrvaneManager& manager, const std::string& name, TOrderedJson entry,
                  size_t limit);

// Local "now" as "yyyy-mm-dd hh:nn:ss", the stamp of every log entry.
std::string LogStamp();

}  // namespace tandaro::suite::messaging
