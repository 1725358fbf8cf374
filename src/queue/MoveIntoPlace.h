// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventWait.h"
#include "platform/FilePlacement.h"

#include <QString>

#include <functional>
#include <memory>
#include <thread>

class QFile;

namespace queue {

// Puts the file at `source` at `target` (both native paths), or, when that name is taken, at
// the first free one of numberedTarget(target, 2), 3, ... A file, folder or link that bears
// a name is never replaced, and a failure leaves every existing file as it was:
// - on one file system, one rename that never replaces (platform::placeWithoutReplacing):
//   nothing is copied, and the file appears under its new name in a single step;
// - across file systems, a copy into a temporary file of its own in the target's folder
//   (see temporaryCopyPath), made on a thread of its own in pieces, and given the free name
//   in the same way once whole; the source stays.
// Nothing but that temporary file is ever deleted. A name the caller says is held (by a row
// that will put its own video there) counts as taken too.
//
// The copy never blocks the thread that runs the move: start() returns at once, isOver()
// says when the copy has ended, and finish() puts the copy in place. Between two pieces the
// copy looks whether it was stopped.
class MoveIntoPlace {
public:
    // Copies the next piece of `from` into `to`, at their current positions, on the copy's
    // thread: gives the bytes copied, 0 at the end of `from`, or -1 when reading or writing
    // failed. Tests pass a slowed one.
    using CopyPiece = std::function<qint64(QFile& from, QFile& to)>;
    // The piece the copy uses unless it is given another: at most 1 MiB.
    static qint64 copyOnePiece(QFile& from, QFile& to);
    // True when a name (a native path) is held by something the disk does not show yet.
    using NameHeld = std::function<bool(const QString& target)>;

    MoveIntoPlace(const QString& source, const QString& target, CopyPiece copyPiece = {},
        NameHeld heldElsewhere = {});
    // Stops a copy that still runs and removes its temporary file.
    ~MoveIntoPlace();
    MoveIntoPlace(const MoveIntoPlace&) = delete;
    MoveIntoPlace& operator=(const MoveIntoPlace&) = delete;

    // Renames, or opens both files and starts the copy. Once the copy's thread is over it
    // posts a call of overWakeUp() to the event loop, so a wait there wakes at once.
    void start();
    // True once the rename is done or failed, or the copy's thread has ended.
    bool isOver() const;
    // Called once a copy is over: its thread has ended, or it was abandoned.
    const platform::WakeUp& overWakeUp() const { return overWakeUp_; }
    // Ends the move and says whether the file is in place (see placedAt). After a complete
    // copy it gives the temporary file the first free name; a copy that is not over is stopped (its
    // thread is left to end on its own, so this never waits for a disk) and its temporary
    // file removed.
    bool finish();
    // For a program that ends at once: stops the copy and removes its temporary file now.
    // The move then fails.
    void abandon();

    QString temporaryPath() const { return temporary_; }
    // Where the file went, once finish() said it is in place; empty before and after a failure.
    QString placedAt() const { return placedAt_; }

private:
    struct Copy;
    enum class State { Ready, Renamed, Failed, Copying, Finished };

    void removeTemporary();
    // Gives `file` the first free name; the outcome of the last try.
    platform::Placement placeUnderFreeName(const QString& file);

    const QString source_;
    const QString target_;
    const QString temporary_;
    CopyPiece copyPiece_;
    NameHeld heldElsewhere_;
    QString placedAt_;
    State state_ = State::Ready;
    std::shared_ptr<Copy> copy_; // shared with the copy's thread
    std::thread thread_;
    platform::WakeUp overWakeUp_;
};

// The name a video gets when `target` is taken: "-" and the number before its format
// ("Kedim.mpeg" gives "Kedim-2.mpeg"), or at its end when its name has no format.
QString numberedTarget(const QString& target, int number);

// How many numbered names a move tries before it gives up.
constexpr int kNumberedNames = 9999;

// The temporary file of a copy into `target`: ".<target's name>.tarnic-part" in the target's
// folder (the name shortened when the whole would be too long for the file system).
QString temporaryCopyPath(const QString& target);
bool isTemporaryCopyName(const QString& fileName);

// Removes the temporary files that copies into `folder` left behind when the program was
// ended in the middle of one: plain files whose names have that form, nothing else (not a
// link or a folder of such a name). Only one copy of the program may run when it is called.
void removeLeftoverCopies(const QString& folder);

// How long a copy of so many bytes may take before it is given up: a minute, and a second
// more for every MiB (a copy that does not reach 1 MiB/s is taken for a stuck one).
qint64 copyTimeLimitMilliseconds(qint64 bytes);

// The move with its wait: on another file system the copy runs while the caller waits in
// the event loop (every other handler may run meanwhile) for at most `limitMilliseconds`
// (-1: copyTimeLimitMilliseconds of the source's size), a deadline on `clock`; after that
// the copy is stopped and the move fails. `running` points at the move while it is under
// way, so that a close can abandon it. `placedAt`, when not null, receives where the file went
// (empty after a failure); `heldElsewhere` names the names held by others.
bool moveIntoPlace(const QString& source, const QString& target,
    const MoveIntoPlace::CopyPiece& copyPiece = {}, MoveIntoPlace** running = nullptr,
    qint64 limitMilliseconds = -1, platform::WaitClock& clock = platform::WaitClock::system(),
    QString* placedAt = nullptr, const MoveIntoPlace::NameHeld& heldElsewhere = {});

} // namespace queue
