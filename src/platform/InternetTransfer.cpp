// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InternetTransfer.h"

#include "platform/CurlSetup.h"
#include "platform/ResponseHead.h"
#include "platform/TransferRequest.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

namespace {

// The most memory set aside before any byte of a chunk has come: a chunk of 100 MiB reserves 4
// MiB, and the array grows past that only as the body arrives.
constexpr qint64 kMostReservedPerChunk = 4 * 1024 * 1024;

// Splits at LF and lets the trimming take off the CR, so "Range: bytes=10-\r\n" gives the single
// line "Range: bytes=10-"; the empty piece after the last line end is dropped.
std::vector<std::string> headerLinesOf(const QString& text)
{
    std::vector<std::string> lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    }
    return lines;
}

int atLeastOne(int milliseconds)
{
    return std::max(milliseconds, 1);
}

} // namespace

InternetTransfer::InternetTransfer(QObject* parent)
    : QObject(parent)
{
    initialiseCurl();
}

InternetTransfer::~InternetTransfer()
{
    Cancel();
}

QString InternetTransfer::fetchableAddress(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    const int mark = text.indexOf(QLatin1String("://"));
    bool hasScheme = mark > 0;
    for (int i = 0; hasScheme && i < mark; ++i) {
        const QChar c = text.at(i);
        hasScheme = c.unicode() < 128
            && (c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-')
                || c == QLatin1Char('.'));
    }
    if (!hasScheme)
        return QStringLiteral("http://") + text;
    const QString scheme = text.left(mark).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return text;
}

bool InternetTransfer::Execute(
    const QString& address, const QString& operation, const QString& requestHeaders)
{
    // Comes before the checks, so an Execute that is refused also leaves the earlier request
    // dropped.
    Cancel();
    if (operation.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0)
        return false;
    const QString target = fetchableAddress(address.isEmpty() ? url_ : address);
    if (target.isEmpty())
        return false;

    RequestSetup setup;
    // Blanks and non-ASCII letters are sent percent-encoded, as a browser does.
    const QUrl url(target, QUrl::TolerantMode);
    setup.address = url.isValid() ? url.toEncoded().toStdString() : target.toStdString();
    setup.route = routeFor(target);
    setup.headerLines = headerLinesOf(requestHeaders);

    // The bounds are copied into the request here, which is why the setters do not touch one
    // already running. The capacity is raised to at least 1 before the cast, since a negative
    // value would turn into a huge unsigned one.
    auto request = std::make_shared<TransferRequest>(
        static_cast<std::size_t>(std::max<qint64>(bufferBytes_, 1)),
        TransferBounds { connectTimeoutMs_, headTimeoutMs_, stallTimeoutMs_, lowestRateWindowMs_,
            lowestRateBytes_ });
    if (!request->start(setup))
        return false;
    // Kept only once it has started. After a failed start request_ stays empty, so errorText() is
    // empty too and the return value is the only sign of the failure.
    request_ = std::move(request);
    return true;
}

bool InternetTransfer::StillExecuting() const
{
    return request_ && !request_->headIn() && !request_->ended();
}

void InternetTransfer::waitWhileExecuting()
{
    // Held here: a slot that cancels or replaces the request during the wait leaves this
    // one alive until the wait has returned.
    if (const std::shared_ptr<TransferRequest> request = request_)
        request->waitForHead();
}

std::optional<QString> InternetTransfer::GetHeader() const
{
    if (!request_ || !request_->headIn())
        return std::nullopt;
    const std::string& head = request_->head();
    // Latin-1 maps each byte to one character, so no byte of the head is lost or refused in
    // decoding, whatever the server sent.
    return QString::fromLatin1(head.data(), static_cast<qsizetype>(head.size()));
}

std::optional<QString> InternetTransfer::GetHeader(const QString& name) const
{
    const std::optional<QString> head = GetHeader();
    if (!head)
        return std::nullopt;
    return headerValue(*head, name);
}

bool InternetTransfer::GetChunk(qint64 size, QByteArray& chunk)
{
    // Shrinking keeps the array's memory, so a reader reusing one array allocates nothing.
    chunk.resize(0);
    return appendUpTo(size, chunk);
}

bool InternetTransfer::AppendChunk(qint64 size, QByteArray& buffer)
{
    const qsizetype start = buffer.size();
    if (appendUpTo(size, buffer))
        return true;
    // Bytes gathered before the failure may already stand behind the caller's content; cutting
    // back to the old length removes them.
    buffer.resize(start);
    return false;
}

bool InternetTransfer::appendUpTo(qint64 size, QByteArray& buffer)
{
    if (!request_ || size < 0)
        return false;
    // When the whole chunk is buffered it is copied without a pass of the event loop, so no other
    // handler runs during such a read.
    if (size > 0 && request_->available() >= static_cast<std::size_t>(size)) {
        request_->take(buffer, static_cast<std::size_t>(size));
        return true;
    }
    return gatherChunk(request_, size, buffer);
}

bool InternetTransfer::gatherChunk(
    std::shared_ptr<TransferRequest> request, qint64 size, QByteArray& buffer)
{
    const qsizetype start = buffer.size();
    buffer.reserve(start + static_cast<qsizetype>(std::min(size, kMostReservedPerChunk)));
    // Counted from `start`, because AppendChunk may pass a buffer that already holds earlier
    // chunks.
    const auto gathered = [&] { return static_cast<qint64>(buffer.size() - start); };
    while (gathered() < size) {
        // Buffered bytes are looked at before the end of the request, so what came in before the
        // end is still handed out. With a size of 10 and 4 bytes left of a body that ended well,
        // the first turn takes 4, the second finds none and leaves the loop, and the caller gets 4
        // bytes and true.
        if (request->available() > 0) {
            request->take(buffer, static_cast<std::size_t>(size - gathered()));
            continue;
        }
        if (request->ended())
            break;
        request->waitForBody();
    }
    // Looked at after the loop, since the cancel may have come from a slot during the wait; bytes
    // already taken from the dropped request are removed again.
    if (request->cancelled()) {
        buffer.resize(start);
        return false;
    }
    // A failed body ends with an error, never with a short read that looks like its end.
    return !(request->failed() && request->available() == 0 && gathered() < 2);
}

void InternetTransfer::Cancel()
{
    if (!request_)
        return;
    // A reader waiting in the loop still holds the request and finds it cancelled.
    request_->cancel();
    // Letting go of the pointer would not end the request while a waiting reader shares it, so
    // cancel() has to come first.
    request_.reset();
}

int InternetTransfer::ResponseCode() const
{
    return request_ && request_->headIn() ? request_->status() : 0;
}

qint64 InternetTransfer::bufferedBytes() const
{
    return request_ ? static_cast<qint64>(request_->available()) : 0;
}

// The text belongs to the request, so it is gone after Cancel or the next Execute; read it before
// either.
QString InternetTransfer::errorText() const
{
    return request_ ? QString::fromStdString(request_->error()) : QString();
}

bool InternetTransfer::timedOut() const
{
    return request_ && request_->timedOut();
}

bool InternetTransfer::stalled() const
{
    return request_ && request_->stalled();
}

// Asks the request only once it has failed; one that is still running or ended well gives None.
// unfollowedRedirect and tunnelRefusal follow the same rule with 0.
RedirectRefusal InternetTransfer::redirectRefusal() const
{
    return request_ && request_->failed() ? request_->redirectRefusal() : RedirectRefusal::None;
}

int InternetTransfer::unfollowedRedirect() const
{
    return request_ && request_->failed() ? request_->unfollowedRedirect() : 0;
}

int InternetTransfer::tunnelRefusal() const
{
    return request_ && request_->failed() ? request_->tunnelRefusal() : 0;
}

void InternetTransfer::setConnectTimeout(int milliseconds)
{
    connectTimeoutMs_ = atLeastOne(milliseconds);
}

void InternetTransfer::setHeadTimeout(int milliseconds)
{
    headTimeoutMs_ = atLeastOne(milliseconds);
}

void InternetTransfer::setStallTimeout(int milliseconds)
{
    stallTimeoutMs_ = atLeastOne(milliseconds);
}

void InternetTransfer::setLowestRate(long long bytes, int windowMilliseconds)
{
    // The byte count is kept as given; only the window is raised to at least 1. The defaults,
    // 307200 bytes in 300000 ms, come to an average of 1024 bytes a second.
    lowestRateBytes_ = bytes;
    lowestRateWindowMs_ = atLeastOne(windowMilliseconds);
}

} // namespace platform
