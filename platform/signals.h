// Orderly stop on SIGINT and SIGTERM: the handlers only raise a flag; the main thread notices it
// and shuts down in order (server first, database last).
#pragma once

namespace tandaro::signals {

// Installs the stop handlers and ignores SIGPIPE (a client hanging up must not end the process).
void InstallStopHandlers();

bool StopRequested();

// Sleeps up to the given time, returning early (true) once a stop has been requested.
bool WaitForStop(int milliseconds);

}  // namespace tandaro::signals
