/*
 * Reads lines from standard input, with a time limit or with echo off. ReadLine takes what a
 * single read returns, while ReadHiddenLine goes byte by byte and so consumes nothing past the
 * line break.
 */
#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tandaro::terminal {

bool IsInteractive() { return ::isatty(STDIN_FILENO) == 1; }

LineResult ReadLine(int milliseconds, std::string& line) {
  line.clear();
  struct pollfd fd {STDIN_FILENO, POLLIN, 0};
  // A failed or interrupted poll is also answered as a time-out.
  if (::poll(&fd, 1, milliseconds) <= 0) return LineResult::kTimeout;
  // A terminal in canonical mode hands over a whole line per read.
  char buf[512];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) return LineResult::kClosed;
  line.assign(buf, static_cast<size_t>(n));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return LineResult::kLine;
}

bool ReadHiddenLine(std::string& line) {
  line.clear();
  termios saved {};
  const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    // Changing a copy leaves saved intact for the restore at the end. TCSAFLUSH also discards
    // input typed but not yet read.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  bool got = false;
  char c = 0;
  while (::read(STDIN_FILENO, &c, 1) == 1) {
    // Set before the line break is tested, so an empty line still counts as read.
    got = true;
    if (c == '\n') break;
    if (c != '\r') line += c;
  }
  if (terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return got;
}

}  // namespace tandaro::terminal
