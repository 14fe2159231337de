// The launcher: once the server runs, it decides how the user sees the interface. It waits for
// the port to answer, then either serves headless (no window), or shows the optional companion
// window library, or opens the browser and keeps a terminal controller running. It returns when
// the interface has been closed or a stop signal arrived.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tandaro::launcher {

constexpr int kServerWaitMs = 6500;
constexpr int kProbePauseMs = 40;
constexpr int kPortsPerRound = 16;
constexpr int kDefaultUrlPort = 19000;
constexpr const char* kWebViewLibrary = "orvane_webview.so";
constexpr const char* kWebViewEntry = "orvane_run_webview2";

struct LaunchContext {
  std::vector<std::string> args;  // command-line arguments after the program name
  std::string appDir;             // with trailing "/"
};

// Shows the interface; returns when it is closed (or on SIGINT / SIGTERM).
void RunLauncher(const LaunchContext& ctx, const std::string& title, const std::string& baseUrl,
                 int width, int height);

// The base URL, or "http://127.0.0.1:<port>/" for the first of 16 ports from the URL's that
// answers; gives up after totalMs of pauses (probe time not counted).
std::string WaitForServerUrl(const std::string& url, int totalMs);

// The port written in a URL, or the default when there is none or it is not in 1..65535.
int ExtractUrlPort(const std::string& url, int defaultPort);

// Whether headless mode is asked for by a switch (trimmed, any case) or ORVANE_HEADLESS being
// exactly "1" after upper-casing. envValue is null when the variable is unset.
bool IsHeadlessRequested(const std::vector<std::string>& args, const char* envValue);

// Prints the banner line and serves until a stop signal arrives.
void RunHeadless(const std::string& url);

// Shows the companion window library's window; true when it was shown and has been closed.
bool RunWebViewWindow(const std::string& appDir, const std::string& title, const std::string& url,
                      int width, int height);

// Path of the application icon (.ico) under AppDir, or "".
std::string FindAppIcon(const std::string& appDir);

// Opens the browser and runs the terminal controller until quit or a stop signal.
void RunControllerWindow(const std::string& title, const std::string& url);

}  // namespace tandaro::launcher
