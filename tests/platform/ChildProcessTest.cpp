// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"

#include "support/WaitClocks.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

TEST(ChildProcess, ReportsStartExitAndTimeOut)
{
    const platform::ChildOutcome missing
        = platform::runChildWithEvents("/nonexistent/encoder", {}, 0);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.succeeded());

    const platform::ChildOutcome ok
        = platform::runChildWithEvents("/bin/sh", { "-c", "exit 0" }, 0);
    EXPECT_TRUE(ok.succeeded());

    const platform::ChildOutcome failed
        = platform::runChildWithEvents("/bin/sh", { "-c", "exit 3" }, 0);
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.succeeded());

    QElapsedTimer clock;
    clock.start();
    const platform::ChildOutcome hung = platform::runChildWithEvents("/bin/sleep", { "30" }, 300);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_FALSE(hung.succeeded());
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(ChildProcess, EventsAreHandledWhileTheChildRuns)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    const platform::ChildOutcome outcome
        = platform::runChildWithEvents("/bin/sh", { "-c", "sleep 0.5" }, 0);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_GE(ticks, 5);
}

TEST(ChildProcess, StandardInputIsClosed)
{
    // A child that reads its input ends at once instead of waiting for an answer.
    const platform::ChildOutcome outcome
        = platform::runChildWithEvents("/bin/sh", { "-c", "read line; exit 7" }, 5000);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.exitCode, 7);
    EXPECT_FALSE(outcome.succeeded());
}

TEST(ChildProcess, ExitCodesAndSignalsAsTheChildLeft)
{
    struct Case {
        const char* script;
        bool crashed;
        int exitCode; // checked only for a child that exited by itself
        bool succeeded;
    };
    const Case cases[] = {
        { "exit 0", false, 0, true },
        { "exit 1", false, 1, false },
        { "exit 3", false, 3, false },
        { "exit 255", false, 255, false },
        { "kill -9 $$", true, 0, false }, // killed: never a success, whatever code is left
        { "kill -15 $$", true, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const platform::ChildOutcome outcome
            = platform::runChildWithEvents("/bin/sh", { "-c", c.script }, 5000);
        EXPECT_TRUE(outcome.started);
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(outcome.crashed, c.crashed);
        if (!c.crashed) {
            EXPECT_EQ(outcome.exitCode, c.exitCode);
        }
        EXPECT_EQ(outcome.succeeded(), c.succeeded);
    }
}

// The limit is a deadline fixed when the child starts. A handler that runs inside the wait
// (here one that "runs" 30 s by moving the clock) may hold control past it: the run then
// ends as soon as control comes back, and only a child that ended before the limit counts
// as ended.
TEST(ChildProcess, AHandlerThatRunsPastTheLimitDoesNotExtendIt)
{
    struct Case {
        const char* name;
        bool endsBeforeTheHandlerRuns30s; // the child is made to end inside the handler
        bool endsAfterIt;
        bool timedOut;
    };
    const Case cases[] = {
        { "the child still runs when control comes back: stopped at once", false, false, true },
        { "the child ended in time inside the handler: not too long", true, false, false },
        { "the child ended inside the handler after the limit: too long", false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::ManualClock clock;
        pid_t child = 0;
        QObject context;
        bool handled = false;
        const auto gone = [&] { return child > 0 && ::kill(child, 0) != 0 && errno == ESRCH; };
        const auto end = [&] {
            ::kill(child, SIGTERM);
            // The child is reaped in the loop, where its end is reported.
            ASSERT_TRUE(support::waitUntil(gone, 10000));
        };
        platform::ChildLineReaders readers;
        readers.onOutputLine = [&](const QByteArray& line) {
            child = static_cast<pid_t>(line.toLongLong());
            QMetaObject::invokeMethod(
                &context,
                [&] {
                    if (c.endsBeforeTheHandlerRuns30s)
                        end();
                    clock.advance(30000);
                    if (c.endsAfterIt)
                        end();
                    handled = true;
                },
                Qt::QueuedConnection);
        };
        QElapsedTimer real;
        real.start();
        const platform::ChildOutcome outcome = platform::runChildWithEvents(
            "/bin/sh", { "-c", "echo $$; exec sleep 60" }, 10000, readers, clock);
        EXPECT_TRUE(handled);
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.timedOut, c.timedOut);
        EXPECT_TRUE(gone()) << "the child outlived the run";
        EXPECT_LT(real.elapsed(), 30000) << "the run waited for the child's own end";
    }
}

} // namespace
