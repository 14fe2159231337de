// Starting other programs, always with an argument vector and never through a shell, so no text
// can change what runs.
#pragma once

#include <string>
#include <vector>

namespace tandaro::process {

// Starts the program (looked up on PATH) with the arguments and does not wait for it. Returns
// false when it could not be started.
bool StartDetached(const std::vector<std::string>& argv);

// Like StartDetached, but the program leads a session of its own, so a signal meant for this
// program's terminal or process group (Ctrl+C, a closed terminal) does not reach it: it may
// outlive this program.
bool StartInOwnSession(const std::vector<std::string>& argv);

// Opens a web address in the user's browser (xdg-open). Returns false when that cannot start.
bool OpenUrl(const std::string& url);

// This program's process id.
int CurrentProcessId();

// The arguments this program was started with, its own name left out; empty when they cannot
// be read.
std::vector<std::string> CurrentArguments();

// What a finished child left behind.
struct ProcessResult {
  bool ok = false;        // it exited on its own with code 0
  int exitCode = 0;       // its exit code; 1 after a time-out, 128 + signal when a signal ended it
  std::string output;     // standard output and standard error as they arrived, trimmed
  bool timedOut = false;  // it was killed at the time-out
};

// Runs the program (a name looked up on PATH, or a path) with the arguments, each passed as it
// is, and waits for it. The child reads nothing (stdin is /dev/null), writes standard output and
// error into one captured stream, and runs in its own process group; when timeoutMs (0 = no
// limit) passes, the whole group is killed. Returns once the child has ended, even if something
// it started still holds the output open. Takes no lock.
// Throws std::runtime_error when the program cannot be started (missing, not executable).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int timeoutMs);

}  // namespace tandaro::process
