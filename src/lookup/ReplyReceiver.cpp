#include "lookup/ReplyReceiver.h"

#include <cerrno>

namespace lookup {

ReplyReceiver::ReplyReceiver(int& hSock, ReplyTextBox& box, std::function<void()> repaint)
    : hSock_(hSock)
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
    if (hSock_ > 0) {
        // A new connection starts a new stream: what an abandoned one held back is dropped.
        const std::uint64_t serial = LCWinsock::connectionSerial(hSock_);
        if (serial != streamSerial_) {
            decoder_.reset();
            streamSerial_ = serial;
        }
        const long received = LCWinsock::Receive(hSock_, buffer_.data(), kReceiveSize);
        const int error = errno;
        if (received > 0) {
            const QString piece = decoder_.decode(QByteArrayView(buffer_.data(), received));
            if (!piece.isEmpty())
                box_.append(piece);
        } else if (received < 0 && (error == EWOULDBLOCK || error == EAGAIN || error == EINTR)) {
            // Nothing there yet: wait for the next notification.
        } else {
            endStream();
            LCWinsock::closesocket(hSock_);
            LCWinsock::CloseWinsock();
            hSock_ = 0;
        }
    }
    if (repaint_)
        repaint_();
}

void ReplyReceiver::flush()
{
    endStream();
}

void ReplyReceiver::endStream()
{
    const QString rest = decoder_.finish();
    if (!rest.isEmpty())
        box_.append(rest);
    streamSerial_ = 0;
}

}  // namespace lookup
