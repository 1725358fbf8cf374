#pragma once

#include <cstdint>

namespace platform {

// A monotonic millisecond clock read as an unsigned 32-bit count; like the system's
// original it wraps after about 49.7 days, so callers compare differences, never values.
std::uint32_t timeGetTime();

} // namespace platform
