// The files the applications of the suite share: the application icon, the mobile-first
// stylesheet and the shell script. Each is looked up in AppDir's ui/ folder, the stylesheet and
// the script also in the common/ folder beside AppDir (where applications installed side by
// side keep one copy); a missing file has a stand-in answer, never an error.
#pragma once

#include <string>

#include "http/http_types.h"

namespace tandaro::suite {

// Answers a GET of /favicon.ico, /app-icon.png, /orvane-mobile-first.css or /orvane-shell.js
// and returns true; returns false, the response untouched, for any other method or path.
bool ServeSharedAsset(const THttpRequest& request, const std::string& appDir,
                      THttpResponse& response);

}  // namespace tandaro::suite
