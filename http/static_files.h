// The browser interface's files: the page at "/" (and "/index.html"), the icon font at its old
// address, and any file inside the ui/ folder at "/ui/<path>". Only regular files inside ui/
// (links resolved) with a known extension are served; everything else is the caller's to answer.
#pragma once

#include <string>

#include "http/http_types.h"

namespace tandaro::http {

// Sent with every HTML page: scripts only from the program itself, no plugins, no inline
// script (inline styles stay allowed for documents built by the server).
extern const char* const kContentSecurityPolicy;

// The content type for a file name by its extension; "" when the extension is not served.
std::string UiContentType(const std::string& fileName);

// Answers a GET for one of the interface's addresses from uiDir (with trailing "/") and returns
// true: the file, or a plain 404 when the address names nothing that may be served. Returns
// false, leaving the response untouched, for every other method or path.
bool ServeUiFile(const THttpRequest& request, const std::string& uiDir, THttpResponse& response);

}  // namespace tandaro::http
