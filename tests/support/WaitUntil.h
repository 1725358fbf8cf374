// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventWait.h"

#include <QTimer>

#include <functional>

namespace support {

// Runs the event loop until the condition holds or the limit runs out, and says whether it
// held. Work that moves on only inside the event loop (transfers, queued reports, timers)
// goes on meanwhile. The condition is the test's, which nothing in the program signals, so
// this wait alone looks at it on a timer of its own, every 20 ms. The limit only bounds a
// test that fails: a condition that comes ends the wait at once, so the limit is wide enough
// for a loaded machine or a sanitized build.
inline bool waitUntil(const std::function<bool()>& condition, int limitMilliseconds = 30000)
{
    if (condition())
        return true;
    const platform::WakeUp held;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (condition())
            held();
    });
    look.start();
    platform::EventWait(platform::Deadline::in(limitMilliseconds), held).run();
    return condition();
}

// Runs the event loop for this long: whatever is due meanwhile (a queued report, a timer, a
// late notification) is handled.
inline void handleEventsFor(int milliseconds)
{
    platform::EventWait(platform::Deadline::in(milliseconds)).run();
}

} // namespace support
