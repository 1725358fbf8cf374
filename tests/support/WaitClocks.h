// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Clocks for the program's waits, so tests neither wait ten seconds (or half a minute) nor
// depend on how fast the machine is. Header only.

#include "platform/EventWait.h"

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

namespace support {

// Time moves only when a wait sleeps: each sleep hands the loop one pass over what is
// pending and then moves the clock by exactly the time asked for. A silent server thus
// counts the search down from 10 to 1 at once, and `onSleep` sees every step. Only for
// waits whose every sleep is bounded (a sleep without a bound moves the clock by nothing).
class SteppingClock : public platform::WaitClock {
public:
    explicit SteppingClock(qint64 start = 5000)
        : now_(start)
    {
    }

    qint64 now() override { return now_; }
    qint64 sleepBegins(qint64 milliseconds) override
    {
        if (onSleep)
            onSleep(static_cast<int>(milliseconds));
        return 0;
    }
    void sleepEnded(qint64 milliseconds) override
    {
        now_ += std::max<qint64>(0, milliseconds);
        ++sleeps;
    }

    // A handler that "runs" this long moves the clock itself.
    void advance(qint64 milliseconds) { now_ += milliseconds; }

    std::function<void(int milliseconds)> onSleep;
    int sleeps = 0;

private:
    qint64 now_;
};

// Time stands still while a wait sleeps for real in the event loop, so the wait can end
// only because what it waits for arrived. Should it not, the clock jumps far ahead after
// `giveUpMilliseconds` of real time and `gaveUp()` says so; no sleep lasts past that moment,
// so a wait that nothing wakes sees it at once.
class FrozenClock : public platform::WaitClock {
public:
    explicit FrozenClock(int giveUpMilliseconds = 10000)
        : giveUp_(giveUpMilliseconds)
    {
        real_.start();
    }

    qint64 now() override { return gaveUp() ? 1000 * 1000 : 0; }
    qint64 sleepBegins(qint64 milliseconds) override
    {
        if (onSleep)
            onSleep(static_cast<int>(milliseconds));
        const qint64 untilGivingUp = std::max<qint64>(1, giveUp_ + 1 - real_.elapsed());
        return milliseconds < 0 ? untilGivingUp : std::min(milliseconds, untilGivingUp);
    }

    bool gaveUp() const { return real_.elapsed() > giveUp_; }

    std::function<void(int milliseconds)> onSleep;

private:
    QElapsedTimer real_;
    int giveUp_;
};

// Time moves only when the test moves it: a handler that calls advance(30000) has, for every
// deadline on this clock, run for half a minute, and without it no deadline ever passes.
// Waits on it sleep for real until what they wait for arrives (or a handler moves the time).
class ManualClock : public platform::WaitClock {
public:
    qint64 now() override { return now_; }
    void advance(qint64 milliseconds) { now_ += milliseconds; }

private:
    qint64 now_ = 1000;
};

// Time moves only while the loop has nothing to do. A sleep lasts at most `quietMs` of real
// time; when nothing ended it sooner, the clock then moves by the whole sleep that was asked
// for, and an event that ends it early (a connect made over loopback, a posted call) leaves
// the clock where it was. So a wait for a deadline passes it after a few quiet slices, while
// whatever the machine answers at once is seen before the clock has moved. A loaded machine
// makes quiet slices longer, never shorter: it can only make the clock move later in real
// time. `mayMove` holds the clock still for as long as it says no (while a test waits for
// something that must come before a deadline).
class IdleClock : public platform::WaitClock {
public:
    explicit IdleClock(qint64 quietMs = 10)
        : quiet_(quietMs)
    {
    }

    qint64 now() override { return now_; }
    qint64 sleepBegins(qint64 milliseconds) override
    {
        if (onSleep)
            onSleep(static_cast<int>(milliseconds));
        slept_.start();
        return milliseconds < 0 ? quiet_ : std::min(milliseconds, quiet_);
    }
    void sleepEnded(qint64 milliseconds) override
    {
        // Timers may fire a little early; a sleep woken by an event ends within microseconds.
        const bool quiet = slept_.elapsed() >= quiet_ - quiet_ / 4;
        if (quiet && milliseconds > 0 && (!mayMove || mayMove())) {
            now_ += milliseconds;
            ++steps;
        }
    }

    std::function<void(int milliseconds)> onSleep;
    std::function<bool()> mayMove;
    int steps = 0;

private:
    qint64 quiet_;
    qint64 now_ = 1000;
    QElapsedTimer slept_;
};

// Hands every call to the clock it is set to (the system's unless set), so an object built
// with it once can be run on another clock for a while. Switch only while no wait on it
// runs: a deadline made on one clock means nothing on another.
class ClockSwitch : public platform::WaitClock {
public:
    void use(platform::WaitClock* clock) { clock_ = clock ? clock : &system(); }

    qint64 now() override { return clock_->now(); }
    qint64 sleepBegins(qint64 milliseconds) override { return clock_->sleepBegins(milliseconds); }
    void sleepEnded(qint64 milliseconds) override { clock_->sleepEnded(milliseconds); }

private:
    platform::WaitClock* clock_ = &system();
};

} // namespace support
