// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/SecureRoute.h"

#include "platform/ResponseHead.h"

#include <cerrno>

#include <sys/socket.h>

namespace lookup {

namespace LCWinsock {

namespace {

ConnectError failed(ConnectFailure failure, int status = 0, long check = 0)
{
    return { failure, status, check };
}

// Whether the last read or write that gave EWOULDBLOCK waits to write.
bool waitsToWrite(const SecureChannel& channel, bool plainWrite)
{
    const TlsSession* top = channel.top();
    return top ? top->lastWant() == TlsSession::Step::WantWrite : plainWrite;
}

ConnectError handshake(TlsSession& session, const SocketWait& wait)
{
    for (;;) {
        const TlsSession::Step step = session.handshake();
        if (step == TlsSession::Step::Done)
            return {};
        if (step == TlsSession::Step::Failed)
            return session.fault() == TlsFault::CertificateRefused
                ? failed(ConnectFailure::CertificateRefused, 0, session.certificateCheck())
                : failed(ConnectFailure::SecureChannelFailed);
        if (!wait(step == TlsSession::Step::WantWrite))
            return failed(ConnectFailure::TimedOut);
    }
}

ConnectError startSession(int socket, const QString& peer, const CertificateTrust& trust,
    SecureChannel& channel, const SocketWait& wait)
{
    std::unique_ptr<TlsSession> session = TlsSession::start(socket, channel.top(), peer, trust);
    if (!session)
        return failed(ConnectFailure::SecureChannelFailed);
    TlsSession& made = *session;
    channel.add(std::move(session));
    return handshake(made, wait);
}

ConnectError sendAll(
    int socket, const SecureChannel& channel, const QByteArray& bytes, const SocketWait& wait)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const long n = channelWrite(socket, channel, bytes.constData() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && (errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR)) {
            if (!wait(waitsToWrite(channel, true)))
                return failed(ConnectFailure::TimedOut);
            continue;
        }
        return failed(ConnectFailure::Refused);
    }
    return {};
}

// Reads the tunnel's answer head one byte at a time, so nothing of what follows it (the
// site's TLS) is taken with it.
ConnectError readTunnelAnswer(int socket, const SecureChannel& channel, const SocketWait& wait)
{
    QByteArray head;
    while (!head.endsWith("\r\n\r\n") && !head.endsWith("\n\n")) {
        if (head.size() >= kMostTunnelHeadBytes)
            return failed(ConnectFailure::SecureChannelFailed);
        char byte = 0;
        const long n = channelRead(socket, channel, &byte, 1);
        if (n == 1) {
            head.append(byte);
            continue;
        }
        if (n < 0 && (errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR)) {
            if (!wait(waitsToWrite(channel, false)))
                return failed(ConnectFailure::TimedOut);
            continue;
        }
        // The proxy hung up without an answer.
        return failed(ConnectFailure::Refused);
    }
    const int status = tunnelStatus(head);
    if (status >= 200 && status <= 299)
        return {};
    if (status < 100)
        return failed(ConnectFailure::SecureChannelFailed);
    return failed(ConnectFailure::ProxyRefused, status);
}

} // namespace

SecureChannel::~SecureChannel()
{
    // The site's session reads through the proxy's: it goes first.
    while (!sessions_.empty())
        sessions_.pop_back();
}

int tunnelStatus(const QByteArray& head)
{
    const int lineEnd = head.indexOf('\n');
    const QByteArray line = lineEnd < 0 ? head : head.left(lineEnd);
    if (!line.startsWith("HTTP/"))
        return 0;
    return platform::statusOfLine(line.toStdString());
}

long channelRead(int socket, const SecureChannel& channel, char* buffer, long size)
{
    if (TlsSession* top = channel.top())
        return top->read(buffer, size);
    return static_cast<long>(::recv(socket, buffer, static_cast<std::size_t>(size), 0));
}

long channelWrite(int socket, const SecureChannel& channel, const char* data, long size)
{
    if (TlsSession* top = channel.top())
        return top->write(data, size);
    return static_cast<long>(::send(socket, data, static_cast<std::size_t>(size), MSG_NOSIGNAL));
}

ConnectError openRoute(int socket, const HttpRequestPlan& plan, const CertificateTrust& trust,
    SecureChannel& channel, const SocketWait& wait)
{
    if (plan.secureProxy) {
        const ConnectError error = startSession(socket, plan.host, trust, channel, wait);
        if (error.failure != ConnectFailure::None)
            return error;
    }
    if (!plan.tunnelRequest.isEmpty()) {
        ConnectError error = sendAll(socket, channel, plan.tunnelRequest, wait);
        if (error.failure == ConnectFailure::None)
            error = readTunnelAnswer(socket, channel, wait);
        if (error.failure != ConnectFailure::None)
            return error;
    }
    if (plan.secure)
        return startSession(socket, plan.siteHost, trust, channel, wait);
    return {};
}

} // namespace LCWinsock

} // namespace lookup
