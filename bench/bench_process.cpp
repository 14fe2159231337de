// Calls per second of the process runner starting /bin/true and collecting its (empty) output,
// next to a bare posix_spawn and waitpid of the same program without capture. Rounds alternate
// between the two so that drift of the machine hits both alike.
//
// Usage: bench_process [calls per round=300]
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench/lib/report.h"
#include "platform/process.h"

extern char** environ;

namespace {

double CallsPerSecond(int calls, const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) call();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return calls / took.count();
}

void BareSpawn() {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
}

void Runner() {
  if (!tandaro::process::RunProcess("/bin/true", {}, 5000).ok) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 300;
  std::vector<double> ours, base;
  for (int round = 0; round < 5; ++round) {
    base.push_back(CallsPerSecond(calls, BareSpawn));
    ours.push_back(CallsPerSecond(calls, Runner));
  }
  const double o = tandaro::bench::Median(ours), b = tandaro::bench::Median(base);
  tandaro::bench::PrintRow(
      {"RunProcess /bin/true vs bare posix_spawn and waitpid", o, b, "calls/s", true, ">=0.80"});
  std::printf("(%.3f ms per RunProcess call)\n", 1000.0 / o);
  return 0;
}
