// How the process's allocator holds memory. The server runs each request on a thread of its
// own, and the allocator keeps a pool per thread; a block of some megabytes (a backup archive
// being sealed or sent, a report) freed into a pool stays resident there, so after a busy day
// of backups and downloads every pool keeps the largest block it ever held.
#pragma once

namespace tandaro::memory {

// Makes every large block come straight from the operating system and go straight back to it
// when freed, however large the blocks freed before were. Call once, first thing at start-up.
void ReturnLargeBlocksOnFree();

}  // namespace tandaro::memory
