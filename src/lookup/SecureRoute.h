// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/HttpRequestPlan.h"
#include "lookup/LCWinsock.h"
#include "lookup/TlsSession.h"

#include <functional>
#include <memory>
#include <vector>

namespace lookup {

// What lies between a connected socket and the request: TLS to an https:// proxy, the
// CONNECT tunnel through a proxy, TLS to an https site (over the proxy's TLS when there is
// one). Set up step by step on a non-blocking socket; every wait for the socket is the
// caller's, in the event loop.
namespace LCWinsock {

// The TLS sessions of one connection, the site's on top. Without any, bytes go to the
// socket as they are.
class SecureChannel {
public:
    SecureChannel() = default;
    ~SecureChannel();
    SecureChannel(const SecureChannel&) = delete;
    SecureChannel& operator=(const SecureChannel&) = delete;

    bool isEmpty() const { return sessions_.empty(); }
    TlsSession* top() const { return sessions_.empty() ? nullptr : sessions_.back().get(); }
    void add(std::unique_ptr<TlsSession> session) { sessions_.push_back(std::move(session)); }

private:
    std::vector<std::unique_ptr<TlsSession>> sessions_;
};

// Waits until the socket can be read (or written, when `forWrite`); false when the
// connect's time is over or it was given up.
using SocketWait = std::function<bool(bool forWrite)>;

// The tunnel's answer may be this long at most.
constexpr int kMostTunnelHeadBytes = 16 * 1024;

// Makes the TLS sessions and the tunnel the plan asks for, over `socket`, into `channel`.
// ConnectFailure::None when the request can go; TimedOut when a wait returned false.
ConnectError openRoute(int socket, const HttpRequestPlan& plan, const CertificateTrust& trust,
    SecureChannel& channel, const SocketWait& wait);

// One read or write through the channel's top session, or on the socket without one.
// As LCWinsock::Receive: bytes, 0 at the peer's close, -1 with errno (EWOULDBLOCK: not yet).
long channelRead(int socket, const SecureChannel& channel, char* buffer, long size);
long channelWrite(int socket, const SecureChannel& channel, const char* data, long size);

// The status of a tunnel's answer head (its first line), 0 when it has none.
int tunnelStatus(const QByteArray& head);

} // namespace LCWinsock

} // namespace lookup
