// Ending the process at once, for the update restart: no destructors, no clean-up handlers, no
// buffered output flushed. The caller makes sure nothing is mid-way (the ledger's request lock is
// held) before it calls this.
#pragma once

namespace tandaro::process {

// Ends the process immediately with the exit code.
[[noreturn]] void ExitNow(int code);

}  // namespace tandaro::process
