// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"

#include <QProcess>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace platform {

namespace {

using LineReader = std::function<void(const QByteArray&)>;

// Hands every complete line waiting on `channel` to `reader`; at the end, the rest too. A
// line that outgrows the limit goes out in pieces rather than piling up.
void handOverLines(
    QProcess& process, QProcess::ProcessChannel channel, const LineReader& reader, bool atEnd)
{
    process.setReadChannel(channel);
    while (process.canReadLine() || process.bytesAvailable() >= kMaxChildLineBytes
        || (atEnd && process.bytesAvailable() > 0)) {
        QByteArray line = process.readLine(kMaxChildLineBytes);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        reader(line);
    }
}

// How long the system may take to start a child (fork and exec; the program's file is read
// from a disk that may be busy), and to end one after SIGKILL. Neither should take more than
// a moment; the bounds only keep a machine in trouble from holding the window.
constexpr qint64 kStartBoundMs = 30000;
constexpr qint64 kEndAfterKillBoundMs = 5000;

// Waits in the event loop until the child's state is one that `reached` accepts, or `limit`
// passes, or whoever else holds `changed` calls it. QProcess reports each change of state
// (through a notifier on this thread), and the change the wait is for wakes it.
void waitForState(QProcess& process, bool (*reached)(QProcess::ProcessState), const Deadline& limit,
    const WakeUp& changed = WakeUp())
{
    if (reached(process.state()))
        return;
    QObject scope; // the connection ends with the wait
    QObject::connect(
        &process, &QProcess::stateChanged, &scope, [changed, reached](QProcess::ProcessState now) {
            if (reached(now))
                changed();
        });
    EventWait(limit, changed).run();
}

bool hasEnded(QProcess::ProcessState state)
{
    return state == QProcess::NotRunning;
}

// Running, or failed to start: either way no longer starting.
bool isPastItsStart(QProcess::ProcessState state)
{
    return state != QProcess::Starting;
}

// Waits in the event loop until the child has ended, `limit` passes or `stop` is called.
void waitForChildEnd(QProcess& process, const Deadline& limit, const WakeUp& stop = WakeUp())
{
    waitForState(process, hasEnded, limit, stop);
}

// Kills the child and waits a moment for its end. One that does not end even then (stuck in
// the kernel) is let go: it is deleted once it ends, whenever that is, and nothing of this
// run hears of it again.
void stopChild(std::unique_ptr<QProcess> process, WaitClock& clock)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->kill();
    waitForChildEnd(*process, Deadline::in(kEndAfterKillBoundMs, clock));
    if (process->state() == QProcess::NotRunning)
        return;
    QObject::disconnect(process.get(), nullptr, nullptr, nullptr);
    QProcess* unended = process.release();
    QObject::connect(unended, &QProcess::finished, unended, &QObject::deleteLater);
}

} // namespace

ChildOutcome runChildWithEvents(const QString& program, const QStringList& arguments,
    qint64 timeoutMilliseconds, WaitClock& clock)
{
    return runChildWithEvents(program, arguments, timeoutMilliseconds, ChildLineReaders(), clock);
}

ChildOutcome runChildWithEvents(const QString& program, const QStringList& arguments,
    qint64 timeoutMilliseconds, const ChildLineReaders& readers, WaitClock& clock,
    const WakeUp& stop)
{
    ChildOutcome outcome;
    auto owned = std::make_unique<QProcess>();
    QProcess& process = *owned;
    process.setStandardInputFile(QProcess::nullDevice());
    if (!readers.onOutputLine)
        process.setStandardOutputFile(QProcess::nullDevice());
    if (!readers.onErrorLine)
        process.setStandardErrorFile(QProcess::nullDevice());
    // Read as soon as output arrives, so QProcess's buffer holds at most one line.
    const auto drain = [&](bool atEnd) {
        if (readers.onOutputLine)
            handOverLines(process, QProcess::StandardOutput, readers.onOutputLine, atEnd);
        if (readers.onErrorLine)
            handOverLines(process, QProcess::StandardError, readers.onErrorLine, atEnd);
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] { drain(false); });
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { drain(false); });
    // The end is judged against the limit when it is handled, which may be inside a handler
    // that runs in the wait: a child that ended in time counts as ended in time, one that
    // ended only after the limit does not.
    Deadline limit = Deadline::never(clock);
    bool endedInTime = false;
    QObject::connect(&process, &QProcess::finished, [&] { endedInTime = !limit.passed(); });
    bool started = false;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::started, [&] { started = true; });
    QObject::connect(&process, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        failedToStart = failedToStart || error == QProcess::FailedToStart;
    });
    // The program may end abruptly (closing the window ends it at once); the child must not
    // outlive it.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const bool reads = readers.onOutputLine || readers.onErrorLine;
    process.start(program, arguments, reads ? QIODevice::ReadOnly : QIODevice::NotOpen);
    waitForState(process, isPastItsStart, Deadline::in(kStartBoundMs, clock));
    if (!started) {
        // Not started within its bound: given up like a child that ran too long.
        outcome.timedOut = !failedToStart && process.state() != QProcess::NotRunning;
        stopChild(std::move(owned), clock);
        return outcome;
    }
    outcome.started = true;

    if (timeoutMilliseconds > 0)
        limit = Deadline::in(timeoutMilliseconds, clock);
    // Called while the child still runs, `stop` is the caller's: the run calls it only as
    // the child ends.
    waitForChildEnd(process, limit, stop);
    if (process.state() != QProcess::NotRunning && stop.called() && !limit.passed()) {
        outcome.stopped = true;
        stopChild(std::move(owned), clock);
        return outcome;
    }
    if (process.state() != QProcess::NotRunning || !endedInTime) {
        outcome.timedOut = true;
        stopChild(std::move(owned), clock);
        return outcome;
    }
    drain(true);
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    return outcome;
}

} // namespace platform
