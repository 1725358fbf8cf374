/*
 * Holds its caller in a loop of message waits, testing the condition before the deadline, so
 * success at the last moment still counts.
 */
#include "lookup/LoopWait.h"

#include "platform/MessagePump.h"

#include <algorithm>
#include <climits>

namespace LCWinsock {

bool waitInEventLoop(const QDeadlineTimer& deadline, const std::function<bool()>& finished)
{
    while (!finished()) {
        if (deadline.hasExpired())
            return false;
        const qint64 left = deadline.remainingTime(); // -1 for a deadline that never comes
        // A remainder of 0 becomes 1 ms; 3000000000 is cut to INT_MAX, and the loop waits again
        // for the rest.
        platform::waitForMessages(left < 0 ? INT_MAX : int(std::clamp<qint64>(left, 1, INT_MAX)));
    }
    return true;
}

} // namespace LCWinsock
