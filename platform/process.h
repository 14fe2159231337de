// Starting other programs, always with an argument vector and never through a shell, so no text
// can change what runs.
#pragma once

#include <string>
#include <vector>

namespace tandaro::process {

// Starts the program (looked up on PATH) with the arguments and does not wait for it. Returns
// false when it could not be started.
bool StartDetached(const std::vector<std::string>& argv);

// Opens a web address in the user's browser (xdg-open). Returns false when that cannot start.
bool OpenUrl(const std::string& url);

}  // namespace tandaro::process
