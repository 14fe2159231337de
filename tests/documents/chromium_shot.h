// Screenshots of document pages in Debian's headless Chromium, for a person to look at.
#pragma once

#include <string>

namespace tandaro::test {

// True when /usr/bin/chromium is installed.
bool ChromiumAvailable();

// Renders the HTML file htmlPath into pngPath with a window of width x height pixels, using a
// fresh profile folder. Chromium is started with an argument vector (no shell) and killed after
// 60 seconds. Returns "" on success, else what went wrong.
std::string ScreenshotPage(const std::string& htmlPath, const std::string& pngPath, int width,
                           int height);

}  // namespace tandaro::test
