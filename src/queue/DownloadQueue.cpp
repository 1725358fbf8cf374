// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/DownloadQueue.h"

#include "download/DownLoad.h"
#include "platform/ChildProcess.h"
#include "platform/EventWait.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "queue/ConversionProgress.h"
#include "queue/EncoderCommand.h"
#include "queue/ListRow.h"
#include "queue/MoveIntoPlace.h"
#include "queue/QueueHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace queue {

using namespace downloadlist;

namespace {

QString cellTrimmed(const DownloadList& list, int row, int column)
{
    return list.TextMatrix(row, column).trimmed();
}

FailureKind conversionFailure(const platform::ChildOutcome& outcome)
{
    if (outcome.timedOut)
        return FailureKind::ConversionTooLong;
    if (!outcome.started)
        return FailureKind::NoEncoder; // gone since the check before the download
    return FailureKind::ConversionFailed;
}

} // namespace

DownloadQueue::DownloadQueue(FlexGrid& grid, download::DownLoadControl& control, QueueHost& host,
    QString programFolder, QObject* parent, platform::WaitClock& clock,
    platform::DiskSpaceReading diskSpace)
    : QObject(parent)
    , list_(grid)
    , control_(control)
    , host_(host)
    , programFolder_(std::move(programFolder))
    , clock_(clock)
    , diskSpace_(std::move(diskSpace))
{
    // The two events of every chunk come as plain calls; the others as signals.
    control_.setProgressListener(this);
    connect(&control_, &download::DownLoadControl::DLComplete, this, &DownloadQueue::onComplete,
        Qt::DirectConnection);
    // Once the event loop runs the window has its language, so the warning is readable.
    QTimer::singleShot(0, this, [this] { checkEncoder(); });
}

bool DownloadQueue::checkEncoder()
{
    const bool found = !locateEncoder(programFolder_).isEmpty();
    host_.showEncoderMissing(!found);
    return found;
}

QString DownloadQueue::downloadFileOf(const QString& tmpfile) const
{
    return platform::nativePath(
        programFolder_ + QLatin1Char('\\') + tmpfile + QStringLiteral(".flv"));
}

qint64 DownloadQueue::encoderTimeLimitMilliseconds(qint64 inputBytes)
{
    // Generous: two minutes plus twenty seconds per MiB, far beyond what the encoder needs
    // for these frame sizes, yet an encoder that hangs does not hold the queue for ever.
    constexpr qint64 kBase = 120 * 1000;
    constexpr qint64 kPerMiB = 20 * 1000;
    return kBase + (inputBytes / (1024 * 1024) + 1) * kPerMiB;
}

void DownloadQueue::setEncoderTimeLimit(std::function<qint64(qint64)> limit)
{
    encoderTimeLimit_ = std::move(limit);
}

qint64 DownloadQueue::encoderTimeLimit(qint64 inputBytes) const
{
    return encoderTimeLimit_ ? encoderTimeLimit_(inputBytes)
                             : encoderTimeLimitMilliseconds(inputBytes);
}

QString DownloadQueue::freeStamp(const QString& stamp, const QString& format) const
{
    const QString folder = programFolder_ + QLatin1Char('\\');
    // A link counts as taken even when it leads nowhere: QFileInfo::exists would follow it,
    // and a dangling link would look free while every write to its name lands where it points.
    const auto present = [](const QString& path) {
        const QFileInfo info(platform::nativePath(path));
        return info.exists() || info.isSymLink();
    };
    const auto taken = [&](const QString& candidate) {
        return present(folder + candidate + QStringLiteral(".flv"))
            || present(folder + candidate + format);
    };
    if (!taken(stamp))
        return stamp;
    for (int suffix = 2;; ++suffix) {
        const QString candidate = stamp + QLatin1Char('-') + QString::number(suffix);
        if (!taken(candidate))
            return candidate;
    }
}

int DownloadQueue::markedRow() const
{
    return control_.TagNumber();
}

int DownloadQueue::nextRowToStart() const
{
    if (!control_.Tag().isEmpty())
        return 0;
    return list_.firstWaitingRow();
}

void DownloadQueue::indir()
{
    // Called from inside a running transfer (an entry made during a pause, a handler of the
    // completion): the outer call scans again once the row has ended.
    if (transferDepth_ > 0)
        return;
    // Held: the start is made once the hold ends.
    if (holds_ > 0) {
        startAsked_ = true;
        return;
    }
    for (;;) {
        host_.bekle(100);
        const int row = nextRowToStart();
        if (row == 0)
            return;
        runRow(row);
    }
}

void DownloadQueue::runRow(int row)
{
    running_ = std::make_unique<RunningRow>(row);
    host_.showRowStarting(row);
    host_.hideFailure();
    ++transferDepth_;
    const std::optional<RowFailure> failure = downloadAndConvert(*running_);
    --transferDepth_;
    endRow(failure);
}

std::optional<RowFailure> DownloadQueue::downloadAndConvert(RunningRow& running)
{
    const int row = running.row;
    if (folderRefused_)
        return RowFailure { FailureKind::FolderRefused };
    // The folder is chosen once, at the start; one deleted since is made again, for the user
    // alone, as the start makes it.
    platform::makeFolderWhenMissing(platform::nativePath(programFolder_));
    // A download that can never be converted is not started: the row fails at once, and
    // the queue goes on (the next row looks again, so a newly installed encoder is used).
    if (!checkEncoder())
        return RowFailure { FailureKind::NoEncoder };
    control_.Cancel();
    control_.setTag(QString::number(row));
    // Two rows of the same second share a stamp; the later one must not overwrite what the
    // earlier one kept (a download left for another try, a video whose copy failed).
    const QString stamp = list_.TextMatrix(row, ColStamp);
    const QString usable = freeStamp(stamp.trimmed(), cellTrimmed(list_, row, ColFormat));
    if (usable != stamp.trimmed())
        list_.setTextMatrix(row, ColStamp, usable);
    control_.setURL(list_.TextMatrix(row, ColStreamAddress));
    control_.setSaveLocation(programFolder_ + QLatin1Char('\\') + list_.TextMatrix(row, ColStamp)
        + QStringLiteral(".flv"));

    control_.GetFileInformation();
    if (running.cancelled)
        return std::nullopt; // endRow tells the cancel
    const download::TransferEnd head = control_.LastTransfer();
    if (head.kind != download::TransferEnd::Kind::HeadRead)
        return transferFailure(head);
    // The control takes any answer for the file; an error page is no video.
    if (isRefusingStatus(head.status)) {
        control_.DropAnswer();
        return transferFailure(head);
    }
    running.lengthKnown = head.length > 0;
    // Only this row's own answer counts for a resume: HTTP/1.1, and a length to resume to.
    running.resumable = running.lengthKnown && head.http11;
    // A stream of unknown length has no share to show: the bar waits at 0 until its end.
    if (!running.lengthKnown)
        host_.showProgress(0);
    running.downloadStarted = true;
    control_.DownLoad();
    if (!running.completed && running.resumable && !running.cancelled)
        resumeCutTransfer(running);
    if (running.completed)
        return running.failure;
    if (running.cancelled)
        return std::nullopt;
    return transferFailure(control_.LastTransfer());
}

void DownloadQueue::cancelRow(int row)
{
    if (running_ && running_->row == row) {
        RunningRow& running = *running_;
        if (running.cancelled || running.placed)
            return;
        running.cancelled = true;
        // The control looks at a cancel only once a pause is over.
        if (control_.CPause())
            control_.Pause(false);
        // The transfer honours the cancel at its next check, and at once where it waits for
        // a head or for bytes, whose request is dropped; outside a transfer the cancel is
        // cleared by the next row's.
        control_.Cancel();
        control_.DropAnswer();
        // The encoder is killed, and a copy stopped; either wait ends with it.
        running.stopEncoder();
        if (running.move)
            running.move->abandon();
        return;
    }
    if (list_.isWaiting(row))
        list_.setStatus(row, host_.cancelledText());
}

void DownloadQueue::tryAgain(int row)
{
    if (row < 1 || row >= list_.Rows() || runningRow() == row || list_.isWaiting(row)
        || isFinishedStatus(list_.status(row)))
        return;
    list_.setStatus(row, host_.waitingText());
    // From the event loop, as an entry starts the queue: inside a running row the start
    // waits for the row's end, and the rows are taken in list order.
    QTimer::singleShot(0, this, [this] { indir(); });
}

void DownloadQueue::onPercent(int percent)
{
    // A server may send more than it announced; nothing shows more than the whole.
    const int shown = std::clamp(percent, 0, 100);
    RunningRow* running = running_.get();
    if (!running) {
        // Raised outside a row the queue started: the marker alone names the row.
        platform::handlePendingEvents();
        if (const int row = markedRow(); row > 0)
            list_.setStatus(row, percentText(shown));
        host_.showProgress(shown);
        return;
    }
    // The percentage changes a hundred times in a download while chunks come by the
    // million: the status and the bar are touched only when what they show changes.
    const bool changed = running->shownPercent != shown;
    passMessagesWhileReceiving(*running, changed);
    if (!changed)
        return;
    running->shownPercent = shown;
    if (const int row = markedRow(); row > 0)
        list_.setStatus(row, percentText(shown));
    host_.showProgress(shown);
}

void DownloadQueue::onReceivedBytes(qint64 bytes)
{
    RunningRow* running = running_.get();
    if (!running)
        return;
    running->received = bytes;
    // With a length, the percentage that follows tells the progress.
    if (running->lengthKnown)
        return;
    const qint64 tenths = receivedTenths(bytes);
    const bool changed = tenths != running->shownTenths;
    passMessagesWhileReceiving(*running, changed);
    if (!changed)
        return;
    running->shownTenths = tenths;
    list_.setStatus(running->row, receivedText(bytes, host_.decimalSign()));
}

void DownloadQueue::passMessagesWhileReceiving(RunningRow& running, bool shownChanged)
{
    // The pass of the message loop is what lets clicks, timers and new entries in while a
    // file downloads from a buffer that never runs dry (a slower stream waits for its bytes
    // in the loop anyway). A pass after every chunk would cost a poll of the system per
    // chunk, and a clock read to space them out would double the chunk's own; so a pass
    // comes when what the row shows moves, and otherwise after a number of chunks or bytes
    // that takes well under a few milliseconds to receive.
    constexpr int kChunksPerMessagePass = 1024;
    constexpr qint64 kBytesPerMessagePass = 1024 * 1024;
    ++running.chunksSinceMessagePass;
    if (!shownChanged && running.chunksSinceMessagePass < kChunksPerMessagePass
        && running.received - running.receivedAtMessagePass < kBytesPerMessagePass
        && running.received >= running.receivedAtMessagePass)
        return;
    platform::handlePendingEvents();
    running.chunksSinceMessagePass = 0;
    running.receivedAtMessagePass = running.received;
}

void DownloadQueue::onComplete()
{
    RunningRow* running = running_.get();
    // The control completes only a transfer the queue started; any other is none of its own.
    if (!running || running->completed)
        return;
    running->completed = true;
    running->failure = convertAndMove(*running);
}

std::optional<RowFailure> DownloadQueue::convertAndMove(RunningRow& running)
{
    const int row = running.row;
    // A stream of unknown length is whole now: the bar shows it.
    if (!running.lengthKnown)
        host_.showProgress(100);
    // The conversion keeps the language it started in: a flag clicked meanwhile shows in
    // the finished text only.
    const QString converting = host_.convertingText();
    list_.setStatus(row, converting);
    platform::handlePendingEvents(); // so the converting text is painted

    const QString target = platform::nativePath(
        cellTrimmed(list_, row, ColFolder) + cellTrimmed(list_, row, ColFileName));
    const QString stamp = cellTrimmed(list_, row, ColStamp);
    const QString size = cellTrimmed(list_, row, ColFrameSize);
    const QString sound = cellTrimmed(list_, row, ColSound);
    const QString format = cellTrimmed(list_, row, ColFormat);

    const QString& folder = programFolder_;
    QDir::setCurrent(folder);
    platform::handlePendingEvents();
    if (running.cancelled)
        return std::nullopt;

    const QString downloaded = downloadFileOf(stamp);
    const QString converted = platform::nativePath(folder + QLatin1Char('\\') + stamp + format);
    EncoderInvocation encoder
        = encoderInvocation(encoderCommandLine(folder, stamp, size, sound, format), folder);
    // The encoder may fill what the disk has free beyond its margin, and no more: an input
    // that makes it write without end (a broken time stamp) ends as a failed conversion.
    // A disk whose space cannot be read sets no bound (-1).
    const qint64 room = diskSpace_
        ? platform::writableBytes(diskSpace_(platform::nativePath(folder))).value_or(-1)
        : -1;
    if (room == 0)
        return RowFailure { FailureKind::NoDiskSpace };
    if (room > 0)
        limitOutputSize(encoder, room);
    // Only output that this run's encoder wrote may be removed after a failure; a file that
    // was there before belongs to someone else.
    const bool outputWasThere = QFileInfo::exists(converted);
    const platform::ChildOutcome outcome = runEncoder(
        running, converting, encoder.program, encoder.arguments, QFileInfo(downloaded).size());
    // A cancelled row keeps nothing of its conversion.
    const auto dropOutput = [&] {
        if (!outputWasThere)
            QFile::remove(converted);
        return std::nullopt;
    };
    if (running.cancelled)
        return dropOutput();
    const qint64 output = QFileInfo(converted).size();
    const bool filledItsRoom = room > 0 && output >= room;
    if (!outcome.succeeded() || output <= 0 || filledItsRoom) {
        // A broken, partial or cut-off output is no video.
        if (!outputWasThere)
            QFile::remove(converted);
        if (filledItsRoom)
            return RowFailure { FailureKind::NoDiskSpace };
        return RowFailure { conversionFailure(outcome) };
    }
    // The encoder is done: whatever it last reported, the bar shows the whole.
    host_.showProgress(100);

    host_.bekle(350);
    if (running.cancelled)
        return dropOutput();
    // Onto another file system the video is copied while the window goes on. A name that is
    // taken, on the disk or by another row, gets the next free one, which the row then shows.
    QString placedAt;
    const auto heldByAnotherRow
        = [this, row](const QString& name) { return list_.holdsTarget(name, row); };
    if (!moveIntoPlace(converted, target, copyPiece_, &running.move, -1, clock_, &placedAt,
            heldByAnotherRow)) {
        // A cancel stopped the copy: the video never reached its folder.
        if (running.cancelled)
            return dropOutput();
        // The converted video is the only copy: it stays in the program folder.
        return RowFailure { FailureKind::CopyFailed, 0, converted };
    }
    running.placed = true;
    if (placedAt != target)
        list_.setTargetFileName(row, QFileInfo(placedAt).fileName());
    host_.bekle(320);
    QFile::remove(converted);
    list_.setStatus(row, readyText());
    // The name goes now; the room of a large download is freed behind the user's back.
    platform::removeFreeingLater(downloaded);
    return std::nullopt;
}

platform::ChildOutcome DownloadQueue::runEncoder(RunningRow& running, const QString& converting,
    const QString& program, const QStringList& arguments, qint64 inputBytes)
{
    const int row = running.row;
    // The status and the bar follow the encoder's own account of its progress, redrawn at
    // most ten times a second however often it reports. Until the input's length is known
    // the bar keeps showing the download's end.
    constexpr qint64 kRedrawMilliseconds = 100;
    ConversionProgress progress;
    QElapsedTimer sinceRedraw;
    std::optional<int> shown;
    const auto redraw = [&](bool force) {
        const std::optional<int> percent = progress.percent();
        if (!percent || percent == shown)
            return;
        if (!force && sinceRedraw.isValid() && sinceRedraw.elapsed() < kRedrawMilliseconds)
            return;
        host_.showProgress(*percent);
        list_.setStatus(row, convertingStatus(converting, percent));
        shown = percent;
        sinceRedraw.start();
    };
    platform::ChildLineReaders readers;
    // The two pipes are read in whatever order their lines arrive: the input's length may
    // come after progress lines (even after the end), and then the percentage follows it.
    readers.onErrorLine = [&](const QByteArray& line) {
        progress.readErrorLine(line);
        redraw(progress.ended());
    };
    readers.onOutputLine = [&](const QByteArray& line) {
        progress.readOutputLine(line);
        redraw(progress.ended());
    };
    const platform::ChildOutcome outcome
        = platform::runChildWithEvents(program, progressReportArguments() + arguments,
            encoderTimeLimit(inputBytes), readers, clock_, running.stopEncoder);
    // A report held back by the redraw limit is shown once the encoder is done, so the row
    // always ends on the latest percentage it was told.
    redraw(true);
    return outcome;
}

void DownloadQueue::setCopyPiece(MoveIntoPlace::CopyPiece copyPiece)
{
    copyPiece_ = std::move(copyPiece);
}

void DownloadQueue::abandonMove()
{
    if (running_ && running_->move)
        running_->move->abandon();
}

void DownloadQueue::setResumeDelay(int milliseconds)
{
    resumeDelayMs_ = milliseconds;
}

bool DownloadQueue::transferCutShort(const RunningRow& running) const
{
    // Worth another try: a body that broke off or stalled, or a resume the server did not
    // answer with the missing part. A cancel, a refusal, a file that refused a write or a
    // disk without room is not: the disk stays full meanwhile.
    using Kind = download::TransferEnd::Kind;
    const download::TransferEnd& end = control_.LastTransfer();
    const bool brokeOff
        = end.kind == Kind::Cut || end.kind == Kind::Stalled || end.kind == Kind::ResumeRefused;
    return !running.completed && brokeOff && !control_.CCancel() && control_.ResumeSupported()
        && end.held < end.length;
}

void DownloadQueue::resumeCutTransfer(RunningRow& running)
{
    // A completed resume raises DLComplete, whose handler converts the file, which ends the
    // tries; so does a cancel.
    for (int attempt = 0;
         attempt < kResumeAttempts && !running.cancelled && transferCutShort(running); ++attempt) {
        list_.setStatus(running.row, host_.resumingText());
        running.shownPercent.reset();
        if (!waitBeforeResume(running))
            return;
        control_.DLResume();
    }
}

bool DownloadQueue::waitBeforeResume(const RunningRow& running)
{
    // The pause gives a network that has just dropped a moment to come back; the window
    // keeps answering meanwhile, and a cancel given now ends the tries. Its end is fixed
    // when it starts: a handler that runs inside it may use it up, never lengthen it. A
    // cancel of the control wakes it; the marker changes only where a row starts or ends,
    // neither of which comes inside this row's own pause.
    const int row = running.row;
    const auto givenUp = [this, row, &running] {
        return markedRow() != row || running.cancelled || control_.CCancel();
    };
    if (givenUp())
        return false;
    // The user's cancel of the row cancels the control too.
    const platform::WakeUp cancelled;
    QObject scope; // the connection ends with the wait
    connect(&control_, &download::DownLoadControl::cancelRequested, &scope,
        [cancelled] { cancelled(); });
    platform::EventWait(platform::Deadline::in(resumeDelayMs_, clock_), cancelled).run();
    return !givenUp();
}

void DownloadQueue::hold()
{
    ++holds_;
}

void DownloadQueue::release()
{
    if (holds_ > 0 && --holds_ == 0 && startAsked_) {
        startAsked_ = false;
        indir();
    }
}

void DownloadQueue::endRow(const std::optional<RowFailure>& failure)
{
    const int row = running_->row;
    if (running_->cancelled && !running_->placed) {
        list_.setStatus(row, host_.cancelledText());
        // A request whose head came, or was still awaited, when the cancel came is left
        // open by the control.
        control_.DropAnswer();
        removeOwnDownload(*running_);
    } else if (!failure) {
        list_.setStatus(row, host_.finishedText());
    } else {
        // A transfer cancelled by the window's close ends here too; the window ends the
        // program at once, so such a row is shown as cut short.
        list_.setStatus(row, host_.failedText(*failure));
        if (!failure->keptFile.isEmpty()) {
            const QString description = list_.TextMatrix(row, ColDescription);
            list_.setTextMatrix(
                row, ColDescription, descriptionWithKeptFile(description, failure->keptFile));
        }
        host_.showFailure(*failure);
        removeOwnDownload(*running_);
    }
    running_.reset();
    control_.setTag(QString());
}

void DownloadQueue::removeOwnDownload(const RunningRow& running)
{
    // Only a download this row started is its own: its name was free when the row began,
    // and the control deleted whatever stood there before it created the file. A row that
    // never started one (no encoder) leaves the name alone.
    // What the control writes is a plain file; a link or anything else that appeared at the
    // name is not the row's and stays.
    if (!running.downloadStarted)
        return;
    const QString download = downloadFileOf(cellTrimmed(list_, running.row, ColStamp));
    const QFileInfo found(download);
    if (found.isFile() && !found.isSymLink())
        QFile::remove(download);
}

} // namespace queue
