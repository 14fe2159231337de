// The engine controller: the terminal stand-in for a small window that keeps the process alive
// while the interface runs in the browser, and offers to reopen the browser or quit.
#include <cstdio>

#include "app/launcher.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace tandaro::launcher {

void RunControllerWindow(const std::string& title, const std::string& url) {
  tandaro::process::OpenUrl(url);
  const bool interactive = tandaro::terminal::IsInteractive();
  std::printf("%s — Engine Running\n", title.c_str());
  std::printf("%s local database engine is active at %s\n", title.c_str(), url.c_str());
  if (interactive)
    std::printf("Press Enter to open the application window again, or type q and Enter to quit.\n");
  std::fflush(stdout);

  while (!tandaro::signals::StopRequested()) {
    if (!interactive) {
      tandaro::signals::WaitForStop(1000);
      continue;
    }
    std::string line;
    auto result = tandaro::terminal::ReadLine(250, line);
    if (result == tandaro::terminal::LineResult::kClosed) {
      // The terminal went away: keep serving until told to stop, like a window left open.
      while (!tandaro::signals::WaitForStop(1000)) {
      }
      break;
    }
    if (result != tandaro::terminal::LineResult::kLine) continue;
    if (line == "q" || line == "Q") break;
    if (line.empty()) tandaro::process::OpenUrl(url);
  }
}

}  // namespace tandaro::launcher
