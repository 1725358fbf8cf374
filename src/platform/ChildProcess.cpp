#include "platform/ChildProcess.h"

#include "platform/MessagePump.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace platform {

namespace {

// How often a wait for the child wakes up at the latest when no event arrives.
constexpr int kWakeUpMilliseconds = 100;

}  // namespace

ChildOutcome runChildWithEvents(const QString& program, const QStringList& arguments,
                                qint64 timeoutMilliseconds)
{
    ChildOutcome outcome;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The program may end abruptly (closing the window ends it at once); the child must not
    // outlive it.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments, QIODevice::NotOpen);
    if (!process.waitForStarted(-1))
        return outcome;
    outcome.started = true;

    QElapsedTimer clock;
    clock.start();
    // QProcess reports the end through a signal on this thread: the loop sleeps until an
    // event (the child's end among them) arrives.
    while (process.state() != QProcess::NotRunning) {
        if (timeoutMilliseconds > 0 && clock.elapsed() >= timeoutMilliseconds) {
            process.kill();
            process.waitForFinished(-1);
            outcome.timedOut = true;
            return outcome;
        }
        waitForMessages(kWakeUpMilliseconds);
    }
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    return outcome;
}

}  // namespace platform
