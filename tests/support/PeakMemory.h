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

// Starts a new peak: afterwards VmHWM counts from the present resident size. False where the
// system does not let the process reset it.
inline bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

} // namespace support
