// How backups tell the user what happened while nobody may be watching: an entry in the
// notification log (data/orvane_notifications.json, newest first, at most 25 entries) that the
// interface shows in its alert centre. Desktop delivery joins it when notifications land.
#pragma once

#include <string>

#include "suite/core/uorvane.h"

namespace tandaro::suite::backup {

// Logs the notification. Takes the manager lock; never call it with the lock held. A log that
// cannot be written is passed over: the backup's outcome is in its configuration already.
void NotifyBackupEvent(TOrvaneManager& manager, const std::string& title, const std::string& body,
                       const std::string& kind);

}  // namespace tandaro::suite::backup
