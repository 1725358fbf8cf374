// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EventWait.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>

namespace platform {

namespace {

class SystemClock : public WaitClock {
public:
    qint64 now() override { return QDeadlineTimer::current().deadline(); }
};

// One pass of this thread's event loop: only what is pending (sleep 0), or sleeping until
// an event arrives, for at most `sleep` milliseconds (-1: no bound). True when the pass
// handled something.
bool passOnce(QAbstractEventDispatcher& dispatcher, qint64 sleep)
{
    if (sleep == 0)
        return dispatcher.processEvents(QEventLoop::AllEvents);
    // The timer only ends the sleep; the dispatcher returns after the first batch of events.
    std::optional<QTimer> wakeUp;
    if (sleep > 0) {
        wakeUp.emplace();
        wakeUp->setSingleShot(true);
        wakeUp->start(static_cast<int>(std::min<qint64>(sleep, INT_MAX)));
    }
    return dispatcher.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

WaitClock& WaitClock::system()
{
    static SystemClock clock;
    return clock;
}

Deadline::Deadline()
    : Deadline(WaitClock::system(), QDeadlineTimer(QDeadlineTimer::Forever))
{
}

Deadline::Deadline(WaitClock& clock, QDeadlineTimer moment)
    : clock_(&clock)
    , moment_(moment)
{
}

Deadline Deadline::in(qint64 milliseconds, WaitClock& clock)
{
    if (milliseconds < 0)
        return never(clock);
    QDeadlineTimer moment;
    moment.setDeadline(clock.now() + milliseconds);
    return Deadline(clock, moment);
}

Deadline Deadline::never(WaitClock& clock)
{
    return Deadline(clock, QDeadlineTimer(QDeadlineTimer::Forever));
}

Deadline Deadline::at(const QDeadlineTimer& timer)
{
    if (timer.isForever())
        return never();
    // Rounded up to the next millisecond, so the wait never sees the moment passed before
    // the timer does.
    constexpr qint64 kNanosecondsPerMillisecond = 1000 * 1000;
    const qint64 nanoseconds = timer.deadlineNSecs();
    QDeadlineTimer moment;
    moment.setDeadline(nanoseconds / kNanosecondsPerMillisecond
        + (nanoseconds % kNanosecondsPerMillisecond > 0 ? 1 : 0));
    return Deadline(WaitClock::system(), moment);
}

bool Deadline::passed() const
{
    return !isNever() && clock_->now() >= moment_.deadline();
}

qint64 Deadline::remaining() const
{
    if (isNever())
        return -1;
    return std::max<qint64>(0, moment_.deadline() - clock_->now());
}

EventWait::EventWait(const Deadline& deadline, WakeUp wakeUp)
    : EventWait(LetRun::ArrivingEvents, deadline, std::move(wakeUp), kNoPassLimit)
{
}

EventWait::EventWait(LetRun letRun, const Deadline& deadline, WakeUp wakeUp, long mostPasses)
    : letRun_(letRun)
    , deadline_(deadline)
    , wakeUp_(std::move(wakeUp))
    , mostPasses_(mostPasses)
{
}

EventWait EventWait::pendingEvents(long mostPasses)
{
    return EventWait(LetRun::PendingEvents, Deadline::never(), WakeUp(), std::max(0L, mostPasses));
}

WaitOutcome EventWait::run() const
{
    WaitOutcome outcome;
    if (wakeUp_.called())
        return outcome;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (;;) {
        // Without an event loop on this thread nothing could wake the wait.
        if (!dispatcher || deadline_.passed()
            || (mostPasses_ != kNoPassLimit && outcome.passes >= mostPasses_)) {
            outcome.end = WaitEnd::TimedOut;
            return outcome;
        }
        bool found = false;
        if (letRun_ == LetRun::PendingEvents) {
            found = passOnce(*dispatcher, 0);
        } else {
            WaitClock& clock = deadline_.clock();
            const qint64 bound = deadline_.remaining();
            found = passOnce(*dispatcher, clock.sleepBegins(bound));
            clock.sleepEnded(bound);
        }
        ++outcome.passes;
        // Control is back: a deadline that passed meanwhile ends the wait, whatever else
        // happened inside it.
        if (deadline_.passed()) {
            outcome.end = WaitEnd::TimedOut;
            return outcome;
        }
        if (wakeUp_.called())
            return outcome;
        if (letRun_ == LetRun::PendingEvents && !found) {
            outcome.end = WaitEnd::Settled;
            return outcome;
        }
    }
}

bool handlePendingEvents()
{
    const WaitOutcome outcome = EventWait::pendingEvents(1).run();
    return outcome.passes == 1 && outcome.end != WaitEnd::Settled;
}

} // namespace platform
