// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventWait.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

struct ChildOutcome {
    bool started = false; // false: the program could not be started at all
    bool timedOut = false; // stopped after the time limit, or not started within its bound
    bool stopped = false; // stopped because the caller asked for it (stop)
    bool crashed = false;
    int exitCode = -1;

    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

// Runs a program (no shell) in the current folder with standard input on /dev/null and its
// output discarded, and waits for its end in the event loop, so the window repaints and
// takes input meanwhile (every other handler may run inside the wait). The limit,
// timeoutMilliseconds (0: none), is a deadline on `clock` fixed once the child has started:
// a child that has not ended by then is killed and the run counts as timed out, also when
// a handler that ran inside the wait held control past the deadline. The child dies with
// this program, however this program ends. The start itself is waited for in the event loop
// too, for at most 30 s (a child that has not started by then is stopped, timed out), and so
// is the end of a killed child, for at most 5 s; one that does not end even then is let go.
ChildOutcome runChildWithEvents(const QString& program, const QStringList& arguments,
    qint64 timeoutMilliseconds, WaitClock& clock = WaitClock::system());

// Where a child's output goes line by line, without the line end. A missing function
// discards that stream. Nothing is kept once a line is handed over, and a line longer than
// kMaxChildLineBytes reaches the function in pieces of that size, so a chatty child costs
// no memory however long it runs.
struct ChildLineReaders {
    std::function<void(const QByteArray& line)> onOutputLine; // standard output
    std::function<void(const QByteArray& line)> onErrorLine; // standard error
};
constexpr qint64 kMaxChildLineBytes = 64 * 1024;

// The same, handing the child's output lines to `readers` as they arrive, on this thread.
// The caller keeps a copy of `stop` and calls it (from a handler that runs in the wait) to
// stop the child: one still running is killed, and the run counts as stopped. The run calls
// it too as the child ends, so one wake-up serves one run.
ChildOutcome runChildWithEvents(const QString& program, const QStringList& arguments,
    qint64 timeoutMilliseconds, const ChildLineReaders& readers,
    WaitClock& clock = WaitClock::system(), const WakeUp& stop = WakeUp());

} // namespace platform
