// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BoundedChild.h"

#include "support/WaitClocks.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

namespace {

using platform::BoundedChild;
using platform::ChildBounds;

// Runs shell commands, and one program that does not exist, through BoundedChild and checks how
// they end, what output is kept and which limit stopped them. Tests take roomyBounds() and lower
// just the bound they are about, so that the other limits stay out of the way. ChildRun builds the
// child and counts its ended signals; a test calls start(), turns the event loop in waitForEnd(),
// and then reads outcome() and output().
ChildBounds roomyBounds()
{
    ChildBounds bounds;
    bounds.wallMilliseconds = 60000;
    bounds.processorSeconds = 30;
    bounds.addressSpaceBytes = qint64(512) << 20;
    bounds.largestOutput = 1 << 20;
    return bounds;
}

struct ChildRun {
    ChildRun(const QStringList& shellCommand, const ChildBounds& bounds,
        platform::WaitClock& clock = platform::WaitClock::system())
        : child("/bin/sh", QStringList { "-c" } + shellCommand,
            QProcessEnvironment::systemEnvironment(), bounds, clock)
    {
        // The lambda holds this, so a ChildRun has to stay where it was built.
        QObject::connect(&child, &BoundedChild::ended, [this] { ++ends; });
    }
    // False means limitMs passed without an end, which the clock test uses to show that a child
    // still runs.
    bool waitForEnd(int limitMs = 30000)
    {
        return support::waitUntil([this] { return ends > 0; }, limitMs);
    }

    BoundedChild child;
    int ends = 0;
};

TEST(BoundedChild, HandsTheInputOverAndKeepsTheOutput)
{
    ChildRun run({ "cat; echo done" }, roomyBounds());
    EXPECT_FALSE(run.child.running());
    // cat writes back while it reads, so its output must be drained while input is still going in,
    // or both sides would block on full pipes.
    QByteArray input(300 * 1024, 'x'); // more than a pipe holds
    input.append('\n');
    run.child.start(input);
    EXPECT_TRUE(run.child.running());
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.ends, 1);
    EXPECT_FALSE(run.child.running());
    EXPECT_TRUE(run.child.outcome().succeeded());
    EXPECT_EQ(run.child.output(), input + "done\n");
}

TEST(BoundedChild, AChildThatLeavesItsInputUnreadHurtsNobody)
{
    // Its end closes the pipe while input is still being written into it.
    ChildRun run({ "exit 4" }, roomyBounds());
    run.child.start(QByteArray(8 * 1024 * 1024, 'x'));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.child.outcome().started);
    EXPECT_EQ(run.child.outcome().exitCode, 4);
    EXPECT_FALSE(run.child.outcome().crashed);
}

TEST(BoundedChild, TheKernelHoldsItToItsBounds)
{
    // The shell reports the limits it was started with: processor seconds, address space in
    // KiB, core file size.
    ChildBounds bounds = roomyBounds();
    bounds.processorSeconds = 7;
    ChildRun run({ "ulimit -t; ulimit -v; ulimit -c" }, bounds);
    run.child.start(QByteArray());
    ASSERT_TRUE(run.waitForEnd());
    // 512 << 20 bytes are 536870912, and divided by 1024 that is 524288 KiB. The bounds set here
    // name no core size, yet 0 is expected.
    EXPECT_EQ(run.child.output(), "7\n524288\n0\n");
}

TEST(BoundedChild, EndsThatAreNotSuccesses)
{
    struct Case {
        const char* name;
        QString command;
        ChildBounds bounds;
        bool timedOut;
        bool outputTooLarge;
        bool crashed;
        // Compared only when the child did not crash; -1 just fills the other rows.
        int exitCode;
    };
    ChildBounds oneSecond = roomyBounds();
    // The loop burns processor time, so this ends it long before the 60 s of wall time; timedOut
    // therefore stays false.
    oneSecond.processorSeconds = 1;
    ChildBounds smallOutput = roomyBounds();
    smallOutput.largestOutput = 1000;
    const Case cases[] = {
        { "a failure of its own", "exit 3", roomyBounds(), false, false, false, 3 },
        { "a crash", "kill -SEGV $$", roomyBounds(), false, false, true, -1 },
        { "past its processor time", "while :; do :; done", oneSecond, false, false, true, -1 },
        { "past its output", "yes", smallOutput, false, true, true, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRun run({ c.command }, c.bounds);
        run.child.start(QByteArray());
        ASSERT_TRUE(run.waitForEnd());
        const platform::BoundedOutcome& outcome = run.child.outcome();
        EXPECT_TRUE(outcome.started);
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_EQ(outcome.timedOut, c.timedOut);
        EXPECT_EQ(outcome.outputTooLarge, c.outputTooLarge);
        EXPECT_EQ(outcome.crashed, c.crashed);
        if (!c.crashed) {
            EXPECT_EQ(outcome.exitCode, c.exitCode);
        }
        // Output past the limit is dropped whole, not cut to the first 1000 bytes.
        if (c.outputTooLarge) {
            EXPECT_TRUE(run.child.output().isEmpty());
        }
    }
}

TEST(BoundedChild, StoppedAtItsTimeOnTheClockItCountsOn)
{
    support::ManualClock clock;
    ChildBounds bounds = roomyBounds();
    bounds.wallMilliseconds = 5000;
    ChildRun run({ "exec sleep 1000" }, bounds, clock);
    run.child.start(QByteArray());
    // Real time passes, the clock's does not: the child runs on.
    EXPECT_FALSE(run.waitForEnd(600));
    // One millisecond short of the 5000 allowed; the next advance reaches the limit exactly, and
    // that is enough to stop the child.
    clock.advance(4999);
    EXPECT_FALSE(run.waitForEnd(600));
    clock.advance(1);
    // Seen within a turn of the clock's look.
    ASSERT_TRUE(run.waitForEnd(BoundedChild::kTurnMilliseconds + 5000));
    EXPECT_TRUE(run.child.outcome().timedOut);
    EXPECT_FALSE(run.child.outcome().succeeded());
}

TEST(BoundedChild, AProgramThatCannotStartEndsAtOnce)
{
    BoundedChild child(
        "/nonexistent/renderer", {}, QProcessEnvironment::systemEnvironment(), roomyBounds());
    int ends = 0;
    // Connected before start(), so an end reported during that call would count too.
    QObject::connect(&child, &BoundedChild::ended, [&] { ++ends; });
    child.start("input");
    ASSERT_TRUE(support::waitUntil([&] { return ends > 0; }));
    EXPECT_FALSE(child.outcome().started);
    EXPECT_FALSE(child.outcome().succeeded());
}

TEST(BoundedChild, DroppingItEndsTheChildAndReportsNothing)
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath("pid");
    pid_t child = 0;
    int ends = 0;
    {
        // exec keeps the process id, so the number written by the shell is also that of the sleep.
        ChildRun run({ "echo $$ > " + pidFile + "; exec sleep 1000" }, roomyBounds());
        QObject::connect(&run.child, &BoundedChild::ended, [&] { ++ends; });
        run.child.start(QByteArray());
        // The redirection creates the file before echo fills it, so its size is awaited, not its
        // existence.
        ASSERT_TRUE(support::waitUntil([&] { return QFile(pidFile).size() > 0; }));
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        child = pid_t(file.readAll().trimmed().toInt());
        // toInt() gives 0 for text that is no number, and kill() with 0 would address the test's
        // own process group.
        ASSERT_GT(child, 0);
        EXPECT_EQ(::kill(child, 0), 0);
    }
    // No events are handled since the scope closed, so the destructor itself must have ended and
    // reaped the child: an unreaped one would still be found.
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH) << "the child outlived its owner";
    // Gives a late or queued signal the chance to show up in the count.
    support::handleEventsFor(50);
    EXPECT_EQ(ends, 0);
}

} // namespace
