// The controlling terminal, for the text-mode controller that stands in for a window.
#pragma once

#include <string>

namespace tandaro::terminal {

// Whether standard input is an interactive terminal.
bool IsInteractive();

enum class LineResult { kLine, kTimeout, kClosed };

// Waits up to the given time for one line on standard input (without its line break).
LineResult ReadLine(int milliseconds, std::string& line);

}  // namespace tandaro::terminal
