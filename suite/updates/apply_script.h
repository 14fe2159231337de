// The script that puts a verified update in place once this program has ended: it waits for
// this process to end, keeps the old executable as <exe>.bak, moves the download into its place
// (mode 0755), starts the executable again with this program's arguments and deletes itself.
// When the swap fails, the old executable stays (or is put back) and is started as before.
// It runs under /bin/sh, and every path and argument in it is single-quoted, so no name can
// change what it does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tandaro::suite::updates {

inline constexpr const char* kApplyScriptName = "apply_update.sh";

// The text between single quotes, each single quote in it written as '\''.
std::string ShellQuote(std::string_view text);

// What one script does.
struct TApplyPlan {
  int waitForPid = 0;           // the process that must end first (this one)
  std::string executable;       // the executable to replace and start
  std::string download;         // the verified new executable
  std::vector<std::string> arguments;  // what the executable is started with
  std::string script;           // the script's own path, deleted at the end
};

// The script's text for the plan.
std::string ApplyScriptText(const TApplyPlan& plan);

// Writes the script for the download into the folder as apply_update.sh, replacing any earlier
// one whole, with mode 0700; it names this process, its executable and its arguments. Returns
// the script's path. Throws std::runtime_error when it cannot be written.
std::string WriteApplyScript(const std::string& updatesDir, const std::string& download);

}  // namespace tandaro::suite::updates
