// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/ReplyReceiver.h"

#include <algorithm>
#include <cerrno>

namespace lookup {

ReplyReceiver::ReplyReceiver(
    LCWinsock::SocketLayer& layer, ReplyTextBox& box, std::function<void()> repaint)
    : layer_(layer)
    , box_(box)
    , repaint_(std::move(repaint))
{
}

LCWinsock::NotifyTarget ReplyReceiver::notifyTarget()
{
    return [this] { MouseUp(); };
}

void ReplyReceiver::MouseUp()
{
    if (layer_.hSock > 0)
        receiveOnce();
    if (repaint_)
        repaint_();
}

void ReplyReceiver::receiveOnce()
{
    startStreamOfThisConnection();
    const long wanted
        = static_cast<long>(std::min<qint64>(kReceiveSize, kReplyLimit - streamBytes_));
    const long received = layer_.Receive(layer_.hSock, buffer_.data(), wanted);
    const int error = errno;
    if (received > 0) {
        if (streamBytes_ == 0)
            reserveForTheReply();
        streamBytes_ += received;
        const QString piece = decoder_.decode(QByteArrayView(buffer_.data(), received));
        if (!piece.isEmpty())
            box_.append(piece);
        // The rest of the page is not read: the fetch ends as if the server had closed.
        if (streamBytes_ >= kReplyLimit)
            endConnection();
    } else if (received < 0 && (error == EWOULDBLOCK || error == EAGAIN || error == EINTR)) {
        // Nothing there yet: wait for the next notification.
    } else {
        endConnection();
    }
}

void ReplyReceiver::startStreamOfThisConnection()
{
    // A new connection starts a new stream: what an abandoned one held back is dropped.
    const std::uint64_t serial = layer_.connectionSerial(layer_.hSock);
    if (serial != streamSerial_) {
        decoder_.reset();
        streamSerial_ = serial;
        streamBytes_ = 0;
    }
}

void ReplyReceiver::reserveForTheReply()
{
    // The room for the longest reply is made when its first bytes come: a reply then grows
    // in place from its first piece to its last, in a fresh window as in one that searched
    // before, instead of being moved to ever larger blocks. Room never written costs no
    // memory. Every byte decodes to at most one UTF-16 unit; the decoder may hold back up to
    // three bytes of an unfinished character.
    constexpr qint64 kHeldBack = 3;
    box_.reserveMore(kReplyLimit + kHeldBack);
}

void ReplyReceiver::endConnection()
{
    endStream();
    layer_.closesocket(layer_.hSock);
    // Only this connection ends: one that a new search is making meanwhile goes on.
    layer_.ReleaseWinsock();
    layer_.hSock = 0;
}

void ReplyReceiver::flush()
{
    endStream();
}

void ReplyReceiver::endStream()
{
    // What is held back belongs to the connection it came from: of a fetch that a new one
    // replaced, nothing reaches the new reply.
    const QString rest = decoder_.finish();
    const bool ofThisConnection
        = streamSerial_ != 0 && streamSerial_ == layer_.connectionSerial(layer_.hSock);
    if (ofThisConnection && !rest.isEmpty())
        box_.append(rest);
    streamSerial_ = 0;
    streamBytes_ = 0;
}

} // namespace lookup
