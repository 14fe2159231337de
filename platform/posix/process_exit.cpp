/*
 * Passes the exit code straight to the POSIX call _exit.
 */
#include "platform/process_exit.h"

#include <unistd.h>

namespace tandaro::process {

void ExitNow(int code) { ::_exit(code); }

}  // namespace tandaro::process
