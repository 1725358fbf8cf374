#pragma once

#include <QString>
#include <QStringList>

namespace platform {

struct ChildOutcome {
    bool started = false;   // false: the program could not be started at all
    bool timedOut = false;  // stopped after the time limit
    bool crashed = false;
    int exitCode = -1;

    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

// Runs a program (no shell) in the current folder with standard input on /dev/null and its
// output discarded, and waits for it while the event loop keeps running, so the window
// repaints and takes input meanwhile. A child still running after timeoutMilliseconds
// (0: no limit) is killed. The child dies with this program, however this program ends.
ChildOutcome runChildWithEvents(const QString& program, const QStringList& arguments,
                                qint64 timeoutMilliseconds);

}  // namespace platform
