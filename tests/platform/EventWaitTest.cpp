// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EventWait.h"

#include "support/PassCounter.h"
#include "support/WaitClocks.h"
#include "support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using platform::Deadline;
using platform::EventWait;
using platform::WaitEnd;

// A call for the event loop of this thread.
void post(QObject& context, std::function<void()> call)
{
    QMetaObject::invokeMethod(&context, std::move(call), Qt::QueuedConnection);
}

// Settles whatever an earlier test left pending.
void settle()
{
    while (platform::handlePendingEvents()) { }
}

TEST(EventWait, HowASleepingWaitEnds)
{
    struct Case {
        const char* name;
        qint64 deadline; // milliseconds on the test's clock; -1 never
        bool wokenAtStart; // the wake-up was called before the wait began
        // Posted before the wait: what a handler inside it does to the clock and the wait.
        qint64 handlerRuns; // milliseconds the handler's clock moves, as if it ran that long
        bool handlerWakes;
        WaitEnd end;
        long passes; // -1: not looked at
    };
    const Case cases[] = {
        { "woken before it starts: no pass", 10000, true, 0, false, WaitEnd::Woken, 0 },
        { "the deadline has passed at the start: no pass", 0, false, 0, true, WaitEnd::TimedOut,
            0 },
        { "a handler wakes it before the deadline", 10000, false, 0, true, WaitEnd::Woken, 1 },
        { "a handler wakes a wait without a deadline", -1, false, 0, true, WaitEnd::Woken, 1 },
        { "a handler runs past the deadline: timed out when control comes back", 10000, false,
            30000, false, WaitEnd::TimedOut, 1 },
        { "a handler runs past the deadline and wakes it: still timed out", 10000, false, 30000,
            true, WaitEnd::TimedOut, 1 },
        { "a handler runs long, but not past the deadline", 60000, false, 30000, true,
            WaitEnd::Woken, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        support::ManualClock clock;
        QObject context;
        const platform::WakeUp wakeUp;
        if (c.wokenAtStart)
            wakeUp();
        bool handlerRan = false;
        post(context, [&] {
            handlerRan = true;
            clock.advance(c.handlerRuns);
            if (c.handlerWakes)
                wakeUp();
        });
        const platform::WaitOutcome outcome
            = EventWait(Deadline::in(c.deadline, clock), wakeUp).run();
        EXPECT_EQ(outcome.end, c.end);
        if (c.passes >= 0) {
            EXPECT_EQ(outcome.passes, c.passes);
        }
        EXPECT_EQ(handlerRan, outcome.passes > 0);
    }
}

TEST(EventWait, AWakeUpPostedFromAnotherThreadEndsAWaitWithoutADeadline)
{
    settle();
    QObject context;
    const platform::WakeUp answered;
    std::thread answer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        post(context, [answered] { answered(); });
    });
    QElapsedTimer real;
    real.start();
    const platform::WaitOutcome outcome = EventWait(Deadline::never(), answered).run();
    answer.join();
    EXPECT_TRUE(outcome.woken());
    EXPECT_LT(real.elapsed(), 30000) << "slept on instead of waking on the call";
}

TEST(EventWait, NothingButItsWakeUpOrItsDeadlineEndsASleep)
{
    // Asked for once, the whole time to the deadline: a wait never looks again on a turn of
    // its own.
    settle();
    support::SteppingClock clock;
    const qint64 start = clock.now();
    const platform::WaitOutcome outcome = EventWait(Deadline::in(5000, clock)).run();
    EXPECT_TRUE(outcome.timedOut());
    EXPECT_EQ(outcome.passes, 1);
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_EQ(clock.now() - start, 5000);

    // Events that do not wake it are handled and it sleeps on; its own wake-up, once called,
    // ends this wait and, until rearmed, the next one at once.
    settle();
    support::ManualClock manual;
    QObject context;
    const platform::WakeUp wakeUp;
    int handled = 0;
    post(context, [&] {
        ++handled;
        post(context, [&] {
            ++handled;
            wakeUp();
        });
    });
    EXPECT_TRUE(EventWait(Deadline::in(60000, manual), wakeUp).run().woken());
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(EventWait(Deadline::in(60000, manual), wakeUp).run().passes, 0);
    wakeUp.rearm();
    QTimer::singleShot(20, &context, [&] { manual.advance(60000); });
    const platform::WaitOutcome rearmed = EventWait(Deadline::in(60000, manual), wakeUp).run();
    EXPECT_TRUE(rearmed.timedOut());
}

TEST(EventWait, APendingWaitHandlesWhatIsThereAndNeverSleeps)
{
    struct Case {
        const char* name;
        long mostPasses;
        int chain; // how often a posted call posts itself again; -1 for ever
        WaitEnd end;
        long passes;
    };
    const Case cases[] = {
        { "one call pending: the second pass finds nothing", 100, 0, WaitEnd::Settled, 2 },
        { "a chain of calls: passes until one finds nothing", 100, 3, WaitEnd::Settled, 5 },
        { "never more passes than allowed", 5, -1, WaitEnd::TimedOut, 5 },
        { "no passes allowed: none made", 0, -1, WaitEnd::TimedOut, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        QObject context;
        const support::PassCounter counter(c.chain);
        // Due long after any pass: a wait that slept would let it fire.
        bool fired = false;
        QTimer::singleShot(300, &context, [&] { fired = true; });
        const platform::WaitOutcome outcome = EventWait::pendingEvents(c.mostPasses).run();
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.passes, c.passes);
        EXPECT_EQ(counter.runs(), std::min<long>(c.passes, c.chain < 0 ? c.passes : c.chain + 1));
        EXPECT_FALSE(fired);
    }
}

TEST(EventWait, HandlePendingEventsSaysWhetherItFoundAny)
{
    settle();
    EXPECT_FALSE(platform::handlePendingEvents());
    QObject context;
    bool ran = false;
    post(context, [&] { ran = true; });
    EXPECT_TRUE(platform::handlePendingEvents());
    EXPECT_TRUE(ran);
}

TEST(Deadline, CountsOnItsClockFromTheMomentItIsMade)
{
    support::ManualClock clock;
    const Deadline soon = Deadline::in(1000, clock);
    EXPECT_FALSE(soon.passed());
    EXPECT_EQ(soon.remaining(), 1000);
    clock.advance(999);
    EXPECT_FALSE(soon.passed());
    EXPECT_EQ(soon.remaining(), 1);
    clock.advance(1);
    EXPECT_TRUE(soon.passed());
    EXPECT_EQ(soon.remaining(), 0);

    const Deadline never = Deadline::in(-1, clock);
    clock.advance(1000000);
    EXPECT_FALSE(never.passed());
    EXPECT_EQ(never.remaining(), -1);
    EXPECT_TRUE(Deadline::in(0, clock).passed());
}

TEST(Deadline, AWaitOnADeadlineTimerNeverEndsBeforeTheTimerHasExpired)
{
    for (int milliseconds : { 1, 7, 30 }) {
        const QDeadlineTimer timer(milliseconds, Qt::PreciseTimer);
        const platform::WaitOutcome outcome = EventWait(Deadline::at(timer)).run();
        EXPECT_TRUE(outcome.timedOut()) << milliseconds;
        EXPECT_TRUE(timer.hasExpired()) << milliseconds;
    }
    EXPECT_TRUE(Deadline::at(QDeadlineTimer(QDeadlineTimer::Forever)).isNever());
}

} // namespace
