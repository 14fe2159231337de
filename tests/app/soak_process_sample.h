// What a running program holds, read from /proc: threads, open file descriptors and resident
// memory. The soak compares a quiet moment after warm-up with a quiet moment after the load.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace tandaro::test {

struct ProcessSample {
  int threads = 0;
  int fds = 0;
  int64_t rssKb = 0;      // VmRSS: all resident memory, the mapped database file included
  int64_t rssAnonKb = 0;  // RssAnon: the part the program allocated itself
};

inline int CountEntries(const std::string& folder) {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++count;
  return count;
}

inline ProcessSample SampleProcess(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  ProcessSample sample{CountEntries(proc + "/task"), CountEntries(proc + "/fd"), 0, 0};
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) sample.rssKb = std::stoll(line.substr(6));
    if (line.rfind("RssAnon:", 0) == 0) sample.rssAnonKb = std::stoll(line.substr(8));
  }
  return sample;
}

// The least of each figure over a few samples spread across the window: a connection thread
// that is just ending or a backup that happens to be running at one instant does not count.
inline ProcessSample QuietSample(pid_t pid, std::chrono::milliseconds window) {
  ProcessSample least = SampleProcess(pid);
  for (int i = 1; i < 6; ++i) {
    std::this_thread::sleep_for(window / 5);
    const ProcessSample s = SampleProcess(pid);
    least = {std::min(least.threads, s.threads), std::min(least.fds, s.fds),
             std::min(least.rssKb, s.rssKb), std::min(least.rssAnonKb, s.rssAnonKb)};
  }
  return least;
}

}  // namespace tandaro::test
