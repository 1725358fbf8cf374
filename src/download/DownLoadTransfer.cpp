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

namespace {

// How long one turn of a wait may sleep when nothing happens. The response head comes in
// through the loop itself (the transfer runs on the loop's socket notifiers), and
// Pause(false) arrives through the loop, so this only paces the "Paused." reports.
constexpr qint64 kWaitTurnMs = 100;

const QString kReceiving = QStringLiteral("Recieving File, Inputting DATA to File.");

// Small chunks are gathered to this size before they go to the file: one write of the
// system per 1 KiB chunk would cost more than receiving it.
constexpr qsizetype kWriteBlockBytes = 64 * 1024;
// The most room kept ahead for one chunk; a larger CHUNK grows the block as its bytes come.
constexpr qint64 kMostReservedChunkBytes = 4 * 1024 * 1024;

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
    std::unique_ptr<QFile> file;
    qint64 chunkSize = 0;
    qint64 existing = 0; // bytes the file held before a resume
    qint64 received = 0; // bytes received by this call
    qint64 lastChunk = 0; // bytes of the chunk received last
    download::TransferTexts texts;
    // Received chunks not yet written. Each chunk is received straight behind the ones
    // before it, so its bytes are copied once on their way from the buffer to the file.
    QByteArray pending;

    // Takes the next chunk from the source; false when the transfer failed.
    bool receiveChunk(platform::InternetTransfer& source)
    {
        if (pending.capacity() == 0)
            pending.reserve(kWriteBlockBytes + std::min(chunkSize, kMostReservedChunkBytes));
        const qsizetype before = pending.size();
        if (!source.AppendChunk(chunkSize, pending))
            return false;
        lastChunk = pending.size() - before;
        received += lastChunk;
        return true;
    }
    // The chunk just received goes on to the file once a block is full; false when the file
    // refused a write.
    bool storeChunk() { return pending.size() < kWriteBlockBytes || writePending(); }
    // Everything stored so far goes to the file: before it is closed, and while it waits.
    bool writePending()
    {
        if (pending.isEmpty())
            return true;
        const bool written = file->write(pending) == pending.size();
        pending.resize(0);
        return written;
    }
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
    // without a head, which the caller reports as a header failure.
    platform::EventWait(platform::Deadline::never(), [this] { return !i1_->StillExecuting(); })
        .turn(kWaitTurnMs)
        .run();
}

void DownLoadControl::waitWhilePaused()
{
    // No deadline and no cancel test: the pause lasts until the host calls Pause(false).
    // Each turn reports the pause once more.
    while (cPause_) {
        platform::EventWait(platform::Deadline::in(kWaitTurnMs), [this] { return !cPause_; }).run();
        emit StatusChange(QStringLiteral("Paused."));
    }
}

void DownLoadControl::failHeaders()
{
    emit DLError(QStringLiteral("Error Reading File Headers."));
    emit StatusChange(QStringLiteral("Error Reading File Headers!"));
    emit DLECode(3);
}

void DownLoadControl::GetFileInformation()
{
    if (cCancel_)
        cCancel_ = false;
    if (onlineCheck_) {
        connected_ = TestConnection();
        if (!connected_) {
            emit DLECode(5);
            emit DLError(QStringLiteral("No Connection Found!"));
            emit StatusChange(QStringLiteral("Download aborted, no connection present!"));
            return;
        }
    }
    i1_->setURL(url_);
    if (!i1_->Execute({}, QStringLiteral("GET"))) {
        failHeaders();
        return;
    }
    emit StatusChange(QStringLiteral("Initiating Connection."));
    waitForResponseHead();
    emit StatusChange(QStringLiteral("Connection Accepted, Retrieving File Information."));

    const auto cancelled = [this] {
        cCancel_ = false;
        emit DLECode(4);
        emit StatusChange(QStringLiteral("cancelled."));
    };
    if (cCancel_) {
        cancelled();
        return;
    }
    const std::optional<QString> head = i1_->GetHeader();
    if (!head) {
        failHeaders();
        return;
    }
    const QString code = head->mid(9, 3);
    if (code == QLatin1String("401")) {
        emit StatusChange(QStringLiteral("Unauthorized Access, Download Terminated!"));
        emit DLECode(401);
        emit DLError(QStringLiteral("Unauthorized Access!"));
        resumeSupported_ = false;
        i1_->Cancel();
        fileExists_ = true;
        filesize_ = 0;
        return;
    }
    if (code == QLatin1String("403")) {
        emit StatusChange(QStringLiteral("Access Denied, Download Terminated!"));
        emit DLECode(403);
        emit DLError(QStringLiteral("Access Denied!"));
        resumeSupported_ = false;
        fileExists_ = true;
        filesize_ = 0;
        i1_->Cancel();
        return;
    }
    if (code == QLatin1String("404")) {
        emit DLError(QStringLiteral("File Not Found!"));
        emit StatusChange(QStringLiteral("File Not Found!"));
        emit DLECode(2);
        fileExists_ = false;
        filesize_ = 0;
        i1_->Cancel();
        return;
    }
    if (cCancel_) {
        cancelled();
        return;
    }
    if (head->mid(5, 3) == QLatin1String("1.1"))
        resumeSupported_ = true;
    fileExists_ = true;
    startTime_ = services_.timeOfDay() - 1;
    const std::optional<QString> length = i1_->GetHeader(QStringLiteral("Content-Length"));
    const std::optional<qint64> size = length ? download::contentLength(*length) : std::nullopt;
    if (!size) {
        failHeaders();
        return;
    }
    filesize_ = *size;
    emit StatusChange(QStringLiteral("Retrieving File Information Complete!"));
}

bool DownLoadControl::connectionGateRefuses()
{
    // No new test here: Connected is what the last GetFileInformation found.
    if (!onlineCheck_ || connected_)
        return false;
    emit DLECode(5);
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

void DownLoadControl::DownLoad()
{
    Transfer transfer;
    if (!prepareTransfer(transfer))
        return;
    if (keepType_) {
        const std::optional<QString> kept = download::KeepTypePath(url_, transfer.target);
        if (!kept) {
            failTransfer(transfer);
            return;
        }
        transfer.target = *kept;
    }
    const QString path = platform::nativePath(transfer.target);
    // An existing file goes, whatever PromptOverwrite says. A link there is removed as the
    // link itself (what it points at is never touched), so the file is then made afresh.
    // Anything else at that name (a pipe, a device, a folder) stays and the open refuses it.
    const QFileInfo existing(path);
    if ((existing.isFile() || existing.isSymLink()) && !QFile::remove(path)) {
        failTransfer(transfer);
        return;
    }
    receiveBody(transfer, path, true);
}

void DownLoadControl::DLResume()
{
    Transfer transfer;
    if (!prepareTransfer(transfer))
        return;
    const QString path = platform::nativePath(transfer.target);
    const QFileInfo partial(path);
    if (!partial.isFile()) {
        emit DLError(QStringLiteral("Resume File Not Found!"));
        emit DLECode(6);
        emit StatusChange(QStringLiteral("Resume File Not Found, Aborting Download!"));
        return;
    }
    if (!resumeSupported_) {
        emit DLError(QStringLiteral("Resume Not Supported!"));
        emit DLECode(7);
        emit StatusChange(QStringLiteral("Resume NotSupported, Aborting Download!"));
        return;
    }
    // A link is no partial file of this control's: appending through it would write into
    // whatever it points at, and its size would tell the server about that file. The open
    // below refuses a link too; this only keeps the request from being made.
    if (partial.isSymLink()) {
        failTransfer(transfer);
        return;
    }
    transfer.existing = partial.size();
    const QString range = QStringLiteral("Range: bytes=") + QString::number(transfer.existing)
        + QStringLiteral("-\r\n");
    if (!i1_->Execute({}, QStringLiteral("GET"), range)) {
        failTransfer(transfer);
        return;
    }
    waitForResponseHead();
    // Any other answer ends the resume as a failed transfer, before the file is opened: the
    // partial file stays as it was, ready for another try.
    if (!continuesAt(*i1_, transfer.existing)) {
        failTransfer(transfer);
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
    const QIODevice::OpenMode mode
        = QIODevice::WriteOnly | (fresh ? QIODevice::Truncate : QIODevice::Append);
    if (descriptor < 0 || !transfer.file->open(descriptor, mode, QFileDevice::AutoCloseHandle)) {
        if (descriptor >= 0)
            ::close(descriptor);
        transfer.file.reset();
        failTransfer(transfer);
        return;
    }
    emit StatusChange(
        QStringLiteral("Opening ") + transfer.target + QStringLiteral(" For DATA Input."));
    inDL_ = true;
    switch (chunkLoop(transfer)) {
    case Loop::Complete:
        finish(transfer);
        break;
    case Loop::Failed:
        failTransfer(transfer);
        break;
    case Loop::Cancelled:
        break;
    }
}

DownLoadControl::Loop DownLoadControl::chunkLoop(Transfer& transfer)
{
    for (;;) {
        if (cCancel_) {
            cCancel_ = false;
            transfer.writePending();
            transfer.file->close();
            emit DLECode(4);
            emit StatusChange(QStringLiteral("Cancelled."));
            return Loop::Cancelled;
        }
        if (!transfer.receiveChunk(*i1_))
            return Loop::Failed;
        if (!transfer.storeChunk())
            return Loop::Failed;
        if (!reportChunk(transfer))
            return Loop::Failed;
        // A paused download can be looked at (or copied) meanwhile: the file holds every
        // byte reported.
        if (cPause_ && !(transfer.writePending() && transfer.file->flush()))
            return Loop::Failed;
        if (cPause_)
            waitWhilePaused();
        // A short read of one byte ends the body just as an empty one does.
        if (transfer.lastChunk < 2)
            return Loop::Complete;
    }
}

// The five events of one chunk. False where the control's arithmetic fails (a division by
// zero, a number too large for its type): the transfer then ends as failed.
bool DownLoadControl::reportChunk(Transfer& transfer)
{
    const float elapsed = services_.timeOfDay() - startTime_;
    if (elapsed == 0)
        return false;
    const double rate = static_cast<double>(transfer.received) / elapsed;
    if (!fitsSingle(rate) || rate == 0)
        return false;
    const float singleRate = static_cast<float>(rate);
    const double remaining
        = (static_cast<double>(filesize_) - static_cast<double>(transfer.received)) / singleRate;
    if (!fitsSingle(remaining))
        return false;
    remaining_ = static_cast<float>(remaining);

    const qint64 held = transfer.existing + transfer.received;
    emit Rate(transfer.texts.rate(singleRate));
    emit TimeLeft(transfer.texts.timeLeft(remaining_));
    emit RecievedBytes(held);
    if (filesize_ == 0)
        return false;
    const double percent
        = std::nearbyint(static_cast<double>(held) / static_cast<double>(filesize_) * 100);
    if (!(percent >= INT_MIN && percent <= INT_MAX))
        return false;
    emit Percent(static_cast<int>(percent));
    emit StatusChange(kReceiving);
    return true;
}

void DownLoadControl::finish(Transfer& transfer)
{
    const bool flushed = transfer.writePending() && transfer.file->flush();
    transfer.file->close();
    if (!flushed || transfer.file->error() != QFileDevice::NoError) {
        failTransfer(transfer);
        return;
    }
    inDL_ = false;
    emit DLComplete();
    emit StatusChange(QStringLiteral("Download Successful!"));
    i1_->Cancel();
}

void DownLoadControl::failTransfer(Transfer& transfer)
{
    if (transfer.file) {
        transfer.writePending(); // the bytes that came stay for a resume
        transfer.file->close();
    }
    emit DLError(QStringLiteral("Error Downloading File from : ") + url_);
    emit StatusChange(QStringLiteral("Download Aborted Due To Error In Download!"));
    emit DLECode(1);
    i1_->Cancel();
}
