// Large blocks go back to the system when freed, also after a larger block was freed before: left
// to itself the allocator would then serve blocks of that size from its per-thread pools and keep
// them resident (a request thread sealing or sending a backup archive leaves its pool that big).
#include "platform/memory.h"
#include "tests/support/sanitizers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace {

// This process's resident anonymous memory in KiB.
int64_t ResidentAnonKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("RssAnon:", 0) == 0) return std::stoll(line.substr(8));
  return -1;
}

TEST(Memory, ALargeBlockFreedOnARequestThreadIsNotKept) {
#if TANDARO_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer has an allocator of its own that holds freed blocks back";
#endif
  tandaro::memory::ReturnLargeBlocksOnFree();
  const int64_t before = ResidentAnonKb();
  std::string pin;  // allocated after the second block, so that block cannot simply be trimmed
  std::thread([&pin] {
    { const std::string archive(8 << 20, 'a'); }  // an archive sealed, then freed
    {
      const std::string answer(6 << 20, 'b');  // a smaller one sent afterwards
      pin.assign(1000, 'p');
    }
  }).join();
  EXPECT_LT(ResidentAnonKb() - before, 2048) << "the freed block stayed resident";
}

}  // namespace
