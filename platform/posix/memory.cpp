#include "platform/memory.h"

#include <malloc.h>

namespace tandaro::memory {
namespace {

// glibc's own starting threshold. Setting it explicitly keeps it there: left alone, glibc raises
// the threshold to the size of each large block freed, after which blocks of that size come
// from the per-thread pools and stay resident.
constexpr int kLargeBlockBytes = 128 * 1024;

}  // namespace

void ReturnLargeBlocksOnFree() { ::mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes); }

}  // namespace tandaro::memory
