#include "platform/ChildProcess.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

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

} // namespace
