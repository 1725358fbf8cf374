// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace platform {

// Asks the kernel to back the pages of a large buffer that is about to be written with huge
// pages where it can. Room that was reserved but never touched is faulted in page by page on
// its first write, one fault per 4 KiB; with huge pages one fault brings 2 MiB. Only whole
// pages inside the buffer are advised; nothing happens where the system has no such pages.
void adviseLargeWrites(void* start, std::size_t bytes);

} // namespace platform
