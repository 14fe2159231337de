// Desktop notifications: a short notice (title and body) shown by the desktop's notification
// service through notify-send, started with an argument vector so no text is ever interpreted.
#pragma once

#include <string>

namespace tandaro::desktop {

// Shows the notice under the application's name; waits at most timeoutMs. Returns whether the
// desktop took it (notify-send ran and ended with code 0); false when notify-send is missing.
bool ShowNotice(const std::string& appName, const std::string& title, const std::string& body,
                int timeoutMs);

}  // namespace tandaro::desktop
