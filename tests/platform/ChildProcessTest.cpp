#include "platform/ChildProcess.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ChildProcess, ReportsStartExitAndTimeOut)
{
    const platform::ChildOutcome missing =
        platform::runChildWithEvents("/nonexistent/encoder", {}, 0);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.succeeded());

    const platform::ChildOutcome ok = platform::runChildWithEvents("/bin/sh", {"-c", "exit 0"}, 0);
    EXPECT_TRUE(ok.succeeded());

    const platform::ChildOutcome failed =
        platform::runChildWithEvents("/bin/sh", {"-c", "exit 3"}, 0);
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.succeeded());

    QElapsedTimer clock;
    clock.start();
    const platform::ChildOutcome hung = platform::runChildWithEvents("/bin/sleep", {"30"}, 300);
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
    const platform::ChildOutcome outcome =
        platform::runChildWithEvents("/bin/sh", {"-c", "sleep 0.5"}, 0);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_GE(ticks, 5);
}

TEST(ChildProcess, StandardInputIsClosed)
{
    // A child that reads its input ends at once instead of waiting for an answer.
    const platform::ChildOutcome outcome =
        platform::runChildWithEvents("/bin/sh", {"-c", "read line; exit 7"}, 5000);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_NE(outcome.exitCode, 0);
}

}  // namespace
