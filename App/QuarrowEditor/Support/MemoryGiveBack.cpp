#include "Support/MemoryGiveBack.h"

#include <malloc.h>

namespace quarrow::app {

void giveBackFreedMemory() {
#if defined(__GLIBC__)
    // Every arena, and the free pages inside them, not only the top of the main heap.
    ::malloc_trim(0);
#endif
}

void keepLargeBlocksApart() {
#if defined(__GLIBC__)
    // A threshold set by hand stays where it is: left to itself the allocator raises it to the size of the largest
    // block freed, so that every frame after the first comes from arenas that keep it.
    static const bool once = [] { return ::mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1; }();
    (void)once;
#endif
}

}  // namespace quarrow::app
