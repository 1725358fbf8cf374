#pragma once

#include "platform/MessagePump.h"

#include <QElapsedTimer>

#include <functional>

namespace support {

// Runs the event loop in short passes until the condition holds or the limit runs out, and
// says whether it held. Work that moves on only inside the event loop (transfers, queued
// reports, timers) goes on meanwhile.
inline bool waitUntil(const std::function<bool()>& condition, int limitMilliseconds = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= limitMilliseconds)
            return condition();
        platform::waitForMessages(20);
    }
    return true;
}

} // namespace support
