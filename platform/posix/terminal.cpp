#include "platform/terminal.h"

#include <poll.h>
#include <unistd.h>

namespace tandaro::terminal {

bool IsInteractive() { return ::isatty(STDIN_FILENO) == 1; }

LineResult ReadLine(int milliseconds, std::string& line) {
  line.clear();
  struct pollfd fd {STDIN_FILENO, POLLIN, 0};
  if (::poll(&fd, 1, milliseconds) <= 0) return LineResult::kTimeout;
  // A terminal in canonical mode hands over a whole line per read.
  char buf[512];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) return LineResult::kClosed;
  line.assign(buf, static_cast<size_t>(n));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return LineResult::kLine;
}

}  // namespace tandaro::terminal
