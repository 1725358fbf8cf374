#pragma once

#include <QDeadlineTimer>

#include <functional>

namespace LCWinsock {

// Hands control to the event loop until `finished` holds or `deadline` passes, sleeping
// between events; true when it finished. The window repaints, takes clicks and runs its
// timers meanwhile. `finished` is checked after every batch of events, so whatever makes
// it true must arrive as an event (a socket notification, a posted call, a timer).
bool waitInEventLoop(const QDeadlineTimer& deadline, const std::function<bool()>& finished);

} // namespace LCWinsock
