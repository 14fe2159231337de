// Requests per second for a small JSON answer (the unknown-route 404) from the ledger server,
// next to a bare libmicrohttpd server answering the same bytes, both driven by wrk in this run.
// Rounds alternate between the two so that drift of the machine hits both alike.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "api/uapi.h"
#include "app/program.h"
#include "bench/lib/load.h"
#include "bench/lib/report.h"
#include "ledger/udb.h"
#include "platform/paths.h"

int main() {
  const std::string appDir = "/tmp/tandaro-bench-http/";
  tandaro::paths::CreateFolderChain(appDir + "ui");
  tandaro::app::TProgram program(appDir, 0);
  if (!program.Start()) return 1;
  TChamaApiThread& server = program.Server();
  tandaro::bench::MinimalServer minimal(
      404, "application/json; charset=utf-8",
      "{\"ok\":false,\"error\":\"Requested action is not available.\"}");

  const std::string ours = "http://127.0.0.1:" + std::to_string(server.Port()) + "/api/none";
  const std::string base = "http://127.0.0.1:" + std::to_string(minimal.Port()) + "/api/none";
  tandaro::bench::WrkOptions options;
  std::vector<double> oursRps, baseRps;
  for (int round = 0; round < 3; ++round) {
    baseRps.push_back(tandaro::bench::RunWrk(base, options));
    oursRps.push_back(tandaro::bench::RunWrk(ours, options));
  }
  if (*std::min_element(baseRps.begin(), baseRps.end()) <= 0 ||
      *std::min_element(oursRps.begin(), oursRps.end()) <= 0) {
    std::printf("wrk did not run; install it (scripts/bootstrap.sh)\n");
    return 0;
  }
  const double o = tandaro::bench::Median(oursRps), b = tandaro::bench::Median(baseRps);
  tandaro::bench::PrintRow({"HTTP small JSON answer vs minimal libmicrohttpd server", o, b,
                            "req/s", true, ">=0.80"});
  return 0;
}
