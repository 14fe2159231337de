/*
 * Finds the address where the local server answers and hands it to one of three front ends: a
 * headless wait, a window from an optional shared library, or the browser with a terminal
 * controller. RunLauncher makes that choice once, in that order, and the controller runs only if
 * the window call returns false. Nothing is kept between calls; the address and folder travel as
 * arguments.
 */
#include "app/launcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/text_util.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "platform/signals.h"

namespace tandaro::launcher {
namespace {

// The companion library's one export: blocks while its window is open; 1 means shown and closed.
using WebViewEntry = int (*)(const char* title, const char* url, int width, int height,
                             const char* appDir, const char* iconPath);

// A whole text read as a decimal integer (optional sign), or false.
bool ParseInteger(const std::string& text, long long& value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  // A lone sign is refused, and the cap of 12 digits keeps strtoll from overflowing.
  if (i == text.size() || text.size() - i > 12) return false;
  for (size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9') return false;
  value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

std::string FirstIcoIn(const std::string& dir) {
  for (const std::string& name : tandaro::paths::FileNamesIn(dir)) {
    // The size test rules out a file named just ".ico"; the match is case-sensitive, and dir needs
    // its trailing slash because the name is simply appended.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ico") == 0) return dir + name;
  }
  return {};
}

}  // namespace

void RunLauncher(const LaunchContext& ctx, const std::string& title, const std::string& baseUrl,
                 int width, int height) {
  const std::string url = WaitForServerUrl(baseUrl, kServerWaitMs);
  if (IsHeadlessRequested(ctx.args, tandaro::environment::Value("ORVANE_HEADLESS").value_or("").c_str())) {
    RunHeadless(url);
    return;
  }
  if (!RunWebViewWindow(ctx.appDir, title, url, width, height)) RunControllerWindow(title, url);
}

std::string WaitForServerUrl(const std::string& url, int totalMs) {
  const int port = ExtractUrlPort(url, kDefaultUrlPort);
  // Only the pauses count: with 6500 ms in all and 40 ms each, up to 163 rounds run, at elapsed 0
  // to 6480.
  for (int elapsed = 0; elapsed < totalMs; elapsed += kProbePauseMs) {
    for (int i = 0; i < kPortsPerRound; ++i) {
      const int candidate = port + i;
      // From port 65530 only six ports are tried; without this stop, 65536 would wrap to 0 in the
      // cast.
      if (candidate > 65535) break;
      if (tandaro::net::ProbeLocalPort(static_cast<uint16_t>(candidate)))
        return "http://127.0.0.1:" + std::to_string(candidate) + "/";
    }
    if (tandaro::signals::WaitForStop(kProbePauseMs)) break;
  }
  return url;
}

int ExtractUrlPort(const std::string& url, int defaultPort) {
  std::string rest = url;
  const size_t scheme = rest.find("://");
  // The scheme goes first, since its colon would otherwise be found as the port's. What is left,
  // such as "host:18995/", is then cut to "18995".
  if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) return defaultPort;
  rest = rest.substr(colon + 1);
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) rest = rest.substr(0, slash);
  long long value = 0;
  if (!ParseInteger(tandaro::text::Trim(rest), value)) return defaultPort;
  // The range is checked before narrowing, as up to 12 digits can exceed an int.
  return (value >= 1 && value <= 65535) ? static_cast<int>(value) : defaultPort;
}

bool IsHeadlessRequested(const std::vector<std::string>& args, const char* envValue) {
  for (const auto& arg : args) {
    const std::string a = tandaro::text::LowerAscii(tandaro::text::Trim(arg));
    if (a == "--headless" || a == "--headless-server" || a == "--server-only") return true;
  }
  return envValue && tandaro::text::UpperAscii(envValue) == "1";
}

void RunHeadless(const std::string& url) {
  std::printf("[OrvaneCode] Local engine listening at %s\n", url.c_str());
  std::fflush(stdout);
  while (!tandaro::signals::WaitForStop(1000)) {
  }
}

bool RunWebViewWindow(const std::string& appDir, const std::string& title, const std::string& url,
                      int width, int height) {
  const std::string libraryPath = appDir + kWebViewLibrary;
  // A missing library is no error: false sends RunLauncher on to the controller.
  if (!tandaro::paths::FileExists(libraryPath)) return false;
  const std::string icon = FindAppIcon(appDir);
  tandaro::dl::Library library(libraryPath);
  auto entry = reinterpret_cast<WebViewEntry>(library.Symbol(kWebViewEntry));
  if (!entry) return false;
  return entry(title.c_str(), url.c_str(), width, height, appDir.c_str(), icon.c_str()) == 1;
}

std::string FindAppIcon(const std::string& appDir) {
  const std::string preferred = appDir + "ui/app-icon.ico";
  if (tandaro::paths::FileExists(preferred)) return preferred;
  // The fallbacks take the first .ico the folder listing gives, the program folder before ui/.
  std::string found = FirstIcoIn(appDir);
  if (found.empty()) found = FirstIcoIn(appDir + "ui/");
  return found;
}

}  // namespace tandaro::launcher
