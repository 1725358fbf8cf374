// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventWait.h"

#include <functional>

namespace support {

// Runs the event loop until the condition holds or the limit runs out, and says whether it
// held. Work that moves on only inside the event loop (transfers, queued reports, timers)
// goes on meanwhile; the condition is looked at after every batch of events, and at least
// every 20 ms.
inline bool waitUntil(const std::function<bool()>& condition, int limitMilliseconds = 5000)
{
    platform::EventWait(platform::Deadline::in(limitMilliseconds), condition).turn(20).run();
    return condition();
}

// Runs the event loop for this long: whatever is due meanwhile (a queued report, a timer, a
// late notification) is handled.
inline void handleEventsFor(int milliseconds)
{
    platform::EventWait(platform::Deadline::in(milliseconds)).run();
}

} // namespace support
