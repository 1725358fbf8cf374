// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace platform {

// A per-user lock: in the runtime folder when that is usable (an absolute path, the user's
// own), else in the user's data folder; never in the temporary folder every user shares,
// where another user could hold the name first. The first copy of the program holds it for
// its whole life; a second copy fails to take it and ends silently.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True only when another copy that is still alive holds the lock. Any other trouble with
    // the lock (a folder that may not be written, an unknown error) is no reason to refuse
    // the user the program: it starts without the lock, and says so on standard error.
    bool PrevInstance() const { return anotherCopyRuns_; }

    // Whether this copy holds the lock.
    bool held() const { return held_; }

    // The lock file's path.
    QString path() const { return path_; }

    // The folder the lock of this user lives in.
    static QString lockFolder();

private:
    std::unique_ptr<QLockFile> lock_;
    QString path_;
    bool held_ = false;
    bool anotherCopyRuns_ = false;
};

} // namespace platform
