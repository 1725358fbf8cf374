// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace platform {

// The one way the program waits. Every handler of the program runs on the main thread, and a
// wait there hands control to the event loop, so other handlers run inside it (docs/waits.md
// lists what may run in each wait). Apart from the main loop and the loop of a modal message
// box, nothing else in the program runs the event loop. Three pieces of work that would block
// run on threads of their own instead: the search's name lookup (lookup/NameResolver.h), the
// copy of a finished video into another file system (queue/MoveIntoPlace.h), and the close
// that frees a removed download's room (platform/OwnFiles.h). They touch no control and run
// no loop; the first two leave their end in shared state and post a call to the main thread
// that calls the wait's wake-up there, and nothing waits for the third. libcurl looks names
// up on threads of its own.

// The clock a wait counts its time on. The program counts on the system's monotonic clock.
// A test hands a wait a clock of its own, to see what a handler that runs for half a minute
// does to a deadline without waiting half a minute.
class WaitClock {
public:
    virtual ~WaitClock() = default;

    // Milliseconds since a fixed point; never goes back. The system clock counts as
    // QDeadlineTimer does.
    virtual qint64 now() = 0;
    // A wait on this clock is about to sleep until an event arrives, for at most
    // `milliseconds` (-1: no bound). Gives how long it may really sleep, with the same
    // meaning, 0 meaning one pass over what is pending. The system clock lets it sleep.
    virtual qint64 sleepBegins(qint64 milliseconds) { return milliseconds; }
    // That sleep is over (an event may have ended it early).
    virtual void sleepEnded(qint64 milliseconds) { (void)milliseconds; }

    // The system's monotonic clock.
    static WaitClock& system();
};

// A moment on a clock, fixed when it is made. A wait that ends at a deadline ends there
// however long the handlers that ran inside it took: they may only delay the moment the
// wait sees it has passed.
class Deadline {
public:
    // Never comes (on the system clock).
    Deadline();
    // `milliseconds` from now on `clock`; a negative count never comes.
    static Deadline in(qint64 milliseconds, WaitClock& clock = WaitClock::system());
    static Deadline never(WaitClock& clock = WaitClock::system());
    // The moment of a deadline timer, on the system clock.
    static Deadline at(const QDeadlineTimer& moment);

    bool passed() const;
    // Milliseconds left: 0 once it has passed, -1 for a deadline that never comes.
    qint64 remaining() const;
    bool isNever() const { return moment_.isForever(); }
    WaitClock& clock() const { return *clock_; }

private:
    Deadline(WaitClock& clock, QDeadlineTimer moment);

    WaitClock* clock_;
    QDeadlineTimer moment_; // in the clock's milliseconds
};

// Which events a wait lets run. Either way every kind of event runs: input (clicks, keys,
// the close box), painting, timers, socket notifiers and calls posted from other threads,
// so any handler of the window may run inside a wait. Deletions put off (deleteLater) by a
// handler further out wait, by Qt's rule, until control is back out there.
enum class LetRun {
    // The events there are and those that arrive until the wait ends; it sleeps while none
    // is there. For waits on something that arrives as an event: a reply, a child's end, a
    // posted call, a deadline.
    ArrivingEvents,
    // Only what is pending: pass after pass, never sleeping, until a pass finds nothing
    // (or the passes are used up). For a pause that lets the window catch up (paint, take
    // the clicks and ticks that came meanwhile) before the caller goes on.
    PendingEvents,
};

enum class WaitEnd {
    Woken, // the wake-up condition holds
    TimedOut, // the deadline passed, or the passes were used up, first
    Settled, // PendingEvents: a pass found nothing pending
};

struct WaitOutcome {
    WaitEnd end = WaitEnd::Woken;
    long passes = 0; // passes of the event loop made

    bool woken() const { return end == WaitEnd::Woken; }
    bool timedOut() const { return end == WaitEnd::TimedOut; }
};

// What ends a wait before its deadline: the work the wait is for keeps a copy and calls it
// when the wait should end (its answer is there, it has ended, it was cancelled). Copies
// share one state, so whoever holds one can wake the wait. A wake-up called before its wait
// starts ends that wait at once; rearm() makes it ready for the next wait of the same owner.
// Called on the waiting thread only, as a handler of an event (work on another thread posts
// a call that calls it): the wait then ends as the pass that ran the handler returns.
class WakeUp {
public:
    WakeUp()
        : called_(std::make_shared<bool>(false))
    {
    }

    void operator()() const { *called_ = true; }
    bool called() const { return *called_; }
    void rearm() const { *called_ = false; }

private:
    std::shared_ptr<bool> called_;
};

// One wait: what it lets run, its deadline, its wake-up and a bound in passes.
//
// Woken by what it waits for: the wake-up is looked at when the wait starts and after every
// pass, and a pass ends with the handler that called it, so the wait never looks again on a
// turn of its own. The deadline is looked at before and after every pass: once control comes
// back after it has passed (a handler inside the wait may have run past it), the wait ends at
// once as timed out, even if it was woken meanwhile; the caller tells from its own state what
// happened in time. A wait whose deadline has passed when it starts makes no pass at all.
//
// A sleeping wait sleeps until an event arrives, at most until its deadline; a wait without
// a deadline is ended by its wake-up alone, so whoever waits so must be sure that the work
// calls it (through a bound of the work's own).
class EventWait {
public:
    static constexpr long kNoPassLimit = -1;

    // Sleeps until events arrive and handles them all, until `wakeUp` is called or
    // `deadline` passes. Without a wake-up only the deadline ends it.
    explicit EventWait(const Deadline& deadline, WakeUp wakeUp = {});
    // Handles the events pending, pass after pass, until a pass finds nothing or
    // `mostPasses` passes are made.
    static EventWait pendingEvents(long mostPasses);

    WaitOutcome run() const;

private:
    EventWait(LetRun letRun, const Deadline& deadline, WakeUp wakeUp, long mostPasses);

    LetRun letRun_;
    Deadline deadline_;
    WakeUp wakeUp_;
    long mostPasses_;
};

// One pass over the events pending now, without sleeping: paints, clicks and ticks already
// waiting are handled. True when it found any.
bool handlePendingEvents();

} // namespace platform
