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

} // namespace

ChildOutcome runChildWithEvents(
    const QString& program, const QStringList& arguments, qint64 timeoutMilliseconds)
{
    return runChildWithEvents(program, arguments, timeoutMilliseconds, ChildLineReaders());
}

ChildOutcome runChildWithEvents(const QString& program, const QStringList& arguments,
    qint64 timeoutMilliseconds, const ChildLineReaders& readers)
{
    ChildOutcome outcome;
    QProcess process;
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
    // The program may end abruptly (closing the window ends it at once); the child must not
    // outlive it.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const bool reads = readers.onOutputLine || readers.onErrorLine;
    process.start(program, arguments, reads ? QIODevice::ReadOnly : QIODevice::NotOpen);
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
    drain(true);
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    return outcome;
}

} // namespace platform
