#pragma once

#include <malloc.h>

namespace tarnwell {

// Gives the heap's free pages back to the system. The C library keeps what a large piece of work freed (a decoded
// category list's buffers, a closed window's scene) for later allocations, in each thread's arena; a program that runs
// all day in the tray must not hold tens of megabytes for work it may not do again for hours.
inline void returnFreedMemory() {
    ::malloc_trim(0);
}

// Has every large block (a reply's body, a decoded list's tables, a window's images) mapped from the system on its
// own and unmapped when freed. The C library otherwise raises this threshold each time such a block is freed, up to
// 32 MB, and then carves the next ones out of the arenas, where the small blocks allocated around them keep their
// pages resident after they are gone. Called once, at start.
inline void mapLargeBlocksOnTheirOwn() {
    constexpr int largeBlockBytes = 128 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
}

} // namespace tarnwell
