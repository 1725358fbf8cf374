// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fstream>
#include <string>

namespace support {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM": the peak resident size), -1 when
// missing.
inline long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// False in a build under AddressSanitizer: freed memory waits in its quarantine and every
// block carries red zones, so the peak resident size says nothing about the program's own
// use. Tests then skip their memory bounds and keep every other check.
constexpr bool peakMemoryIsTheProgramsOwn()
{
#if defined(__SANITIZE_ADDRESS__) // GCC
    return false;
#elif defined(__has_feature)
    return !__has_feature(address_sanitizer); // clang
#else
    return true;
#endif
}

// Starts a new peak: afterwards VmHWM counts from the present resident size. False where the
// system does not let the process reset it.
inline bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

} // namespace support
