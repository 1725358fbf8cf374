// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Splits a command line the way the Windows C runtime does: blanks and tabs separate
// arguments, double quotes group (and are removed), a backslash before a quote escapes it.
// No shell is involved, so nothing in the text can start a second command.
QStringList splitCommandLine(const QString& commandLine);

// Starts the program of the command line (first argument) without a shell, in the current
// folder, with standard input on /dev/null so it can never wait for an answer, and waits
// in the event loop until it ends (runChildWithEvents without a limit). Its output is
// discarded. Returns false at once when it cannot be started, true after it has ended
// (whatever its exit code).
bool RunAndWait(const QString& commandLine);

} // namespace platform
