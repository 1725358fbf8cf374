#include "lookup/LCWinsock.h"

#include "lookup/HttpRequestPlan.h"
#include "lookup/LoopWait.h"
#include "lookup/NameResolver.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <map>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LCWinsock {

namespace {

bool started = false;
std::uint64_t lastSerial = 0;

// The module's open sockets. A socket is notified through its notifier; after each
// notification the notifier stays off until the socket is read (Receive), so a socket
// nobody reads does not call its handler over and over.
struct OpenSocket {
    QPointer<QSocketNotifier> notifier;
    NotifyTarget target;
    std::uint64_t serial = 0;
};

std::map<int, OpenSocket>& openSockets()
{
    static std::map<int, OpenSocket> sockets;
    return sockets;
}

void dropNotifier(OpenSocket& open)
{
    if (QSocketNotifier* notifier = open.notifier.data()) {
        notifier->setEnabled(false);
        // Later: this may run inside the notifier's own signal.
        notifier->deleteLater();
    }
    open.notifier.clear();
}

// Counts the layer's shutdowns. Shutting the layer down cancels a lookup or connect that
// is still waiting, as it cancels a blocking call on the system this module came from; a
// wait notes the count when it starts and gives up when it changes.
std::uint64_t shutdowns = 0;

int connectTimeoutMs = kDefaultConnectTimeoutMs;

std::function<bool()> layerShutDownSince(std::uint64_t count)
{
    return [count] { return shutdowns != count; };
}

void setPort(HostAddress& address, int port)
{
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (address.family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = networkPort;
    else
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = networkPort;
}

// Waits in the event loop for a connect in progress to end: the socket becomes writable
// when it is made or refused. False when the time ran out or the socket was closed under
// the wait (the layer shut down); the socket is then no longer touched here.
bool waitUntilConnected(int socket, std::uint64_t serial, const QDeadlineTimer& deadline)
{
    auto writable = std::make_shared<bool>(false);
    auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Write);
    openSockets()[socket].notifier = notifier;
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [writable, notifier] {
        notifier->setEnabled(false);
        *writable = true;
    });
    const auto closed = [socket, serial] { return connectionSerial(socket) != serial; };
    waitInEventLoop(deadline, [&] { return *writable || closed(); });
    if (closed())
        return false;
    dropNotifier(openSockets()[socket]);
    int error = 0;
    socklen_t length = sizeof error;
    return *writable && getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0
        && error == 0;
}

// A new non-blocking socket connected to `address`, or -1 (a socket made for it is closed
// again, unless the layer's shutdown closed it already).
int connectTo(HostAddress address, int port, const QDeadlineTimer& deadline)
{
    setPort(address, port);
    const int socket
        = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (socket < 0)
        return -1;
    const std::uint64_t serial = ++lastSerial;
    openSockets()[socket].serial = serial;
    // Linger on with no time: closing drops the connection at once.
    bool connected = SetLinger(socket, 1, 0) == 0;
    if (connected
        && ::connect(socket, reinterpret_cast<const sockaddr*>(&address.storage), address.length)
            != 0)
        connected = (errno == EINPROGRESS || errno == EINTR)
            && waitUntilConnected(socket, serial, deadline);
    if (connected)
        return socket;
    if (connectionSerial(socket) == serial)
        closesocket(socket);
    return -1;
}

bool watchSocket(int socket, NotifyTarget target)
{
    auto found = openSockets().find(socket);
    if (found == openSockets().end())
        return false;
    auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Read);
    found->second.notifier = notifier;
    found->second.target = std::move(target);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [socket, notifier] {
        auto it = openSockets().find(socket);
        if (it == openSockets().end() || it->second.notifier != notifier)
            return;
        notifier->setEnabled(false);
        // A copy: the handler may close the socket and so drop the entry.
        const NotifyTarget target = it->second.target;
        if (target)
            target();
    });
    return true;
}

} // namespace

bool winsockStarted()
{
    return started;
}

bool StartWinsock(QString* description)
{
    if (!started) {
        started = true;
        if (description)
            *description = QStringLiteral("POSIX sockets");
    }
    return started;
}

void CloseWinsock()
{
    // Shutting the layer down ends every connection it still has, as it always did.
    auto& sockets = openSockets();
    while (!sockets.empty())
        closesocket(sockets.begin()->first);
    started = false;
    ++shutdowns;
}

std::int32_t ResolveHost(const QString& host)
{
    const HostAddresses addresses
        = lookUpHost(host, QDeadlineTimer(connectTimeoutMs), layerShutDownSince(shutdowns));
    for (const HostAddress& address : addresses) {
        if (address.family() == AF_INET)
            return static_cast<std::int32_t>(
                reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr.s_addr);
    }
    return -1;
}

void setConnectTimeout(int milliseconds)
{
    connectTimeoutMs = milliseconds < 0 ? kDefaultConnectTimeoutMs : milliseconds;
}

int connectTimeout()
{
    return connectTimeoutMs;
}

int SetLinger(int socket, std::int16_t onOff, std::int16_t seconds)
{
    linger wanted { onOff, seconds };
    if (setsockopt(socket, SOL_SOCKET, SO_LINGER, &wanted, sizeof wanted) != 0)
        return -1;
    linger readBack {};
    socklen_t length = sizeof readBack;
    if (getsockopt(socket, SOL_SOCKET, SO_LINGER, &readBack, &length) != 0)
        return -1;
    return 0;
}

int ConnectSocket(const QString& host, int port, NotifyTarget target)
{
    StartWinsock();
    const auto shutDown = layerShutDownSince(shutdowns);
    if (port < 1 || port > 65535) {
        CloseWinsock();
        return -1;
    }
    // One bound for the lookup and every connect attempt together.
    const QDeadlineTimer deadline(connectTimeoutMs);
    int socket = -1;
    for (const HostAddress& address : lookUpHost(host, deadline, shutDown)) {
        if (shutDown())
            break;
        socket = connectTo(address, port, deadline);
        if (socket != -1)
            break;
    }
    if (socket != -1 && watchSocket(socket, std::move(target)))
        return socket;
    if (socket != -1)
        closesocket(socket);
    // A shutdown that cancelled the wait has already done this, and a second one would end
    // connections opened since (a search started during the wait).
    if (!shutDown())
        CloseWinsock();
    return -1;
}

int SendData(int socket, const QByteArray& data)
{
    if (data.isEmpty())
        return 0;
    if (!isOpenSocket(socket)) {
        errno = EBADF;
    } else {
        const ssize_t sent = ::send(socket, data.constData(), data.size(), MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<int>(sent);
    }
    closesocket(socket);
    CloseWinsock();
    return -1;
}

int SendData(int socket, const QString& data)
{
    return SendData(socket, data.toUtf8());
}

int SendData(int socket, const char* data)
{
    return SendData(socket, QByteArray(data));
}

int SendData(int socket, const QVariant& data)
{
    if (data.typeId() == QMetaType::QByteArray)
        return SendData(socket, data.toByteArray());
    return SendData(socket, data.toString());
}

int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body)
{
    const std::optional<HttpRequestPlan> plan = planHttpRequest(address, method, proxy, body);
    if (!plan) {
        CloseWinsock();
        return -1;
    }
    const int socket = ConnectSocket(plan->host, plan->port, std::move(target));
    if (socket == -1)
        return -1;
    SendData(socket, plan->request);
    return socket;
}

long Receive(int socket, char* buffer, long size)
{
    auto found = openSockets().find(socket);
    if (found == openSockets().end()) {
        // Not ours (or closed already): its number may belong to another file by now.
        errno = ENOTSOCK;
        return -1;
    }
    const ssize_t received = ::recv(socket, buffer, static_cast<std::size_t>(size), 0);
    const int error = errno;
    const bool wouldBlock
        = received < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR);
    if ((received > 0 || wouldBlock) && found->second.notifier)
        found->second.notifier->setEnabled(true);
    errno = error;
    return static_cast<long>(received);
}

int closesocket(int socket)
{
    auto found = openSockets().find(socket);
    if (found == openSockets().end()) {
        errno = EBADF;
        return -1;
    }
    dropNotifier(found->second);
    openSockets().erase(found);
    return ::close(socket);
}

bool isOpenSocket(int socket)
{
    return openSockets().count(socket) > 0;
}

std::uint64_t connectionSerial(int socket)
{
    const auto found = openSockets().find(socket);
    return found == openSockets().end() ? 0 : found->second.serial;
}

} // namespace LCWinsock
