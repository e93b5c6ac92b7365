#include "Support/MemoryGiveBack.h"

#include <malloc.h>

namespace quarrow::app {

void giveBackFreedMemory() {
#if defined(__GLIBC__)
    // Every arena, and the free pages inside them, not only the top of the main heap.
    ::malloc_trim(0);
#endif
}

}  // namespace quarrow::app
