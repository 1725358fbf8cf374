#include "lookup/LCWinsock.h"

#include "lookup/HttpRequestPlan.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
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

bool connectBlocking(int socket, const sockaddr_in& address)
{
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINTR)
        return false;
    // Interrupted by a signal: the connect goes on in the background; wait for its end.
    pollfd fds{socket, POLLOUT, 0};
    while (poll(&fds, 1, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool watchSocket(int socket, NotifyTarget target)
{
    auto found = openSockets().find(socket);
    if (found == openSockets().end())
        return false;
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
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

}  // namespace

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
}

std::int32_t ResolveHost(const QString& host)
{
    const QByteArray name = host.toUtf8();
    if (name.isEmpty() || name.contains('\0'))
        return -1;
    in_addr dotted{};
    if (inet_aton(name.constData(), &dotted) != 0)
        return static_cast<std::int32_t>(dotted.s_addr);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &answer) != 0 || answer == nullptr)
        return -1;
    const auto* address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr);
    const auto result = static_cast<std::int32_t>(address->sin_addr.s_addr);
    freeaddrinfo(answer);
    return result;
}

int SetLinger(int socket, std::int16_t onOff, std::int16_t seconds)
{
    linger wanted{onOff, seconds};
    if (setsockopt(socket, SOL_SOCKET, SO_LINGER, &wanted, sizeof wanted) != 0)
        return -1;
    linger readBack{};
    socklen_t length = sizeof readBack;
    if (getsockopt(socket, SOL_SOCKET, SO_LINGER, &readBack, &length) != 0)
        return -1;
    return 0;
}

int ConnectSocket(const QString& host, int port, NotifyTarget target)
{
    StartWinsock();
    if (port < 1 || port > 65535) {
        CloseWinsock();
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const std::int32_t ip = ResolveHost(host);
    if (ip == -1) {
        CloseWinsock();
        return -1;
    }
    address.sin_addr.s_addr = static_cast<std::uint32_t>(ip);

    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0) {
        CloseWinsock();
        return -1;
    }
    openSockets()[socket].serial = ++lastSerial;
    // Linger on with no time: closing drops the connection at once.
    if (SetLinger(socket, 1, 0) != 0 || !connectBlocking(socket, address)
        || !watchSocket(socket, std::move(target))) {
        if (socket > 0)
            closesocket(socket);
        CloseWinsock();
        return -1;
    }
    return socket;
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

}  // namespace LCWinsock
