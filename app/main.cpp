// Start-up and shutdown: opens the ledger in AppDir's data folder, starts the local server,
// hands its address to the launcher, and when the launcher returns (the interface was closed or
// SIGINT / SIGTERM arrived) takes everything down in order: server first, database last, so the
// write-ahead log is folded into the database file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "api/uapi.h"
#include "app/launcher.h"
#include "ledger/udb.h"
#include "platform/paths.h"
#include "platform/signals.h"

namespace {

constexpr uint16_t kDefaultPort = 18995;
constexpr const char* kTitle =
    "Tandaro — Chama, Table-Banking, Soft-Loan Guarantor & Dividend Suite";

// TANDARO_PORT overrides the port (tests, a second installation); anything unusable is ignored.
uint16_t ServerPort() {
  const char* text = std::getenv("TANDARO_PORT");
  if (!text || !*text) return kDefaultPort;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > 65535) {
    std::fprintf(stderr, "Ignoring TANDARO_PORT=%s: not a port number.\n", text);
    return kDefaultPort;
  }
  return static_cast<uint16_t>(value);
}

int Run(int argc, char** argv) {
  tandaro::signals::InstallStopHandlers();
  const std::string appDir = tandaro::paths::ExecutableDir();
  if (::chdir(appDir.c_str()) != 0) std::perror("chdir");

  // Declared in this order so that, on every path out (errors included), the server is stopped
  // and freed before the database closes.
  auto db = std::make_unique<TChamaDB>(appDir + "data/tandaro.sqlite3");
  auto server = std::make_unique<TChamaApiThread>(*db, appDir, ServerPort());
  if (!server->Start())
    std::fprintf(stderr, "Cannot listen on port %u; is another copy running?\n",
                 static_cast<unsigned>(server->Port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  const std::string baseUrl =
      "http://127.0.0.1:" + std::to_string(static_cast<unsigned>(server->Port())) + "/";
  tandaro::launcher::LaunchContext ctx{std::vector<std::string>(argv + 1, argv + argc), appDir};
  tandaro::launcher::RunLauncher(ctx, kTitle, baseUrl, 1360, 850);
  server->Stop();
  server.reset();
  db.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Tandaro could not start: %s\n", e.what());
    return 1;
  }
}
