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
bool coarseNow(timespec& now)
{
    return clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0;
}

std::chrono::system_clock::time_point timePoint(const timespec& now)
{
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

// One thread's day and its last reading: between two ticks of the clock (some thousand
// chunks at full speed) the reading is given again without converting it anew.
struct Reading {
    DayWindow day;
    timespec tick {};
    float timeOfDay = 0;
    bool valid = false;
};

float systemTimeOfDay()
{
    // The program's own thread-local data: reached without a call into the loader.
    static thread_local Reading last __attribute__((tls_model("initial-exec")));
    timespec tick {};
    if (!coarseNow(tick)) {
        const auto now = std::chrono::system_clock::now();
        if (now < last.day.midnight || now >= last.day.nextMidnight)
            findDay(last.day, now);
        last.valid = false;
        return static_cast<float>(std::chrono::duration<double>(now - last.day.midnight).count());
    }
    if (last.valid && tick.tv_sec == last.tick.tv_sec && tick.tv_nsec == last.tick.tv_nsec)
        return last.timeOfDay;
    const auto now = timePoint(tick);
    if (now < last.day.midnight || now >= last.day.nextMidnight)
        findDay(last.day, now);
    const std::chrono::duration<double> sinceMidnight = now - last.day.midnight;
    last.tick = tick;
    last.timeOfDay = static_cast<float>(sinceMidnight.count());
    last.valid = true;
    return last.timeOfDay;
}

} // namespace

float timeOfDay()
{
    return systemTimeOfDay();
}

} // namespace platform
