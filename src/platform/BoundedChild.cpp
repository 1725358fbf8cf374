// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BoundedChild.h"

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace platform {

namespace {

void limit(int resource, rlim_t value)
{
    const rlimit bound { value, value };
    ::setrlimit(resource, &bound);
}

} // namespace

BoundedChild::BoundedChild(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment, const ChildBounds& bounds, WaitClock& clock,
    QObject* parent)
    : QObject(parent)
    , bounds_(bounds)
    , deadline_(Deadline::never(clock))
{
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setProcessEnvironment(environment);
    process_.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec, so only calls that are safe there. The
    // processor bound is the kernel's: a soft limit sends SIGXCPU, the hard one a second
    // later SIGKILL. A crash leaves no core file behind in the working folder.
    process_.setChildProcessModifier([bounds] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (bounds.processorSeconds > 0) {
            const rlimit processor { rlim_t(bounds.processorSeconds),
                rlim_t(bounds.processorSeconds + 1) };
            ::setrlimit(RLIMIT_CPU, &processor);
        }
        if (bounds.addressSpaceBytes > 0)
            limit(RLIMIT_AS, rlim_t(bounds.addressSpaceBytes));
        limit(RLIMIT_CORE, 0);
    });
    connect(&process_, &QProcess::readyReadStandardOutput, this, &BoundedChild::readOutput);
    connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        readOutput();
        outcome_.crashed = status == QProcess::CrashExit;
        outcome_.exitCode = code;
        finish();
    });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            outcome_.started = false;
            finish();
        }
    });
    turn_.setSingleShot(true);
    connect(&turn_, &QTimer::timeout, this, &BoundedChild::lookAtTheClock);
}

BoundedChild::~BoundedChild()
{
    process_.disconnect(this);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1); // a killed child ends at once
    }
}

void BoundedChild::start(const QByteArray& input)
{
    running_ = true;
    process_.start(QIODevice::ReadWrite);
    outcome_.started = process_.state() != QProcess::NotRunning;
    if (!outcome_.started)
        return; // the error handler reports the end
    deadline_ = Deadline::in(bounds_.wallMilliseconds, deadline_.clock());
    // Written as the child reads it, from the event loop.
    process_.write(input);
    process_.closeWriteChannel();
    lookAtTheClock();
}

void BoundedChild::readOutput()
{
    const QByteArray arrived = process_.readAllStandardOutput();
    if (outcome_.outputTooLarge)
        return; // what comes after the bound is dropped
    output_ += arrived;
    if (output_.size() > bounds_.largestOutput && !outcome_.outputTooLarge) {
        outcome_.outputTooLarge = true;
        output_.clear();
        stop();
    }
}

void BoundedChild::lookAtTheClock()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    if (deadline_.passed()) {
        outcome_.timedOut = true;
        stop();
        return;
    }
    turn_.start(int(std::min(deadline_.remaining(), kTurnMilliseconds)));
}

void BoundedChild::stop()
{
    turn_.stop();
    process_.kill(); // its end comes through `finished`
}

// The child counts as running until its end is reported, so whoever waits for the end sees
// it only together with the report.
void BoundedChild::finish()
{
    if (finishing_)
        return;
    finishing_ = true;
    turn_.stop();
    QMetaObject::invokeMethod(
        this,
        [this] {
            running_ = false;
            emit ended();
        },
        Qt::QueuedConnection);
}

} // namespace platform
