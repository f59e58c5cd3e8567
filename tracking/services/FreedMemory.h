#pragma once

#include <malloc.h>

namespace tarnwell {

// Gives the heap's free pages back to the system. The C library keeps what a large piece of work freed (a decoded
// category list's buffers, a closed window's scene) for later allocations, in each thread's arena; a program that runs
// all day in the tray must not hold tens of megabytes for work it may not do again for hours.
inline void returnFreedMemory() {
    ::malloc_trim(0);
}

} // namespace tarnwell
