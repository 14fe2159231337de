// Opening a web address in the user's browser on a request from the interface (a help page, a
// payment approval page). Only plain http(s) addresses are opened, and the address reaches the
// browser starter as one argument that no shell parses.
#pragma once

#include <string_view>

namespace tandaro::suite {

// Whether the address may be opened: it begins with "http://" or "https://" (any letter case)
// and holds no control character (below code 32), double quote, "$", apostrophe or back quote.
bool IsOpenableUrl(std::string_view url);

// Opens the address when IsOpenableUrl allows it, without waiting for the browser, and returns
// true; returns false, starting nothing, when it does not.
bool OpenInBrowser(const std::string& url);

}  // namespace tandaro::suite
