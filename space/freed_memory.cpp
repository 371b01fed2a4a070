#include "space/freed_memory.h"

#include <algorithm>

#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
#include <malloc.h>
#define ZARNU_CAN_TRIM_HEAP
#endif

namespace {

// Less is not worth a look through the heap.
constexpr std::size_t worthReturning = 4 * 1024 * 1024;
// What must have been freed since the last return for another to be worth it; what was returned
// then still counts as free.
constexpr std::size_t newlyFreed = 1024 * 1024;

} // namespace

void FreedMemory::giveBack() {
#ifdef ZARNU_CAN_TRIM_HEAP
    const std::size_t free = mallinfo2().fordblks;
    // Memory taken again since lowers the mark, so that what is freed next counts from there.
    m_freeAtLastReturn = std::min(m_freeAtLastReturn, free);
    if (free < worthReturning || free < m_freeAtLastReturn + newlyFreed)
        return;
    malloc_trim(0);
    m_freeAtLastReturn = free;
#endif
}
