// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/MoveIntoPlace.h"

#include "platform/FileSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

namespace queue {

namespace {

constexpr qint64 kCopyBlockBytes = 1024 * 1024;
const QLatin1String kTemporarySuffix(".tarnic-part");
// The longest file name the usual Linux file systems take, in bytes.
constexpr int kLongestFileName = 255;

// Calls the move's wake-up on the program's thread, where the move waits.
void wakeOnTheProgramsThread(const platform::WakeUp& wakeUp)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [wakeUp] { wakeUp(); }, Qt::QueuedConnection);
}

} // namespace

struct MoveIntoPlace::Copy {
    QFile from;
    QFile to;
    CopyPiece copyPiece;
    std::atomic<bool> stop { false };
    std::atomic<bool> over { false };
    bool whole = false; // set by the copy's thread before `over`
    platform::WakeUp overWakeUp; // called on the program's thread once `over` is set

    // The copy's thread: pieces until the end of the source, a failure or a stop.
    static void run(const std::shared_ptr<Copy>& copy)
    {
        bool whole = false;
        while (!copy->stop.load()) {
            const qint64 copied = copy->copyPiece(copy->from, copy->to);
            if (copied <= 0) {
                whole = copied == 0;
                break;
            }
        }
        // Written to the disk here, off the program's thread: that may take a while.
        copy->whole
            = whole && !copy->stop.load() && copy->to.flush() && platform::syncToDisk(copy->to);
        copy->over.store(true);
        wakeOnTheProgramsThread(copy->overWakeUp);
    }
};

qint64 MoveIntoPlace::copyOnePiece(QFile& from, QFile& to)
{
    const QByteArray block = from.read(kCopyBlockBytes);
    if (block.isEmpty())
        return from.error() == QFileDevice::NoError ? 0 : -1;
    return to.write(block) == block.size() ? block.size() : -1;
}

MoveIntoPlace::MoveIntoPlace(
    const QString& source, const QString& target, CopyPiece copyPiece, NameHeld heldElsewhere)
    : source_(source)
    , target_(target)
    , temporary_(temporaryCopyPath(target))
    , copyPiece_(copyPiece ? std::move(copyPiece) : CopyPiece(&MoveIntoPlace::copyOnePiece))
    , heldElsewhere_(std::move(heldElsewhere))
{
}

platform::Placement MoveIntoPlace::placeUnderFreeName(const QString& file)
{
    // A target without a file name ("folder/") would make its numbered names siblings of
    // the folder.
    if (QFileInfo(target_).fileName().isEmpty())
        return platform::Placement::Failed;
    for (int number = 1; number <= kNumberedNames; ++number) {
        const QString candidate = number == 1 ? target_ : numberedTarget(target_, number);
        if (heldElsewhere_ && heldElsewhere_(candidate))
            continue;
        const platform::Placement placed = platform::placeWithoutReplacing(file, candidate);
        if (placed == platform::Placement::Placed)
            placedAt_ = candidate;
        if (placed != platform::Placement::NameTaken)
            return placed;
    }
    return platform::Placement::NameTaken;
}

MoveIntoPlace::~MoveIntoPlace()
{
    abandon();
    if (thread_.joinable())
        thread_.join();
}

void MoveIntoPlace::start()
{
    if (state_ != State::Ready)
        return;
    const platform::Placement placed = placeUnderFreeName(source_);
    if (placed == platform::Placement::Placed) {
        state_ = State::Renamed;
        return;
    }
    state_ = State::Failed;
    if (placed != platform::Placement::OtherFileSystem)
        return;

    auto copy = std::make_shared<Copy>();
    copy->copyPiece = copyPiece_;
    copy->from.setFileName(source_);
    copy->to.setFileName(temporary_);
    if (!copy->from.open(QIODevice::ReadOnly))
        return;
    // A plain file of that name is what a copy cut short by a crash left behind.
    const QFileInfo leftover(temporary_);
    if (leftover.isFile() && !leftover.isSymLink())
        QFile::remove(temporary_);
    // Never through a link or over anything else that bears the name.
    if (!copy->to.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    copy->overWakeUp = overWakeUp_;
    copy_ = std::move(copy);
    state_ = State::Copying;
    thread_ = std::thread(&Copy::run, copy_);
}

bool MoveIntoPlace::isOver() const
{
    return state_ != State::Copying || copy_->over.load();
}

bool MoveIntoPlace::finish()
{
    if (state_ != State::Copying)
        return state_ == State::Renamed;
    if (!copy_->over.load()) {
        abandon();
        return false;
    }
    thread_.join();
    copy_->from.close();
    copy_->to.close();
    const bool whole = copy_->whole && copy_->to.error() == QFileDevice::NoError;
    if (whole && placeUnderFreeName(temporary_) == platform::Placement::Placed) {
        state_ = State::Renamed;
        return true;
    }
    removeTemporary();
    state_ = State::Failed;
    return false;
}

void MoveIntoPlace::abandon()
{
    if (state_ != State::Copying)
        return;
    copy_->stop.store(true);
    overWakeUp_();
    // A thread stuck in a write to a slow disk must not hold the program: it ends on its
    // own, keeping what it works on alive until then.
    if (!copy_->over.load())
        thread_.detach();
    removeTemporary();
    state_ = State::Failed;
}

void MoveIntoPlace::removeTemporary()
{
    QFile::remove(temporary_);
}

QString numberedTarget(const QString& target, int number)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString suffix = QLatin1Char('-') + QString::number(number);
    const QString numbered = dot > 0 ? name.left(dot) + suffix + name.mid(dot) : name + suffix;
    return info.dir().filePath(numbered);
}

QString temporaryCopyPath(const QString& target)
{
    const QFileInfo info(target);
    QString name = info.fileName();
    const auto whole = [&name] { return QLatin1Char('.') + name + kTemporarySuffix; };
    while (!name.isEmpty() && QFile::encodeName(whole()).size() > kLongestFileName) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return info.dir().filePath(whole());
}

bool isTemporaryCopyName(const QString& fileName)
{
    return fileName.size() > 1 + kTemporarySuffix.size() && fileName.startsWith(QLatin1Char('.'))
        && fileName.endsWith(kTemporarySuffix);
}

void removeLeftoverCopies(const QString& folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        { QLatin1Char('*') + kTemporarySuffix }, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (isTemporaryCopyName(entry.fileName()) && entry.isFile() && !entry.isSymLink())
            QFile::remove(entry.absoluteFilePath());
    }
}

qint64 copyTimeLimitMilliseconds(qint64 bytes)
{
    constexpr qint64 kBase = 60 * 1000;
    constexpr qint64 kPerMiB = 1000;
    return kBase + (bytes / (1024 * 1024) + 1) * kPerMiB;
}

namespace {

// Waits in the event loop until the move is over or `limit` passes. The copy's end (or its
// abandoning) wakes the wait at once.
void waitForCopyEnd(const MoveIntoPlace& move, const platform::Deadline& limit)
{
    if (!move.isOver())
        platform::EventWait(limit, move.overWakeUp()).run();
}

} // namespace

bool moveIntoPlace(const QString& source, const QString& target,
    const MoveIntoPlace::CopyPiece& copyPiece, MoveIntoPlace** running, qint64 limitMilliseconds,
    platform::WaitClock& clock, QString* placedAt, const MoveIntoPlace::NameHeld& heldElsewhere)
{
    const qint64 limit = limitMilliseconds >= 0
        ? limitMilliseconds
        : copyTimeLimitMilliseconds(QFileInfo(source).size());
    MoveIntoPlace move(source, target, copyPiece, heldElsewhere);
    move.start();
    if (running)
        *running = &move;
    waitForCopyEnd(move, platform::Deadline::in(limit, clock));
    if (running)
        *running = nullptr;
    const bool placed = move.finish();
    if (placedAt)
        *placedAt = move.placedAt();
    return placed;
}

} // namespace queue
