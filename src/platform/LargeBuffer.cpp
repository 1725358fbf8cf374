// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LargeBuffer.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void adviseLargeWrites(void* start, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t alignedFirst = (first + page - 1) / page * page;
    const std::uintptr_t end = (first + bytes) / page * page;
    if (page == 0 || end <= alignedFirst)
        return;
    // Advice only: where it cannot be taken, the buffer works as before.
    ::madvise(reinterpret_cast<void*>(alignedFirst), end - alignedFirst, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

} // namespace platform
