// The controlling terminal, for the text-mode controller that stands in for a window.
#pragma once

#include <string>

namespace tandaro::terminal {

// Whether standard input is an interactive terminal.
bool IsInteractive();

enum class LineResult { kLine, kTimeout, kClosed };

// Waits up to the given time for one line on standard input (without its line break).
LineResult ReadLine(int milliseconds, std::string& line);

// Reads one line from standard input with echo switched off on a terminal (a password), and
// puts the terminal back as it was. False when input ended before a line.
bool ReadHiddenLine(std::string& line);

}  // namespace tandaro::terminal
