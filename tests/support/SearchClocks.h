#pragma once

// Clocks for the search's ten-second wait, so tests neither wait ten seconds nor depend on
// how fast the machine is. Header only: include it from test programs that link lookup.

#include "lookup/VideoProbe.h"
#include "platform/MessagePump.h"

#include <QElapsedTimer>

#include <cstdint>
#include <functional>

namespace support {

// Time moves only when the search sleeps: each sleep hands the loop one pass and then moves
// the clock by exactly the time asked for. A silent server thus counts down from 10 to 1 at
// once, and `onSleep` sees every step.
class SteppingClock {
public:
    explicit SteppingClock(std::uint32_t start = 5000)
        : now_(start)
    {
    }

    lookup::SearchClock clock()
    {
        return lookup::SearchClock { [this] { return now_; },
            [this](int maxMilliseconds) {
                if (onSleep)
                    onSleep(maxMilliseconds);
                platform::processPendingMessagesOnce();
                now_ += static_cast<std::uint32_t>(maxMilliseconds);
                ++sleeps;
            } };
    }

    std::function<void(int maxMilliseconds)> onSleep;
    int sleeps = 0;

private:
    std::uint32_t now_;
};

// Time stands still while the search sleeps for real in the event loop, so its wait can end
// only because the fetch ended. Should it not end, the clock jumps past the time limit after
// `giveUpMilliseconds` of real time and `gaveUp()` says so.
class FrozenClock {
public:
    explicit FrozenClock(int giveUpMilliseconds = 10000)
        : giveUp_(giveUpMilliseconds)
    {
        real_.start();
    }

    lookup::SearchClock clock()
    {
        return lookup::SearchClock { [this] { return gaveUp() ? std::uint32_t(1000000) : 0u; },
            [this](int maxMilliseconds) {
                if (onSleep)
                    onSleep(maxMilliseconds);
                platform::waitForMessages(maxMilliseconds);
            } };
    }

    bool gaveUp() const { return real_.elapsed() > giveUp_; }

    std::function<void(int maxMilliseconds)> onSleep;

private:
    QElapsedTimer real_;
    int giveUp_;
};

} // namespace support
