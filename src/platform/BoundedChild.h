// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventWait.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

namespace platform {

// What a bounded child may use before it is stopped.
struct ChildBounds {
    qint64 wallMilliseconds = 0; // on the run's clock, from the start
    int processorSeconds = 0; // its own processor time (the kernel stops it)
    qint64 addressSpaceBytes = 0; // its whole address space; 0: unbounded
    qint64 largestOutput = 0; // bytes on its standard output
};

struct BoundedOutcome {
    bool started = false;
    bool timedOut = false; // ran past the wall-clock bound and was killed
    bool outputTooLarge = false; // wrote past its output bound and was killed
    bool crashed = false; // ended by a signal: a crash, or the kernel's processor or memory bound
    int exitCode = -1;

    bool succeeded() const
    {
        return started && !timedOut && !outputTooLarge && !crashed && exitCode == 0;
    }
};

// A child process run beside the event loop, never waited for: it gets `input` on its
// standard input, its standard output is kept (up to the bound), its standard error is
// dropped, and `ended` is emitted, from a call queued to this object, once it has ended or
// has been stopped. The kernel holds it to its processor and memory bounds; the wall-clock
// bound is looked at by a timer of this object, at least every kTurnMilliseconds, so a test
// clock that jumps is seen within a turn. The child dies with this object, and with the
// program however the program ends.
class BoundedChild : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTurnMilliseconds = 250;

    BoundedChild(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment, const ChildBounds& bounds,
        WaitClock& clock = WaitClock::system(), QObject* parent = nullptr);
    // Kills a child still running; nothing is emitted then.
    ~BoundedChild() override;

    void start(const QByteArray& input);

    // From start() until `ended` is emitted.
    bool running() const { return running_; }
    const BoundedOutcome& outcome() const { return outcome_; }
    const QByteArray& output() const { return output_; }

signals:
    void ended();

private:
    void readOutput();
    void lookAtTheClock();
    void stop();
    void finish();

    QProcess process_;
    const ChildBounds bounds_;
    Deadline deadline_;
    QTimer turn_;
    BoundedOutcome outcome_;
    QByteArray output_;
    bool running_ = false;
    bool finishing_ = false;
};

} // namespace platform
