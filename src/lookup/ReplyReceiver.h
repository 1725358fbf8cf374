// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/LCWinsock.h"
#include "lookup/ReplyTextBox.h"
#include "lookup/SocketLayer.h"
#include "platform/TextDecoding.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>

namespace lookup {

// The reply handler of the page fetch: each read or close notification of the fetch socket
// runs MouseUp, which takes one receive of at most 8192 bytes from the layer's `hSock` (the
// window's field) and appends it, decoded, to the reply box; a receive of 0 bytes (the
// server closed) or a failed one closes the socket, releases the network layer
// (SocketLayer::ReleaseWinsock: no other connection is touched) and sets `hSock` to 0, which
// ends the search's wait. The
// reply is decoded as one stream per connection, so a character split between two receives
// arrives whole, and what one connection held back never reaches another's reply. A reply
// ends the same way once kReplyLimit bytes have arrived: a page sent without end cannot fill
// the memory, and the player markers stand near the start of a page. Lives on the GUI
// thread.
class ReplyReceiver {
public:
    // `layer` is the window's socket layer and `box` its reply box; both outlive the
    // receiver. `repaint` asks the window to repaint (it should only schedule a paint).
    ReplyReceiver(LCWinsock::SocketLayer& layer, ReplyTextBox& box, std::function<void()> repaint);

    // The handler; a call while `hSock` is 0 or less reads nothing and only repaints.
    void MouseUp();

    // What SendHttpRequest needs to notify this handler.
    LCWinsock::NotifyTarget notifyTarget();

    // Appends what is held back of an unfinished character, when it came from the connection
    // in `hSock`. A fetch that ends without the server closing (the search's time ran out)
    // should call this before its text is read.
    void flush();

    static constexpr long kReceiveSize = 8192;
    // Bytes of one reply, as received on the socket, after which the fetch is ended.
    static constexpr qint64 kReplyLimit = 32 * 1024 * 1024;

private:
    void receiveOnce();
    void startStreamOfThisConnection();
    void reserveForTheReply();
    void endConnection();
    void endStream();

    LCWinsock::SocketLayer& layer_;
    ReplyTextBox& box_;
    std::function<void()> repaint_;
    std::array<char, kReceiveSize> buffer_ {};
    platform::StreamTextDecoder decoder_;
    std::uint64_t streamSerial_ = 0; // the connection whose bytes the decoder holds
    qint64 streamBytes_ = 0; // bytes received on that connection
};

} // namespace lookup
