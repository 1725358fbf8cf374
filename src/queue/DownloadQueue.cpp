// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/DownloadQueue.h"

#include "download/DownLoad.h"
#include "platform/ChildProcess.h"
#include "platform/EventWait.h"
#include "platform/InternetTransfer.h"
#include "platform/Paths.h"
#include "queue/ConversionProgress.h"
#include "queue/EncoderCommand.h"
#include "queue/ListRow.h"
#include "queue/MoveIntoPlace.h"
#include "queue/QueueHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

using namespace downloadlist;

namespace {

QString cellTrimmed(const DownloadList& list, int row, int column)
{
    return list.TextMatrix(row, column).trimmed();
}

// The control's code for a transfer it stopped on a cancel request.
constexpr int kCancelledCode = 4;
constexpr int kBrokenTransferCode = 1;
// An answer from 300 on that is the final one (a redirect without a Location) is no video.
constexpr int kFirstRefusingStatus = 300;
// Less room than one of the control's write blocks left on the disk: it is full.
constexpr qint64 kFullDiskBytes = 64 * 1024;

FailureKind conversionFailure(const platform::ChildOutcome& outcome)
{
    if (!outcome.started)
        return FailureKind::NoEncoder; // gone since the check before the download
    return outcome.timedOut ? FailureKind::ConversionTooLong : FailureKind::ConversionFailed;
}

} // namespace

DownloadQueue::DownloadQueue(FlexGrid& grid, DownLoadControl& control, QueueHost& host,
    QString programFolder, QObject* parent, platform::WaitClock& clock)
    : QObject(parent)
    , list_(grid)
    , control_(control)
    , host_(host)
    , programFolder_(std::move(programFolder))
    , clock_(clock)
{
    connect(&control_, &DownLoadControl::Percent, this, &DownloadQueue::onPercent,
        Qt::DirectConnection);
    connect(&control_, &DownLoadControl::DLComplete, this, &DownloadQueue::onComplete,
        Qt::DirectConnection);
    connect(&control_, &DownLoadControl::DLECode, this, &DownloadQueue::noteTransferCode,
        Qt::DirectConnection);
    connect(
        &control_, &DownLoadControl::RecievedBytes, this,
        [this](qint64 bytes) { lastReceived_ = bytes; }, Qt::DirectConnection);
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
    // Called from inside a running transfer (the completion sequence's last step, or an
    // entry made during a pause): the outer call scans again once the transfer has returned.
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
    downloadStarted_ = false;
    if (folderRefused_) {
        failRow(row, { FailureKind::FolderRefused });
        return;
    }
    // The folder is chosen once, at the start; one deleted since is made again, for the user
    // alone, as the start makes it.
    platform::makeFolderWhenMissing(platform::nativePath(programFolder_));
    // A download that can never be converted is not started: the row fails at once, and
    // the queue goes on (the next row looks again, so a newly installed encoder is used).
    if (!checkEncoder()) {
        failRow(row, { FailureKind::NoEncoder });
        return;
    }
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
    ++transferDepth_;
    lastCode_ = 0;
    lastReceived_ = 0;
    receivedAtMessagePass_ = 0;
    lastPercentRow_ = -1;
    transferFailure_.reset();
    control_.GetFileInformation();
    // Only this row's own answer counts: the control keeps the size and the resume flag of
    // an earlier row when a request fails or a server answers HTTP/1.0.
    const bool resumable = lastCode_ == 0 && control_.Filesize() > 0 && answeredHttp11();
    // The control takes any answer with a length for the file; an error page is no video.
    const int answered = control_.I1().ResponseCode();
    if (lastCode_ == 0 && answered >= kFirstRefusingStatus) {
        transferFailure_ = RowFailure { FailureKind::ServerRefused, answered };
        control_.I1().Cancel();
    } else {
        downloadStarted_ = true;
        control_.DownLoad();
        if (resumable)
            resumeCutTransfer(row);
    }
    --transferDepth_;
    if (markedRow() == row) {
        // The transfer ended without completing (refused, failed, cancelled): the row shows
        // why, and the queue goes on with the next waiting row.
        failRow(row, transferFailure_.value_or(RowFailure { FailureKind::CutShort }));
        control_.setTag(QString());
    }
}

void DownloadQueue::noteTransferCode(int code)
{
    lastCode_ = code;
    // A cancel comes from the window closing; the first failure of a transfer is its reason
    // (a refusal is followed by the failure of the DownLoad called after it).
    if (code == kCancelledCode || markedRow() == 0 || transferFailure_)
        return;
    TransferEnd end;
    end.code = code;
    // Raised before the control drops the request, so the request's end is still readable.
    // A redirect that could not be followed is the server's last word.
    const int answered = control_.I1().ResponseCode();
    end.responseStatus = answered > 0 ? answered : control_.I1().unfollowedRedirect();
    end.timedOut = control_.I1().timedOut();
    end.fileFault = code == kBrokenTransferCode && downloadFileRefused();
    transferFailure_ = transferFailure(end);
}

bool DownloadQueue::downloadFileRefused() const
{
    // The control deletes an old file before it creates the new one, and it reports every
    // byte it has stored; on a failure of the network it writes them all before it raises
    // the code. So a missing file could not be created, and a file shorter than the count
    // refused a write.
    const QFileInfo file(platform::nativePath(control_.SaveLocation()));
    if (!file.exists() || file.size() < lastReceived_)
        return true;
    // A write that failed part-way through a block may leave the file as long as the count.
    const QStorageInfo disk(file.absolutePath());
    return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kFullDiskBytes;
}

void DownloadQueue::onPercent(int percent)
{
    passMessagesWhileReceiving(percent);
    const int row = markedRow();
    // The percentage changes a hundred times in a download while chunks come by the
    // million: the status and the bar are touched only when what they show changes.
    if (row == lastPercentRow_ && percent == lastPercent_)
        return;
    if (row > 0)
        list_.setStatus(row, percentText(percent));
    lastPercentRow_ = row;
    lastPercent_ = percent;
    host_.showProgress(percent);
}

void DownloadQueue::passMessagesWhileReceiving(int percent)
{
    // The pass of the message loop is what lets clicks, timers and new entries in while a
    // file downloads from a buffer that never runs dry (a slower stream waits for its bytes
    // in the loop anyway). A pass after every chunk would cost a poll of the system per
    // chunk, and a clock read to space them out would double the chunk's own; so a pass
    // comes when the percentage moves, and otherwise after a number of chunks or bytes that
    // takes well under a few milliseconds to receive.
    constexpr int kChunksPerMessagePass = 256;
    constexpr qint64 kBytesPerMessagePass = 1024 * 1024;
    ++chunksSinceMessagePass_;
    if (percent == lastPercent_ && chunksSinceMessagePass_ < kChunksPerMessagePass
        && lastReceived_ - receivedAtMessagePass_ < kBytesPerMessagePass
        && lastReceived_ >= receivedAtMessagePass_)
        return;
    platform::handlePendingEvents();
    chunksSinceMessagePass_ = 0;
    receivedAtMessagePass_ = lastReceived_;
}

void DownloadQueue::onComplete()
{
    const int row = markedRow();
    lastPercentRow_ = -1;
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

    const QString downloaded = downloadFileOf(stamp);
    const QString converted = platform::nativePath(folder + QLatin1Char('\\') + stamp + format);
    const EncoderInvocation encoder
        = encoderInvocation(encoderCommandLine(folder, stamp, size, sound, format), folder);
    // Only output that this run's encoder wrote may be removed after a failure; a file that
    // was there before belongs to someone else.
    const bool outputWasThere = QFileInfo::exists(converted);
    const platform::ChildOutcome outcome = runEncoder(
        row, converting, encoder.program, encoder.arguments, QFileInfo(downloaded).size());
    if (!outcome.succeeded() || QFileInfo(converted).size() <= 0) {
        // A broken or partial output is no video.
        if (!outputWasThere)
            QFile::remove(converted);
        failRow(row, { conversionFailure(outcome) });
        endSequence();
        return;
    }
    // The encoder is done: whatever it last reported, the bar shows the whole.
    host_.showProgress(100);

    host_.bekle(350);
    // Onto another file system the video is copied while the window goes on. A name that is
    // taken, on the disk or by another row, gets the next free one, which the row then shows.
    QString placedAt;
    const auto heldByAnotherRow
        = [this, row](const QString& name) { return list_.holdsTarget(name, row); };
    if (!moveIntoPlace(converted, target, copyPiece_, &runningMove_, -1, clock_, &placedAt,
            heldByAnotherRow)) {
        // The converted video is the only copy: it stays in the program folder.
        failRow(row, { FailureKind::CopyFailed, 0, converted });
        endSequence();
        return;
    }
    if (placedAt != target)
        list_.setTargetFileName(row, QFileInfo(placedAt).fileName());
    host_.bekle(320);
    QFile::remove(converted);
    list_.setStatus(row, readyText());
    QFile::remove(downloaded);
    list_.setStatus(markedRow(), host_.finishedText());
    endSequence();
}

platform::ChildOutcome DownloadQueue::runEncoder(int row, const QString& converting,
    const QString& program, const QStringList& arguments, qint64 inputBytes)
{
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
    const platform::ChildOutcome outcome = platform::runChildWithEvents(program,
        progressReportArguments() + arguments, encoderTimeLimit(inputBytes), readers, clock_);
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
    if (runningMove_)
        runningMove_->abandon();
}

void DownloadQueue::setResumeDelay(int milliseconds)
{
    resumeDelayMs_ = milliseconds;
}

bool DownloadQueue::answeredHttp11() const
{
    const std::optional<QString> head = control_.I1().GetHeader();
    return head && head->startsWith(QLatin1String("HTTP/1.1 "));
}

bool DownloadQueue::transferCutShort(int row) const
{
    // Code 1 is a transfer that broke off (a hang-up, a stall, a body shorter than its
    // Content-Length) or a resume the server did not answer with the missing part; a
    // cancel, a refusal or a missing file is not worth another try.
    // A file that refused a write is not tried again: the disk stays full meanwhile.
    if (markedRow() != row || lastCode_ != kBrokenTransferCode || control_.CCancel()
        || !control_.ResumeSupported()
        || (transferFailure_ && transferFailure_->kind == FailureKind::WriteFailed))
        return false;
    const QFileInfo partial(platform::nativePath(control_.SaveLocation()));
    return partial.isFile() && partial.size() < control_.Filesize();
}

void DownloadQueue::resumeCutTransfer(int row)
{
    // A completed resume raises DLComplete, whose handler converts the file and clears the
    // marker, which ends the tries.
    for (int attempt = 0; attempt < kResumeAttempts && transferCutShort(row); ++attempt) {
        list_.setStatus(row, host_.resumingText());
        lastPercentRow_ = -1;
        if (!waitBeforeResume(row))
            return;
        lastCode_ = 0;
        // The last try's failure is the one the row reports.
        transferFailure_.reset();
        control_.DLResume();
    }
}

bool DownloadQueue::waitBeforeResume(int row)
{
    // The pause gives a network that has just dropped a moment to come back; the window
    // keeps answering meanwhile, and a cancel given now ends the tries. Its end is fixed
    // when it starts: a handler that runs inside it may use it up, never lengthen it.
    const auto givenUp = [this, row] { return markedRow() != row || control_.CCancel(); };
    platform::EventWait(platform::Deadline::in(resumeDelayMs_, clock_), givenUp).run();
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

void DownloadQueue::endSequence()
{
    downloadStarted_ = false;
    control_.setTag(QString());
    indir();
}

void DownloadQueue::failRow(int row, const RowFailure& failure)
{
    list_.setStatus(row, host_.failedText(failure));
    if (!failure.keptFile.isEmpty()) {
        const QString description = list_.TextMatrix(row, ColDescription);
        list_.setTextMatrix(row, ColDescription,
            description + QLatin1Char('\r')
                + QStringLiteral("D\u00f6n\u00fc\u015ft\u00fcr\u00fclen dosya: ")
                + failure.keptFile);
    }
    host_.showFailure(failure);
    removeOwnDownload(row);
}

void DownloadQueue::removeOwnDownload(int row)
{
    // Only a download this row started is its own: its name was free when the row began,
    // and the control deleted whatever stood there before it created the file. A row that
    // never started one (no encoder) leaves the name alone.
    // What the control writes is a plain file; a link or anything else that appeared at the
    // name is not the row's and stays.
    if (!downloadStarted_)
        return;
    downloadStarted_ = false;
    const QString download = downloadFileOf(cellTrimmed(list_, row, ColStamp));
    const QFileInfo found(download);
    if (found.isFile() && !found.isSymLink())
        QFile::remove(download);
}
