#include "platform/desktop_notice.h"

#include <stdexcept>

#include "platform/process.h"

namespace tandaro::desktop {

bool ShowNotice(const std::string& appName, const std::string& title, const std::string& body,
                int timeoutMs) {
  try {
    // "--" ends the options, so a title that starts with "-" is shown, not parsed.
    return tandaro::process::RunProcess("notify-send", {"--app-name=" + appName, "--", title, body},
                                        timeoutMs)
        .ok;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace tandaro::desktop
