// POST /api/receipt over HTTP with several concurrent clients on loopback (wrk), next to the
// in-process PostReceipt figure on a copy of the same ledger, in the same run. The HTTP figure
// includes building the official and thermal receipts that every answer carries.
//
// Usage: bench_http_receipt [seconds=4]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "api/uapi.h"
#include "app/program.h"
#include "bench/lib/load.h"
#include "bench/lib/report.h"
#include "ledger/udb.h"

namespace {

using Clock = std::chrono::steady_clock;

void Seed(TChamaDB& db) {
  for (int i = 1; i <= 50; ++i) {
    int64_t id = 0;
    std::string msg;
    db.SaveMember("M" + std::to_string(i), "Member " + std::to_string(i), "", "", "", 5000, 0, id,
                  msg);
  }
}

// Cash receipts carry no code, so every request can post the same body.
double InProcessPerSecond(TChamaDB& db, double seconds) {
  TChamaReceiptRecord receipt;
  std::string msg;
  int64_t count = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  const auto start = Clock::now();
  while (Clock::now() < end) {
    db.PostReceipt(1 + count % 50, "CASH", "", 100, 10, 0, 0, "", receipt, msg);
    ++count;
  }
  return static_cast<double>(count) / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 4;
  const std::string dir = "/tmp/tandaro-bench-http-receipt/";
  std::filesystem::remove_all(dir);
  auto inProcessDb = std::make_unique<TChamaDB>(dir + "inproc/data/tandaro.sqlite3");
  Seed(*inProcessDb);
  tandaro::app::TProgram program(dir + "http/", 0);
  Seed(program.Ledger().Db());
  if (!program.Start()) return 1;
  TChamaApiThread& server = program.Server();

  const std::string script = dir + "post_receipt.lua";
  std::ofstream(script) << "wrk.method = \"POST\"\n"
                           "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
                           "wrk.body = '{\"memberId\":7,\"paymentMode\":\"CASH\","
                           "\"sharesKES\":100,\"welfareKES\":10}'\n";
  tandaro::bench::WrkOptions options;
  options.seconds = seconds;
  options.luaScript = script;
  const double inProcess = InProcessPerSecond(*inProcessDb, seconds);
  const double http = tandaro::bench::RunWrk(
      "http://127.0.0.1:" + std::to_string(server.Port()) + "/api/receipt", options);
  if (http <= 0) {
    std::printf("wrk did not run; install it (scripts/bootstrap.sh)\n");
    return 0;
  }
  tandaro::bench::PrintRow({"POST /api/receipt over HTTP vs in-process PostReceipt", http,
                            inProcess, "receipts/s", true, ">=0.50"});
  std::printf("(server peak memory %ld KiB)\n", tandaro::bench::PeakRssKiB());
  return 0;
}
