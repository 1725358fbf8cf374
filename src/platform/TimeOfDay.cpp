// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TimeOfDay.h"

#include <chrono>
#include <ctime>
#include <time.h>

namespace platform {

namespace {

// The download loop reads the time once per chunk, so the local-time conversion (a time
// zone lookup) is done only when the day changes: between two midnights the time of day is
// the distance from the last one. Each thread keeps its own day, so the read takes no lock.
struct DayWindow {
    std::chrono::system_clock::time_point midnight;
    std::chrono::system_clock::time_point nextMidnight;
};

void findDay(DayWindow& day, std::chrono::system_clock::time_point now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local {};
    localtime_r(&seconds, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    day.midnight = std::chrono::system_clock::from_time_t(std::mktime(&local));
    local.tm_mday += 1;
    local.tm_isdst = -1;
    day.nextMidnight = std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// The wall clock as the kernel last stored it, at its tick (4 ms here): read without asking
// the hardware, a fifth of the precise clock's cost, which matters once per chunk. The time
// of day in single precision resolves no finer than 4 to 8 ms after 9 in the morning anyway,
// and the clock this measurement was made for ticked every 15.6 ms.
std::chrono::system_clock::time_point coarseNow()
{
    timespec now {};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return std::chrono::system_clock::now();
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

float systemTimeOfDay()
{
    thread_local DayWindow day;
    const auto now = coarseNow();
    if (now < day.midnight || now >= day.nextMidnight)
        findDay(day, now);
    const std::chrono::duration<double> sinceMidnight = now - day.midnight;
    return static_cast<float>(sinceMidnight.count());
}

} // namespace

float timeOfDay()
{
    return systemTimeOfDay();
}

} // namespace platform
