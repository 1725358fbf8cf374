#pragma once

#include <cstdint>

namespace platform {

// A monotonic millisecond clock read as an unsigned 32-bit count. The count wraps after about
// 49.7 days, so callers compare differences (which unsigned arithmetic keeps right across the
// wrap), never values.
std::uint32_t timeGetTime();

} // namespace platform
