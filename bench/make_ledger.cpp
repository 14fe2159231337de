// Creates a realistic ledger database for benchmarks and trials.
//
// Usage: make_ledger <appdir> [members=1000] [receipts=2000] [loans=200] [parked=50]
//                    [turns=100] [meeting_entries=100] [seed=1]
// The database is written to <appdir>/data/tandaro.sqlite3, ready for the program to serve.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/lib/ledger_generator.h"
#include "ledger/udb.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: make_ledger <appdir> [members] [receipts] [loans] [parked] [turns] "
                 "[meeting_entries] [seed]\n");
    return 2;
  }
  auto arg = [&](int i, long fallback) { return argc > i ? std::atol(argv[i]) : fallback; };
  tandaro::bench::LedgerShape shape;
  shape.members = static_cast<int>(arg(2, shape.members));
  shape.receipts = static_cast<int>(arg(3, shape.receipts));
  shape.loans = static_cast<int>(arg(4, shape.loans));
  shape.parkedPayments = static_cast<int>(arg(5, shape.parkedPayments));
  shape.merryGoRoundTurns = static_cast<int>(arg(6, shape.merryGoRoundTurns));
  shape.meetingEntries = static_cast<int>(arg(7, shape.meetingEntries));
  shape.seed = static_cast<uint64_t>(arg(8, 1));
  try {
    const std::string appDir = tandaro::paths::WithTrailingSlash(argv[1]);
    // No flush at every commit: only the making of the ledger would wait for it, and the file
    // is whole once the ledger is closed.
    TChamaDB db(appDir + "data/tandaro.sqlite3", TChamaDB::Durability::kNormal);
    const auto c = tandaro::bench::GenerateLedger(db, shape, appDir);
    std::printf("members %d, receipts %d, loans %d (%d cleared), parked %d, turns %d, meeting "
                "entries %d\n",
                c.members, c.receipts, c.loansIssued, c.loansCleared, c.parked, c.turns,
                c.meetingEntries);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_ledger: %s\n", e.what());
    return 1;
  }
  return 0;
}
