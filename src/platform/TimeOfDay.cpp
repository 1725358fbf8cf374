// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TimeOfDay.h"

#include <chrono>
#include <ctime>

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

float systemTimeOfDay()
{
    thread_local DayWindow day;
    const auto now = std::chrono::system_clock::now();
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
