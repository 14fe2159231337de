// The way into a backup archive when the program itself cannot run (a dead ledger, another
// computer): "tandaro --open-backup <archive> --to <folder>" unlocks and verifies the archive
// and writes its files into the folder, without starting the server. The passphrase comes from
// TANDARO_BACKUP_PASSPHRASE or is asked for on the terminal.
#pragma once

#include <string>
#include <vector>

namespace tandaro::app {

// Whether the arguments ask for the archive opener.
bool WantsOpenBackup(const std::vector<std::string>& arguments);

// Runs the opener: 0 when every file was written, 1 when the archive was refused (the same
// message as the restore gives) or a file could not be written, 2 for unusable arguments.
// Messages go to standard error, the files written to standard output.
int OpenBackup(const std::vector<std::string>& arguments);

}  // namespace tandaro::app
