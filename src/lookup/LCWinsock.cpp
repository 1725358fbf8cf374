// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/LCWinsock.h"

#include "lookup/HttpRequestPlan.h"
#include "lookup/NameResolver.h"
#include "lookup/SecureRoute.h"
#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LCWinsock {

namespace {

bool started = false;
std::uint64_t lastSerial = 0;
ConnectError lastError;

// The module's open sockets. A socket is notified through its notifier; after each
// notification the notifier stays off until the socket is read (Receive), so a socket
// nobody reads does not call its handler over and over. A socket still connecting belongs
// to a ConnectSocket call in progress.
struct OpenSocket {
    QPointer<QSocketNotifier> notifier;
    NotifyTarget target;
    std::uint64_t serial = 0;
    bool connecting = false;
    // The TLS sessions the socket's bytes go through; none for plain HTTP.
    std::shared_ptr<SecureChannel> channel;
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

// Counts the cancellations of lookups and connects in progress (CancelConnects, and the
// layer's shutdown, so that a connect still waiting in the event loop when the window closes
// gives up at once instead of at its time-out). A ConnectSocket call notes the count when it
// starts and gives up when it changes.
std::uint64_t cancels = 0;

// The ConnectSocket calls in progress that were not cancelled, by a number of their own.
std::set<std::uint64_t>& connectsInProgress()
{
    static std::set<std::uint64_t> calls;
    return calls;
}
std::uint64_t lastConnectCall = 0;

std::function<bool()> cancelledSince(std::uint64_t count)
{
    return [count] { return cancels != count; };
}

// Marks one ConnectSocket call as in progress for as long as it runs (or until it is
// cancelled).
class ConnectInProgress {
public:
    ConnectInProgress()
        : number_(++lastConnectCall)
    {
        connectsInProgress().insert(number_);
    }
    ~ConnectInProgress() { end(); }
    ConnectInProgress(const ConnectInProgress&) = delete;
    ConnectInProgress& operator=(const ConnectInProgress&) = delete;
    void end() { connectsInProgress().erase(number_); }

private:
    std::uint64_t number_;
};

void setPort(HostAddress& address, int port)
{
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (address.family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = networkPort;
    else
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = networkPort;
}

// One connect of a race: its socket, and whether the socket has become writable (the
// connect was made or refused) since the attempt started.
struct Attempt {
    int socket = -1;
    std::shared_ptr<bool> writable;
};

// Starts a non-blocking connect to `address`. The attempt, or nothing when the socket could
// not be made or the connect was refused at once.
std::optional<Attempt> startAttempt(HostAddress address, int port)
{
    setPort(address, port);
    const int socket
        = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (socket < 0)
        return std::nullopt;
    OpenSocket& open = openSockets()[socket];
    open.serial = ++lastSerial;
    open.connecting = true;
    // Linger on with no time: closing drops the connection at once.
    if (SetLinger(socket, 1, 0) != 0) {
        closesocket(socket);
        return std::nullopt;
    }
    Attempt attempt { socket, std::make_shared<bool>(false) };
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address.storage), address.length)
        == 0) {
        *attempt.writable = true;
        return attempt;
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        closesocket(socket);
        return std::nullopt;
    }
    auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Write);
    open.notifier = notifier;
    QObject::connect(
        notifier, &QSocketNotifier::activated, notifier, [writable = attempt.writable, notifier] {
            notifier->setEnabled(false);
            *writable = true;
        });
    return attempt;
}

bool connectSucceeded(int socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

void closeAll(std::vector<Attempt>& racing)
{
    for (const Attempt& attempt : racing)
        closesocket(attempt.socket);
    racing.clear();
}

// Looks at the attempts whose connect has ended: a refused one is closed and dropped (and the
// next address may start at once); a made one wins, and every other attempt is closed. The
// winning socket, or -1 while none has won.
int settleEnded(std::vector<Attempt>& racing, platform::Deadline& nextStart)
{
    for (auto it = racing.begin(); it != racing.end();) {
        if (!*it->writable) {
            ++it;
            continue;
        }
        const int socket = it->socket;
        it = racing.erase(it);
        if (connectSucceeded(socket)) {
            closeAll(racing);
            // Still connecting until ConnectSocket returns: a tunnel or a handshake may follow.
            dropNotifier(openSockets()[socket]);
            return socket;
        }
        closesocket(socket);
        nextStart = platform::Deadline::in(0, nextStart.clock());
    }
    return -1;
}

// Waits in the event loop until one of the racing connects has ended (made or refused),
// `until` passes or the race is cancelled. The socket's notifier wakes the wait.
void waitForAConnectToEnd(const std::vector<Attempt>& racing, const platform::Deadline& until,
    const std::function<bool()>& cancelled)
{
    platform::EventWait(until, [&] {
        return cancelled() || std::any_of(racing.begin(), racing.end(), [](const Attempt& attempt) {
            return *attempt.writable;
        });
    }).run();
}

// Races connects to the addresses: each next address is started kAttemptDelayMs after the
// one before, or at once when an attempt was refused, and all attempts go on until one is
// made; that one wins and the others are closed. The winning socket, or -1 when every
// address failed or the deadline passed (the attempts are then closed), or when the race
// was cancelled (its sockets were closed by the cancellation and are not touched here).
int race(const HostAddresses& addresses, int port, const platform::Deadline& deadline,
    const std::function<bool()>& cancelled)
{
    std::vector<Attempt> racing;
    std::size_t next = 0;
    platform::Deadline nextStart = platform::Deadline::in(0, deadline.clock());
    for (;;) {
        if (cancelled())
            return -1;
        if (const int winner = settleEnded(racing, nextStart); winner != -1)
            return winner;
        if (deadline.passed()) {
            closeAll(racing);
            return -1;
        }
        if (next < addresses.size() && (racing.empty() || nextStart.passed())) {
            const std::optional<Attempt> attempt = startAttempt(addresses[next++], port);
            if (attempt)
                racing.push_back(*attempt);
            nextStart = platform::Deadline::in(attempt ? kAttemptDelayMs : 0, deadline.clock());
            continue;
        }
        if (racing.empty())
            return -1;
        const bool nextStartsFirst
            = deadline.isNever() || nextStart.remaining() < deadline.remaining();
        const platform::Deadline& until
            = next < addresses.size() && nextStartsFirst ? nextStart : deadline;
        waitForAConnectToEnd(racing, until, cancelled);
    }
}

// The bound of one lookup and the connects after it, on the clock the settings name.
platform::Deadline connectDeadline(const ConnectSettings& settings)
{
    return platform::Deadline::in(settings.timeoutMs, *settings.clock);
}

// Runs the socket's handler once, while it is still the connection `serial`.
void deliverNotice(int socket, std::uint64_t serial)
{
    auto it = openSockets().find(socket);
    if (it == openSockets().end() || it->second.serial != serial)
        return;
    if (QSocketNotifier* notifier = it->second.notifier.data())
        notifier->setEnabled(false);
    // A copy: the handler may close the socket and so drop the entry.
    const NotifyTarget target = it->second.target;
    if (target)
        target();
}

bool watchSocket(int socket, NotifyTarget target)
{
    auto found = openSockets().find(socket);
    if (found == openSockets().end())
        return false;
    auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Read);
    found->second.notifier = notifier;
    found->second.target = std::move(target);
    const std::uint64_t serial = found->second.serial;
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [socket, serial, notifier] {
        auto it = openSockets().find(socket);
        if (it != openSockets().end() && it->second.notifier == notifier)
            deliverNotice(socket, serial);
    });
    return true;
}

// TLS may hold decrypted bytes after a read, of which the socket gives no further notice:
// the handler is posted one, after whatever else is pending.
void noticeLater(int socket)
{
    const std::uint64_t serial = connectionSerial(socket);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [socket, serial] { deliverNotice(socket, serial); },
        Qt::QueuedConnection);
}

// Waits in the event loop until `socket` can be read or written, `deadline` passes or the
// connect is given up. The notifier belongs to the socket's entry, so a cancellation that
// closes the socket ends it too.
bool waitForSocket(int socket, bool forWrite, const platform::Deadline& deadline,
    const std::function<bool()>& cancelled)
{
    auto found = openSockets().find(socket);
    if (found == openSockets().end() || deadline.passed())
        return false;
    auto* notifier
        = new QSocketNotifier(socket, forWrite ? QSocketNotifier::Write : QSocketNotifier::Read);
    found->second.notifier = notifier;
    auto ready = std::make_shared<bool>(false);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [ready, notifier] {
        notifier->setEnabled(false);
        *ready = true;
    });
    platform::EventWait(deadline, [&] { return cancelled() || *ready; }).run();
    if (cancelled())
        return false;
    if (auto again = openSockets().find(socket); again != openSockets().end())
        dropNotifier(again->second);
    return *ready;
}

// Looks the host up and races connects to its addresses; the socket is connected but not
// watched yet. -1 with lastError set when that fails.
int connectTo(const QString& host, int port, const ConnectSettings& settings,
    const platform::Deadline& deadline, const std::function<bool()>& cancelled)
{
    if (port < 1 || port > 65535) {
        lastError = { ConnectFailure::BadAddress };
        return -1;
    }
    const HostAddresses addresses = lookUpHost(host, settings.resolver, deadline, cancelled);
    int socket = -1;
    if (!cancelled() && !addresses.empty())
        socket = race(connectOrder(addresses), port, deadline, cancelled);
    if (socket != -1)
        return socket;
    if (cancelled())
        lastError = { ConnectFailure::Cancelled };
    else if (deadline.passed())
        lastError = { ConnectFailure::TimedOut };
    else
        lastError = { addresses.empty() ? ConnectFailure::NameNotFound : ConnectFailure::Refused };
    return -1;
}

// The end of a connect: a connected socket is watched for `target`, else the layer is
// released unless the connect was given up.
int finishConnect(int socket, std::shared_ptr<SecureChannel> channel, NotifyTarget target,
    ConnectInProgress& inProgress, const std::function<bool()>& cancelled)
{
    if (socket != -1) {
        OpenSocket& open = openSockets()[socket];
        open.connecting = false;
        open.channel = std::move(channel);
        if (watchSocket(socket, std::move(target))) {
            lastError = {};
            return socket;
        }
        closesocket(socket);
    }
    inProgress.end();
    // A cancelled call leaves the layer to whoever cancelled it: a shutdown has done its
    // work already, and a new search has connections of its own in hand.
    if (!cancelled())
        ReleaseWinsock();
    return -1;
}

// Connects as the plan says: to the server or the proxy, then through the proxy's TLS, the
// tunnel and the site's TLS as far as the plan asks for them, all within one deadline.
int connectPlanned(
    const HttpRequestPlan& plan, NotifyTarget target, const ConnectSettings& settings)
{
    StartWinsock();
    ConnectInProgress inProgress;
    const auto cancelled = cancelledSince(cancels);
    const platform::Deadline deadline = connectDeadline(settings);
    int socket = connectTo(plan.host, plan.port, settings, deadline, cancelled);
    auto channel = std::make_shared<SecureChannel>();
    if (socket != -1 && (plan.secure || plan.secureProxy || !plan.tunnelRequest.isEmpty())) {
        const SocketWait wait
            = [&](bool forWrite) { return waitForSocket(socket, forWrite, deadline, cancelled); };
        const ConnectError error = openRoute(socket, plan, settings.trust, *channel, wait);
        if (cancelled()) {
            // The socket was closed by whoever gave the connect up; its number may be in use
            // again by now.
            lastError = { ConnectFailure::Cancelled };
            socket = -1;
        } else if (error.failure != ConnectFailure::None) {
            lastError = error;
            closesocket(socket);
            socket = -1;
        }
    }
    if (channel->isEmpty())
        channel.reset();
    const ConnectError error = lastError;
    const int result
        = finishConnect(socket, std::move(channel), std::move(target), inProgress, cancelled);
    if (result == -1)
        lastError = error;
    return result;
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
    // Shutting the layer down ends every connection it still has and every lookup and
    // connect still waiting: after the close nothing may report into the window.
    auto& sockets = openSockets();
    while (!sockets.empty())
        closesocket(sockets.begin()->first);
    connectsInProgress().clear();
    started = false;
    ++cancels;
}

void ReleaseWinsock()
{
    if (openSockets().empty() && connectsInProgress().empty())
        started = false;
}

void CancelConnects()
{
    std::vector<int> connecting;
    for (const auto& [socket, open] : openSockets()) {
        if (open.connecting)
            connecting.push_back(socket);
    }
    for (const int socket : connecting)
        closesocket(socket);
    connectsInProgress().clear();
    ++cancels;
}

ConnectSettings ConnectSettings::system()
{
    return { systemResolver(), kDefaultConnectTimeoutMs, &platform::WaitClock::system(),
        CertificateTrust {} };
}

std::int32_t ResolveHost(const QString& host, const ConnectSettings& settings)
{
    const HostAddresses addresses
        = lookUpHost(host, settings.resolver, connectDeadline(settings), cancelledSince(cancels));
    for (const HostAddress& address : addresses) {
        if (address.family() == AF_INET)
            return static_cast<std::int32_t>(
                reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr.s_addr);
    }
    return -1;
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

ConnectError lastConnectError()
{
    return lastError;
}

int ConnectSocket(
    const QString& host, int port, NotifyTarget target, const ConnectSettings& settings)
{
    StartWinsock();
    ConnectInProgress inProgress;
    const auto cancelled = cancelledSince(cancels);
    // One bound for the lookup and every connect attempt together.
    const platform::Deadline deadline = connectDeadline(settings);
    const int socket = connectTo(host, port, settings, deadline, cancelled);
    const ConnectError error = lastError;
    const int result = finishConnect(socket, nullptr, std::move(target), inProgress, cancelled);
    if (result == -1)
        lastError = error;
    return result;
}

int SendData(int socket, const QByteArray& data)
{
    if (data.isEmpty())
        return 0;
    auto found = openSockets().find(socket);
    if (found == openSockets().end()) {
        errno = EBADF;
    } else {
        const std::shared_ptr<SecureChannel> channel = found->second.channel;
        const long sent = channel
            ? channelWrite(socket, *channel, data.constData(), data.size())
            : static_cast<long>(::send(socket, data.constData(), data.size(), MSG_NOSIGNAL));
        if (sent >= 0)
            return static_cast<int>(sent);
    }
    closesocket(socket);
    ReleaseWinsock();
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
    const QString& proxy, const QString& body, const ConnectSettings& settings)
{
    return SendHttpRequest(address, method, std::move(target), proxy, body, ProxyLogin(), settings);
}

int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body, const ProxyLogin& login,
    const ConnectSettings& settings)
{
    return SendHttpRequest(address, method, std::move(target), proxy, body, login, false, settings);
}

int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body, const ProxyLogin& login, bool secureProxy,
    const ConnectSettings& settings)
{
    const std::optional<HttpRequestPlan> plan
        = planHttpRequest(address, method, proxy, body, login, secureProxy);
    if (!plan) {
        lastError = { ConnectFailure::BadAddress };
        ReleaseWinsock();
        return -1;
    }
    const int socket = connectPlanned(*plan, std::move(target), settings);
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
    const std::shared_ptr<SecureChannel> channel = found->second.channel;
    const long received = channel
        ? channelRead(socket, *channel, buffer, size)
        : static_cast<long>(::recv(socket, buffer, static_cast<std::size_t>(size), 0));
    const int error = errno;
    const bool wouldBlock
        = received < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR);
    if ((received > 0 || wouldBlock) && found->second.notifier)
        found->second.notifier->setEnabled(true);
    if (received > 0 && channel && channel->top()->hasBuffered())
        noticeLater(socket);
    errno = error;
    return received;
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
