/*
 * Builds the shell script that swaps in a downloaded executable and writes it to disk.
 * WriteApplyScript collects the running program's process id, path and arguments into a plan,
 * ApplyScriptText turns that plan into text with ShellQuote around each path and argument, and the
 * text is then written atomically.
 */
#include "suite/updates/apply_script.h"

#include <stdexcept>

#include "platform/paths.h"
#include "platform/process.h"

namespace tandaro::suite::updates {

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new quote opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ApplyScriptText(const TApplyPlan& plan) {
  const std::string exe = ShellQuote(plan.executable);
  const std::string backup = ShellQuote(plan.executable + ".bak");
  const std::string download = ShellQuote(plan.download);
  std::string command = exe;
  for (const std::string& argument : plan.arguments) command += " " + ShellQuote(argument);
  const std::string pid = std::to_string(plan.waitForPid);
  // The steps are chained with &&, so a failed chmod leaves the old executable unmoved. The nohup
  // line stands after fi and so runs whether or not the swap worked.
  return "#!/bin/sh\n"
         "# Puts the downloaded update in place once the program has ended, then starts it.\n"
         "while kill -0 " + pid + " 2>/dev/null; do sleep 0.2; done\n"
         "if chmod 0755 " + download + " && mv -f " + exe + " " + backup + "; then\n"
         "  mv -f " + download + " " + exe + " || mv -f " + backup + " " + exe + "\n"
         "fi\n"
         "nohup " + command + " </dev/null >/dev/null 2>&1 &\n"
         "rm -f " + ShellQuote(plan.script) + "\n";
}

std::string WriteApplyScript(const std::string& updatesDir, const std::string& download) {
  TApplyPlan plan;
  plan.waitForPid = tandaro::process::CurrentProcessId();
  plan.executable = tandaro::paths::ExecutablePath();
  plan.download = download;
  plan.arguments = tandaro::process::CurrentArguments();
  plan.script = tandaro::paths::WithTrailingSlash(updatesDir) + kApplyScriptName;
  if (!tandaro::paths::WriteFileAtomically(plan.script, ApplyScriptText(plan),
                                           tandaro::paths::FileAccess::kOwnerProgram))
    throw std::runtime_error("Cannot write the update script " + plan.script);
  return plan.script;
}

}  // namespace tandaro::suite::updates
