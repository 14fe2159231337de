// What staff access costs. The gate: requests per second for a small answer (the unknown-route
// 404) from a ledger with Staff Access on, the request carrying a signed-in session's token,
// next to the same program with Staff Access off, both driven by wrk in this run with rounds
// alternating. Sign-in: milliseconds for one sign-in with a PIN (the slow PIN hash), next to one
// without a PIN (the same request and file work, no hash).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/program.h"
#include "bench/lib/load.h"
#include "bench/lib/report.h"
#include "platform/paths.h"

namespace {

// Answers one framework request in-process and returns its body.
std::string Post(tandaro::app::TProgram& program, const std::string& path,
                 const std::string& body) {
  THttpRequest request;
  request.method = "POST";
  request.path = path;
  request.body = body;
  request.fromLoopback = true;
  request.peerAddress = "127.0.0.1";
  THttpResponse response;
  program.Server().HandleRequest(request, response);
  return response.body;
}

// Median milliseconds of one sign-in.
double SignInMs(tandaro::app::TProgram& program, const std::string& body) {
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Post(program, "/api/orvane/rbac/login", body);
    times.push_back(std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - start)
                        .count());
  }
  return tandaro::bench::Median(times);
}

}  // namespace

int main() {
  const std::string offDir = "/tmp/tandaro-bench-gate-off/";
  const std::string onDir = "/tmp/tandaro-bench-gate-on/";
  for (const std::string& dir : {offDir, onDir}) {
    std::filesystem::remove_all(dir);
    tandaro::paths::CreateFolderChain(dir + "ui");
  }
  tandaro::app::TProgram off(offDir, 0), on(onDir, 0);
  if (!off.Start() || !on.Start()) return 1;
  Post(on, "/api/orvane/rbac/save",
       R"({"enabled":true,"users":[{"id":"usr-admin","name":"Owner","username":"admin",)"
       R"("roleId":"admin","pin":"1234"},{"id":"usr-open","name":"Desk","username":"desk",)"
       R"("roleId":"cashier"}]})");
  const auto signIn = nlohmann::json::parse(
      Post(on, "/api/orvane/rbac/login", R"({"username":"admin","pin":"1234"})"));
  const std::string token = signIn.value("token", "");

  const std::string offUrl =
      "http://127.0.0.1:" + std::to_string(off.Server().Port()) + "/api/none";
  const std::string onUrl = "http://127.0.0.1:" + std::to_string(on.Server().Port()) +
                            "/api/none?_orv_tok=" + token;
  tandaro::bench::WrkOptions options;
  std::vector<double> onRps, offRps;
  for (int round = 0; round < 3; ++round) {
    offRps.push_back(tandaro::bench::RunWrk(offUrl, options));
    onRps.push_back(tandaro::bench::RunWrk(onUrl, options));
  }
  if (tandaro::bench::Median(offRps) > 0 && tandaro::bench::Median(onRps) > 0) {
    tandaro::bench::PrintRow({"HTTP 404 with Staff Access on and a session vs off",
                              tandaro::bench::Median(onRps), tandaro::bench::Median(offRps),
                              "req/s", true, ">=0.80"});
  } else {
    std::printf("wrk did not run; install it (scripts/bootstrap.sh)\n");
  }
  tandaro::bench::PrintRow({"One sign-in with a PIN vs one without",
                            SignInMs(on, R"({"username":"admin","pin":"1234"})"),
                            SignInMs(on, R"({"username":"desk"})"), "ms", false,
                            "20-200 ms"});
  return 0;
}
