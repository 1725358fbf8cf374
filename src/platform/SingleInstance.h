// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// A per-user lock: in the runtime folder when that is usable (an absolute path, the user's
// own), else in the user's data folder when that is the user's own; never in the temporary
// folder every user shares, nor in a folder somebody else may write in, where another user
// could hold the name first. The first copy of the program holds it for its whole life; a
// second copy fails to take it and ends silently.
//
// The lock is the system's lock on the open file (flock), which ends with the process that
// holds it: a lock file left by a copy that crashed, an empty one, or one that names a
// process of another machine keeps nothing from starting. The file is the program's own
// (opened without following a link, a plain file); it holds the process number for people
// who look, and goes when the copy ends.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True only when another copy that is still alive holds the lock. Any other trouble with
    // the lock (a folder that may not be written, a link at its name, no folder of the user's
    // own) is no reason to refuse the user the program: it starts without the lock, and says
    // so on standard error.
    bool PrevInstance() const { return anotherCopyRuns_; }

    // Whether this copy holds the lock.
    bool held() const { return fd_ >= 0; }

    // The lock file's path; empty when there is no folder for it.
    QString path() const { return path_; }

    // The folder the lock of this user lives in; empty when there is none of the user's own.
    static QString lockFolder();

private:
    // One try: true when the outcome is final (held, another copy runs, or an error in
    // error_), false when the file went away under the lock and the try is to be made again.
    bool tryLock();

    QString path_;
    int fd_ = -1;
    bool anotherCopyRuns_ = false;
    int error_ = 0;
};

} // namespace platform
