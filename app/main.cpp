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
#include <vector>

#include "app/launcher.h"
#include "app/open_backup.h"
#include "app/program.h"
#include "platform/environment.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/signals.h"

namespace {

constexpr uint16_t kDefaultPort = 18995;
constexpr const char* kTitle =
    "Tandaro — Chama, Table-Banking, Soft-Loan Guarantor & Dividend Suite";

// TANDARO_PORT overrides the port (tests, a second installation); anything unusable is ignored.
uint16_t ServerPort() {
  const std::string text = tandaro::environment::Value("TANDARO_PORT").value_or("");
  if (text.empty()) return kDefaultPort;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || value < 1 || value > 65535) {
    std::fprintf(stderr, "Ignoring TANDARO_PORT=%s: not a port number.\n", text.c_str());
    return kDefaultPort;
  }
  return static_cast<uint16_t>(value);
}

int Run(int argc, char** argv) {
  tandaro::memory::ReturnLargeBlocksOnFree();
  tandaro::signals::InstallStopHandlers();
  const std::string appDir = tandaro::paths::ExecutableDir();
  if (!tandaro::paths::ChangeWorkingFolder(appDir))
    std::fprintf(stderr, "Cannot make %s the working folder.\n", appDir.c_str());

  // The program's parts are freed in order on every path out (errors included): the server is
  // stopped first and the database closes last.
  auto program = std::make_unique<tandaro::app::TProgram>(appDir, ServerPort());
  TChamaApiThread& server = program->Server();
  if (!program->Start())
    std::fprintf(stderr, "Cannot listen on port %u; is another copy running?\n",
                 static_cast<unsigned>(server.Port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  const std::string baseUrl =
      "http://127.0.0.1:" + std::to_string(static_cast<unsigned>(server.Port())) + "/";
  tandaro::launcher::LaunchContext ctx{std::vector<std::string>(argv + 1, argv + argc), appDir};
  tandaro::launcher::RunLauncher(ctx, kTitle, baseUrl, 1360, 850);
  program.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (tandaro::app::WantsOpenBackup(arguments)) return tandaro::app::OpenBackup(arguments);
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Tandaro could not start: %s\n", e.what());
    return 1;
  }
}
