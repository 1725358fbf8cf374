// SPDX-License-Identifier: GPL-3.0-or-later
// The download control's transfers: GetFileInformation, DownLoad and DLResume. Every outcome
// is a fixed group of events, raised in a fixed order; hosts and their tests rely on it.

#include "download/DownLoad.h"

#include "download/ResponseFields.h"
#include "download/TransferText.h"
#include "platform/EventWait.h"
#include "platform/InternetTransfer.h"
#include "platform/Network.h"
#include "platform/OwnFiles.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <unistd.h>

namespace download {

namespace {

// The pause's wait reports "Paused." again after this long; Pause(false) ends it at once.
constexpr qint64 kPausedReportMs = 100;

const QString kReceiving = QStringLiteral("Recieving File, Inputting DATA to File.");

// Small chunks are gathered to this size before they go to the file: one write of the
// system per 1 KiB chunk would cost more than receiving it.
constexpr qint64 kWriteBlockBytes = 64 * 1024;

// A value the control keeps in single precision; beyond that range the arithmetic overflows.
bool fitsSingle(double value)
{
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

// True when the answer to "Range: bytes=<offset>-" continues the file exactly where it ends:
// a 206 whose Content-Range ("bytes <first>-<last>/<size>") starts at that offset. A whole
// body (200), a 416 or a range that starts elsewhere, appended, would corrupt the file.
bool continuesAt(const platform::InternetTransfer& transfer, qint64 offset)
{
    if (transfer.ResponseCode() != 206)
        return false;
    const QString range = transfer.GetHeader(QStringLiteral("Content-Range")).value_or(QString());
    return download::contentRangeFirst(range) == offset;
}

} // namespace

struct DownLoadControl::Transfer {
    QString target; // the target path as the host named it; events show this text
    QString folder; // the native folder the target lies in, whose disk is watched
    std::unique_ptr<QFile> file;
    qint64 chunkSize = 0;
    qint64 existing = 0; // bytes the file held before a resume
    qint64 received = 0; // bytes received by this call
    qint64 lastChunk = 0; // bytes of the chunk received last
    qint64 nextDiskCheck = 0; // the received count at which the disk is read again
    download::TransferTexts texts;
    // The body, read where it lies in the transfer's buffer: received chunks not yet written
    // wait there, and go from there to the file in one write per block.
    platform::BodyReader body;

    qint64 held() const { return existing + received; }
    // Takes the next chunk; Taken, or why the transfer failed.
    platform::BodyReader::Take receiveChunk()
    {
        const platform::BodyReader::Take taken = body.takeChunk(chunkSize, lastChunk);
        received += lastChunk;
        return taken;
    }
    // The chunk just received goes on to the file once a block is full; false when the file
    // refused a write.
    bool storeChunk() { return body.unwritten() < kWriteBlockBytes || writePending(); }
    // Everything received so far goes to the file: before it is closed, and while it waits.
    bool writePending() { return body.writeTaken(); }
};

bool DownLoadControl::TestConnection()
{
    std::uint32_t flags = 0;
    const bool online = services_.connectedState(&flags);
    if (flags & platform::INTERNET_CONNECTION_MODEM)
        emit ConnectionState(QStringLiteral("Connected Via Modem."));
    if (flags & platform::INTERNET_CONNECTION_LAN)
        emit ConnectionState(QStringLiteral("Connected Via LAN."));
    if (flags & platform::INTERNET_CONNECTION_PROXY)
        emit ConnectionState(QStringLiteral("Connected Through A Proxy."));
    return online;
}

void DownLoadControl::waitForResponseHead()
{
    // No cancel test here: a cancel given meanwhile is seen after the wait. The transfer
    // bounds the wait itself (connect and response-head time-outs): it then stops executing
    // without a head, which the caller reports as a header failure. The head or the end
    // wakes the wait; a host that will not wait drops the request (DropAnswer), which ends
    // it at once.
    while (i1_->StillExecuting())
        i1_->waitWhileExecuting();
}

void DownLoadControl::waitWhilePaused()
{
    // No deadline and no cancel test: the pause lasts until the host calls Pause(false),
    // which wakes the wait. Each turn reports the pause once more.
    while (cPause_) {
        pauseEnded_.rearm();
        platform::EventWait(platform::Deadline::in(kPausedReportMs), pauseEnded_).run();
        emit StatusChange(QStringLiteral("Paused."));
    }
}

void DownLoadControl::raiseCode(Code code)
{
    emit DLECode(static_cast<int>(code));
}

void DownLoadControl::noteRequest()
{
    // Read while the request is still there: the failure's events come before it is dropped.
    if (const int status = i1_->ResponseCode(); status > 0)
        end_.status = status;
    if (const int redirect = i1_->unfollowedRedirect(); redirect > 0)
        end_.unfollowedRedirect = redirect;
    // A proxy's refusal of the tunnel to an https address is its answer: without it the
    // refusal would read as no answer at all.
    if (const int tunnel = i1_->tunnelRefusal(); tunnel > 0 && end_.status == 0)
        end_.status = tunnel;
    end_.timedOut = end_.timedOut || i1_->timedOut();
}

DownLoadControl::EndKind DownLoadControl::headFailure() const
{
    if (i1_->tunnelRefusal() > 0)
        return EndKind::Refused;
    switch (i1_->redirectRefusal()) {
    case platform::RedirectRefusal::TooMany:
        return EndKind::TooManyRedirects;
    case platform::RedirectRefusal::NotHttp:
        return EndKind::RedirectNotHttp;
    case platform::RedirectRefusal::None:
        break;
    }
    return EndKind::NoHead;
}

void DownLoadControl::failHeaders(EndKind kind)
{
    noteRequest();
    end_.kind = kind;
    end_.code = static_cast<int>(Code::HeadersFailed);
    emit DLError(QStringLiteral("Error Reading File Headers."));
    emit StatusChange(QStringLiteral("Error Reading File Headers!"));
    raiseCode(Code::HeadersFailed);
}

void DownLoadControl::GetFileInformation()
{
    if (cCancel_)
        cCancel_ = false;
    end_ = {};
    if (onlineCheck_) {
        connected_ = TestConnection();
        if (!connected_) {
            end_.kind = EndKind::NoConnection;
            end_.code = static_cast<int>(Code::NoConnection);
            raiseCode(Code::NoConnection);
            emit DLError(QStringLiteral("No Connection Found!"));
            emit StatusChange(QStringLiteral("Download aborted, no connection present!"));
            return;
        }
    }
    i1_->setURL(url_);
    if (!i1_->Execute({}, QStringLiteral("GET"))) {
        failHeaders(EndKind::NoHead);
        return;
    }
    emit StatusChange(QStringLiteral("Initiating Connection."));
    waitForResponseHead();
    emit StatusChange(QStringLiteral("Connection Accepted, Retrieving File Information."));

    const auto cancelled = [this] {
        cCancel_ = false;
        noteRequest();
        end_.kind = EndKind::Cancelled;
        end_.code = static_cast<int>(Code::Cancelled);
        raiseCode(Code::Cancelled);
        emit StatusChange(QStringLiteral("cancelled."));
    };
    if (cCancel_) {
        cancelled();
        return;
    }
    const std::optional<QString> head = i1_->GetHeader();
    if (!head) {
        failHeaders(headFailure());
        return;
    }
    noteRequest();
    const auto refused = [this](Code code) {
        end_.kind = EndKind::Refused;
        end_.code = static_cast<int>(code);
    };
    const QString code = head->mid(9, 3);
    if (code == QLatin1String("401")) {
        refused(Code::Unauthorized);
        emit StatusChange(QStringLiteral("Unauthorized Access, Download Terminated!"));
        raiseCode(Code::Unauthorized);
        emit DLError(QStringLiteral("Unauthorized Access!"));
        resumeSupported_ = false;
        i1_->Cancel();
        fileExists_ = true;
        filesize_ = 0;
        return;
    }
    if (code == QLatin1String("403")) {
        refused(Code::AccessDenied);
        emit StatusChange(QStringLiteral("Access Denied, Download Terminated!"));
        raiseCode(Code::AccessDenied);
        emit DLError(QStringLiteral("Access Denied!"));
        resumeSupported_ = false;
        fileExists_ = true;
        filesize_ = 0;
        i1_->Cancel();
        return;
    }
    if (code == QLatin1String("404")) {
        refused(Code::FileNotFound);
        emit DLError(QStringLiteral("File Not Found!"));
        emit StatusChange(QStringLiteral("File Not Found!"));
        raiseCode(Code::FileNotFound);
        fileExists_ = false;
        filesize_ = 0;
        i1_->Cancel();
        return;
    }
    if (cCancel_) {
        cancelled();
        return;
    }
    end_.http11 = head->mid(5, 3) == QLatin1String("1.1");
    if (end_.http11)
        resumeSupported_ = true;
    fileExists_ = true;
    startTime_ = services_.timeOfDay() - 1;
    // An answer without a length is read to its end, as every browser reads it: a body that
    // ends when the server closes the connection, or one sent in chunks. Its size is then
    // unknown (0), never the size an earlier answer announced. A length that is there but no
    // number, or below 0, is a head the control cannot use.
    const QString lengthText = i1_->GetHeader(QStringLiteral("Content-Length")).value_or(QString());
    qint64 length = 0;
    if (!lengthText.isEmpty()) {
        const std::optional<qint64> announced = download::contentLength(lengthText);
        if (!announced || *announced < 0) {
            failHeaders(EndKind::BadHead);
            return;
        }
        length = *announced;
    }
    filesize_ = length;
    end_.kind = EndKind::HeadRead;
    end_.length = length;
    emit StatusChange(QStringLiteral("Retrieving File Information Complete!"));
}

void DownLoadControl::DropAnswer()
{
    i1_->Cancel();
}

bool DownLoadControl::connectionGateRefuses()
{
    // No new test here: Connected is what the last GetFileInformation found.
    if (!onlineCheck_ || connected_)
        return false;
    end_.kind = EndKind::NoConnection;
    end_.code = static_cast<int>(Code::NoConnection);
    raiseCode(Code::NoConnection);
    emit DLError(QStringLiteral("No Connection Found!"));
    emit StatusChange(QStringLiteral("Download aborted, no connection present!"));
    i1_->Cancel();
    return true;
}

bool DownLoadControl::prepareTransfer(Transfer& transfer)
{
    if (cCancel_)
        return false;
    if (connectionGateRefuses())
        return false;
    i1_->setURL(url_);
    transfer.chunkSize = chunk_;
    transfer.target = saveLocation_;
    return true;
}

bool DownLoadControl::roomFor(const Transfer& transfer, qint64 bytes) const
{
    if (!services_.diskSpace)
        return true;
    const std::optional<qint64> writable
        = platform::writableBytes(services_.diskSpace(transfer.folder));
    return !writable || (*writable > 0 && *writable >= bytes);
}

void DownLoadControl::DownLoad()
{
    Transfer transfer;
    if (!prepareTransfer(transfer))
        return;
    if (keepType_) {
        const std::optional<QString> kept = download::KeepTypePath(url_, transfer.target);
        if (!kept) {
            failTransfer(transfer, EndKind::WriteFailed);
            return;
        }
        transfer.target = *kept;
    }
    const QString path = platform::nativePath(transfer.target);
    transfer.folder = QFileInfo(path).absolutePath();
    // A body that cannot fit is refused before anything is written or removed; one of an
    // unknown length needs the disk's margin free at least.
    if (!roomFor(transfer, filesize_)) {
        failTransfer(transfer, EndKind::NoDiskSpace);
        return;
    }
    // An existing file goes, whatever PromptOverwrite says. A link there is removed as the
    // link itself (what it points at is never touched), so the file is then made afresh.
    // Anything else at that name (a pipe, a device, a folder) stays and the open refuses it.
    const QFileInfo existing(path);
    if ((existing.isFile() || existing.isSymLink()) && !QFile::remove(path)) {
        failTransfer(transfer, EndKind::WriteFailed);
        return;
    }
    receiveBody(transfer, path, true);
}

void DownLoadControl::DLResume()
{
    Transfer transfer;
    if (!prepareTransfer(transfer))
        return;
    // A new request: what the last one answered does not count for this one.
    end_.kind = EndKind::None;
    end_.code = 0;
    end_.status = 0;
    end_.unfollowedRedirect = 0;
    end_.timedOut = false;
    end_.held = 0;
    const QString path = platform::nativePath(transfer.target);
    transfer.folder = QFileInfo(path).absolutePath();
    const QFileInfo partial(path);
    if (!partial.isFile()) {
        end_.kind = EndKind::ResumeFileMissing;
        end_.code = static_cast<int>(Code::ResumeFileMissing);
        emit DLError(QStringLiteral("Resume File Not Found!"));
        raiseCode(Code::ResumeFileMissing);
        emit StatusChange(QStringLiteral("Resume File Not Found, Aborting Download!"));
        return;
    }
    transfer.existing = partial.size();
    end_.held = transfer.existing;
    if (!resumeSupported_) {
        end_.kind = EndKind::ResumeNotSupported;
        end_.code = static_cast<int>(Code::ResumeNotSupported);
        emit DLError(QStringLiteral("Resume Not Supported!"));
        raiseCode(Code::ResumeNotSupported);
        emit StatusChange(QStringLiteral("Resume NotSupported, Aborting Download!"));
        return;
    }
    // A link is no partial file of this control's: appending through it would write into
    // whatever it points at, and its size would tell the server about that file. The open
    // below refuses a link too; this only keeps the request from being made.
    if (partial.isSymLink()) {
        failTransfer(transfer, EndKind::WriteFailed);
        return;
    }
    if (!roomFor(transfer, std::max<qint64>(filesize_ - transfer.existing, 0))) {
        failTransfer(transfer, EndKind::NoDiskSpace);
        return;
    }
    const QString range = QStringLiteral("Range: bytes=") + QString::number(transfer.existing)
        + QStringLiteral("-\r\n");
    if (!i1_->Execute({}, QStringLiteral("GET"), range)) {
        failTransfer(transfer, EndKind::NoHead);
        return;
    }
    waitForResponseHead();
    if (cCancel_) {
        // Cancelled while the answer was awaited: the partial file stays as it was.
        cCancel_ = false;
        noteRequest();
        end_.kind = EndKind::Cancelled;
        end_.code = static_cast<int>(Code::Cancelled);
        raiseCode(Code::Cancelled);
        emit StatusChange(QStringLiteral("Cancelled."));
        return;
    }
    // Any other answer ends the resume as a failed transfer, before the file is opened: the
    // partial file stays as it was, ready for another try.
    if (!i1_->GetHeader()) {
        failTransfer(transfer, headFailure());
        return;
    }
    if (!continuesAt(*i1_, transfer.existing)) {
        failTransfer(transfer, EndKind::ResumeRefused);
        return;
    }
    receiveBody(transfer, path, false);
}

void DownLoadControl::receiveBody(Transfer& transfer, const QString& path, bool fresh)
{
    // The name is opened without following a link and without waiting for a reader of a
    // pipe, and only a plain file is written: a link or a pipe at the name fails the
    // transfer like any file that cannot be opened.
    const int descriptor = platform::openPlainFileForWriting(path, fresh);
    transfer.file = std::make_unique<QFile>(path);
    // Unbuffered: the blocks go to the file as they are, with no copy into a buffer first.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
        | (fresh ? QIODevice::Truncate : QIODevice::Append);
    if (descriptor < 0 || !transfer.file->open(descriptor, mode, QFileDevice::AutoCloseHandle)) {
        if (descriptor >= 0)
            ::close(descriptor);
        transfer.file.reset();
        failTransfer(transfer, EndKind::WriteFailed);
        return;
    }
    QFile* file = transfer.file.get();
    transfer.body = i1_->bodyReader(
        [file](const char* data, qint64 count) { return file->write(data, count) == count; });
    emit StatusChange(
        QStringLiteral("Opening ") + transfer.target + QStringLiteral(" For DATA Input."));
    inDL_ = true;
    transfer.nextDiskCheck = kDiskCheckBytes;
    const EndKind ended = chunkLoop(transfer);
    if (ended == EndKind::Complete)
        finish(transfer);
    else if (ended != EndKind::Cancelled)
        failTransfer(transfer, ended);
}

DownLoadControl::EndKind DownLoadControl::chunkLoop(Transfer& transfer)
{
    for (;;) {
        if (cCancel_) {
            cCancel_ = false;
            transfer.writePending();
            transfer.file->close();
            noteRequest();
            end_.kind = EndKind::Cancelled;
            end_.code = static_cast<int>(Code::Cancelled);
            end_.held = transfer.held();
            raiseCode(Code::Cancelled);
            emit StatusChange(QStringLiteral("Cancelled."));
            return EndKind::Cancelled;
        }
        switch (transfer.receiveChunk()) {
        case platform::BodyReader::Take::Taken:
            break;
        case platform::BodyReader::Take::Failed:
            // A host that cancels while the bytes are awaited, and will not wait for them,
            // drops the request too (DropAnswer): the cancel is honoured at the top of the loop.
            if (cCancel_)
                continue;
            return i1_->stalled() ? EndKind::Stalled : EndKind::Cut;
        case platform::BodyReader::Take::WriteFailed:
            return EndKind::WriteFailed;
        }
        if (!transfer.storeChunk())
            return EndKind::WriteFailed;
        // The disk is read once per stretch of bytes, not per chunk: a stream of any length,
        // or one that never ends, stops while the disk still has its margin.
        if (transfer.received >= transfer.nextDiskCheck) {
            transfer.nextDiskCheck = transfer.received + kDiskCheckBytes;
            if (!roomFor(transfer, 1))
                return EndKind::NoDiskSpace;
        }
        if (const EndKind reported = reportChunk(transfer); reported != EndKind::Complete)
            return reported;
        // A paused download can be looked at (or copied) meanwhile: the file holds every
        // byte reported.
        if (cPause_ && !(transfer.writePending() && transfer.file->flush()))
            return EndKind::WriteFailed;
        if (cPause_)
            waitWhilePaused();
        // A short read of one byte ends the body just as an empty one does.
        if (transfer.lastChunk < 2)
            return EndKind::Complete;
    }
}

// The events of one chunk. A failure where the control's arithmetic fails (a division by
// zero, a number too large for its type): the transfer then ends as failed. While the length
// is unknown there is no time left to tell (its text is empty) and no percentage.
DownLoadControl::EndKind DownLoadControl::reportChunk(Transfer& transfer)
{
    const float elapsed = services_.timeOfDay() - startTime_;
    if (elapsed == 0)
        return EndKind::Miscounted;
    const double rate = static_cast<double>(transfer.received) / elapsed;
    if (!fitsSingle(rate))
        return EndKind::Miscounted;
    if (rate == 0)
        return EndKind::Empty; // nothing came: the first chunk was empty
    const float singleRate = static_cast<float>(rate);
    const bool lengthKnown = filesize_ > 0;

    // A chunk comes a million times in a GiB: a signal with no receiver is not raised, and
    // its text not made. Who receives is looked at again before each one, since a handler
    // of the one before may have connected a receiver.
    const qint64 held = transfer.held();
    if (chunkReceivers().rate)
        emit Rate(transfer.texts.rate(singleRate));
    if (chunkReceivers().timeLeft) {
        // Made for TimeLeft's receivers alone. Its division cannot overflow (the rate is at
        // least a byte a day, what is left at most 2^63 bytes, far below the largest single),
        // so making it only here changes no outcome.
        if (lengthKnown) {
            const double remaining
                = (static_cast<double>(filesize_) - static_cast<double>(transfer.received))
                / singleRate;
            if (!fitsSingle(remaining))
                return EndKind::Miscounted;
            remaining_ = static_cast<float>(remaining);
        }
        emit TimeLeft(lengthKnown ? transfer.texts.timeLeft(remaining_) : QString());
    }
    if (DownLoadProgressListener* listener = progressListener())
        listener->RecievedBytes(held);
    if (chunkReceivers().recievedBytes)
        emit RecievedBytes(held);
    if (lengthKnown) {
        const double percent
            = std::nearbyint(static_cast<double>(held) / static_cast<double>(filesize_) * 100);
        if (!(percent >= INT_MIN && percent <= INT_MAX))
            return EndKind::Miscounted;
        if (DownLoadProgressListener* listener = progressListener())
            listener->Percent(static_cast<int>(percent));
        if (chunkReceivers().percent)
            emit Percent(static_cast<int>(percent));
    }
    if (chunkReceivers().statusChange)
        emit StatusChange(kReceiving);
    return EndKind::Complete;
}

void DownLoadControl::finish(Transfer& transfer)
{
    const bool flushed = transfer.writePending() && transfer.file->flush();
    transfer.file->close();
    if (!flushed || transfer.file->error() != QFileDevice::NoError) {
        failTransfer(transfer, EndKind::WriteFailed);
        return;
    }
    inDL_ = false;
    noteRequest();
    end_.kind = EndKind::Complete;
    end_.code = 0;
    end_.held = transfer.held();
    emit DLComplete();
    emit StatusChange(QStringLiteral("Download Successful!"));
    i1_->Cancel();
}

void DownLoadControl::failTransfer(Transfer& transfer, EndKind kind)
{
    if (transfer.file) {
        transfer.writePending(); // the bytes that came stay for a resume
        transfer.file->close();
    }
    noteRequest();
    end_.kind = kind;
    end_.code = static_cast<int>(Code::BrokenTransfer);
    end_.held = transfer.held();
    emit DLError(QStringLiteral("Error Downloading File from : ") + url_);
    emit StatusChange(QStringLiteral("Download Aborted Due To Error In Download!"));
    raiseCode(Code::BrokenTransfer);
    i1_->Cancel();
}

} // namespace download
