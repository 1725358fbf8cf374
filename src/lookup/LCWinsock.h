// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/HttpRequestPlan.h"
#include "lookup/NameResolver.h"
#include "lookup/TlsSession.h"
#include "platform/EventWait.h"
#include "platform/Network.h"
#include "platform/Process.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace lookup {

// The page fetch's own small HTTP/1.0 client on plain sockets. One call splits a page
// address, connects to the server (or to a proxy), sends one request and returns the
// socket; the reply arrives through notifications on the GUI thread, one at a time and in
// order, each of which runs the reply handler (lookup::ReplyReceiver). Socket handles are
// file descriptors; -1 means no socket or failure in every result. Everything here runs on
// the GUI thread. Name lookup and connect never block it: the calls that need them wait in
// the event loop (the window repaints, takes clicks, runs its timers, can be closed) for at
// most the connect time-out, and shutting the layer down (or CancelConnects) ends such a
// wait at once.
//
// The layer's state (its sockets, the connects in progress, the last error, the running
// fetch) is one object, LCWinsock::SocketLayer; the functions below work on the current one
// (SocketLayer::current()).
namespace LCWinsock {

// How long a name lookup and the connects after it may take together, in milliseconds.
constexpr int kDefaultConnectTimeoutMs = 20000;
// How long a connect to one address of a name runs alone before the next address is tried
// beside it (the connection attempt delay of Happy Eyeballs, RFC 8305).
constexpr int kAttemptDelayMs = 250;

// How a connect reaches a server: the resolver its names go through, how long the lookup
// and the connects after it (with a proxy's tunnel and TLS's handshakes) may take together,
// the clock that time is counted on (never null), and the authorities a secure connection
// trusts. The caller of a connect hands them in.
struct ConnectSettings {
    NameResolver resolver;
    int timeoutMs = kDefaultConnectTimeoutMs;
    platform::WaitClock* clock = &platform::WaitClock::system();
    CertificateTrust trust;

    // The machine's resolver, the default time-out and the system's certificate store.
    static ConnectSettings system();
};

// Why the last ConnectSocket or SendHttpRequest gave -1 (or None when it did not).
enum class ConnectFailure {
    None,
    BadAddress, // the address or the proxy text cannot be split (a port that is no number)
    NameNotFound, // the resolver knows no address of the host
    Refused, // every address refused the connection, or the proxy hung up on the tunnel
    TimedOut, // the lookup, the connects and the handshakes took longer than allowed
    ProxyRefused, // the proxy answered the tunnel's CONNECT with an error (status)
    CertificateRefused, // the certificate of the site or the proxy did not pass the check
    SecureChannelFailed, // TLS could not be spoken (the peer speaks no TLS, ...)
    Cancelled, // CancelConnects or the layer's shutdown gave the connect up
};
struct ConnectError {
    ConnectFailure failure = ConnectFailure::None;
    int status = 0; // ProxyRefused: the proxy's status code
    long certificateCheck = 0; // CertificateRefused: the check's X509_V_ERR_... code
};
ConnectError lastConnectError();

// What a read or close notification of a socket runs: the reply handler of the reply box.
using NotifyTarget = std::function<void()>;

// The network layer's bookkeeping. There is nothing to start on this system; the flag is
// kept because the layer is shut down once its last connection has ended.
bool winsockStarted();
bool StartWinsock(QString* description = nullptr);
// The layer's shutdown (the window's close): closes every socket of this module that is
// still open and ends every lookup and connect still waiting.
void CloseWinsock();
// What a path that ends one connection runs after closing its socket: shuts the layer down
// when that was its last business (no socket open, no lookup or connect in progress). It
// never touches another connection.
void ReleaseWinsock();
// Gives up every lookup and connect in progress: their sockets are closed now, and their
// ConnectSocket calls return -1 as soon as they run again, leaving the layer alone.
// Connected sockets are not touched. A new search ends the one before it with this.
void CancelConnects();

// IPv4 address of a dotted address or host name, in network byte order; -1 when the name
// has no IPv4 address or the lookup did not answer within the connect time-out (so
// 255.255.255.255 cannot be told from failure). Names go through the settings' resolver,
// waited for in the event loop.
std::int32_t ResolveHost(const QString& host, const ConnectSettings& settings);

// Sets the socket's linger option and reads it back: 0, or -1 when either call failed.
int SetLinger(int socket, std::int16_t onOff, std::int16_t seconds);

// Connects to host:port, then registers `target` for the socket's read and close
// notifications; the socket is non-blocking. The host may be a name, a dotted IPv4 address
// or an IPv6 address. A name's addresses (IPv4 and IPv6) race: the first address of the
// resolver's answer is tried first, then the two families in turn; each next address starts
// kAttemptDelayMs after the one before (at once when all before it were refused), every
// attempt goes on until one connection is made, and the others are then closed. So an
// address that never answers does not hide one that does. Lookup (through the settings'
// resolver) and connects wait in the event loop, together at most the settings' time-out.
// The connected socket, or -1 (the layer is then released, see ReleaseWinsock).
int ConnectSocket(
    const QString& host, int port, NotifyTarget target, const ConnectSettings& settings);

// One send call with all bytes: text goes as UTF-8 (the system's ANSI code page), a byte
// array as it is, anything else as its text. Bytes sent, 0 when there was nothing to send,
// -1 on failure (the socket is then closed and the layer released). A partial send is not
// completed.
int SendData(int socket, const QByteArray& data);
int SendData(int socket, const QString& data);
int SendData(int socket, const char* data);
int SendData(int socket, const QVariant& data);

// Fetches `address` with `method` ("GET", "POST"), through `proxy` ("host:port") when it is
// not empty, notifying `target` of the reply; a proxy login goes along as
// Proxy-Authorization (see planHttpRequest). The server is reached as the settings say (see
// ConnectSocket). An https address is spoken to over TLS, its certificate checked against
// the settings' trust and the address's host; through a proxy it goes through a CONNECT
// tunnel. A `secureProxy` is itself spoken to over TLS. The tunnel and the handshakes count
// against the connect's time-out. The connected socket with the request sent (also when the
// send failed: the socket is then already closed), or -1 (lastConnectError says why).
int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body, const ConnectSettings& settings);
int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body, const ProxyLogin& login,
    const ConnectSettings& settings);
int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body, const ProxyLogin& login, bool secureProxy,
    const ConnectSettings& settings);

// Receives at most `size` bytes (no flags) and allows the socket's next read notification:
// like the platform's notifications, a socket is notified again only after it was read.
// Over TLS the bytes are the decrypted ones; a close without TLS's close notice reads as a
// close (0), and bytes that wait decrypted are notified again without the socket's help.
// The receive's result; errno tells why when it is -1 (EWOULDBLOCK or EINTR: nothing there
// yet; ENOTSOCK: not an open socket of this module, nothing was read; EPROTO: the TLS
// stream is broken).
long Receive(int socket, char* buffer, long size);

// Closes a socket of this module and ends its notifications. A handle that is not an open
// socket of this module is left alone (it may already be reused for another file) and
// gives -1.
int closesocket(int socket);

// True while `socket` is a socket of this module that has not been closed.
bool isOpenSocket(int socket);

// A number that tells connections apart even when a closed socket's handle is reused by
// the next one: unique per connection made by ConnectSocket, 0 for a handle that is not an
// open socket of this module.
std::uint64_t connectionSerial(int socket);

// Callers of the socket module find these here too; they live in the platform layer, as
// neither has anything to do with sockets.
using platform::IsOnline;
using platform::RunAndWait;

} // namespace LCWinsock

} // namespace lookup
