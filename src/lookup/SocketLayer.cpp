// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/SocketLayer.h"

#include "lookup/HttpRequestPlan.h"
#include "lookup/NameResolver.h"
#include "lookup/SecureRoute.h"
#include "platform/EventWait.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lookup {

namespace LCWinsock {

namespace {

// The layers in the order they were made; the last is current.
std::vector<SocketLayer*>& layers()
{
    static std::vector<SocketLayer*> made;
    return made;
}

void dropNotifier(QPointer<QSocketNotifier>& held)
{
    if (QSocketNotifier* notifier = held.data()) {
        notifier->setEnabled(false);
        // Later: this may run inside the notifier's own signal.
        notifier->deleteLater();
    }
    held.clear();
}

void setPort(HostAddress& address, int port)
{
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (address.family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = networkPort;
    else
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = networkPort;
}

bool connectSucceeded(int socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// The bound of one lookup and the connects after it, on the clock the settings name.
platform::Deadline connectDeadline(const ConnectSettings& settings)
{
    return platform::Deadline::in(settings.timeoutMs, *settings.clock);
}

} // namespace

// Marks one ConnectSocket call as in progress for as long as it runs (or until it is given
// up): the layer is not shut down under it by the end of another connection.
class SocketLayer::ConnectInProgress {
public:
    explicit ConnectInProgress(SocketLayer& layer)
        : layer_(layer)
        , call_(std::make_shared<ConnectCall>())
    {
        layer_.calls_.push_back(call_);
    }
    ~ConnectInProgress() { end(); }
    ConnectInProgress(const ConnectInProgress&) = delete;
    ConnectInProgress& operator=(const ConnectInProgress&) = delete;

    const ConnectCall& call() const { return *call_; }
    void end()
    {
        auto& calls = layer_.calls_;
        calls.erase(std::remove(calls.begin(), calls.end(), call_), calls.end());
    }

private:
    SocketLayer& layer_;
    std::shared_ptr<ConnectCall> call_;
};

SocketLayer::SocketLayer()
{
    layers().push_back(this);
}

SocketLayer::~SocketLayer()
{
    CloseWinsock();
    auto& made = layers();
    made.erase(std::remove(made.begin(), made.end(), this), made.end());
}

SocketLayer& SocketLayer::current()
{
    if (layers().empty()) {
        // Lives as long as the program; a layer made later is current while it lives.
        static SocketLayer* const fallback = new SocketLayer;
        return *fallback;
    }
    return *layers().back();
}

SocketLayer::FetchHold SocketLayer::takeOverFetch()
{
    if (fetch_) {
        fetch_->replaced = true;
        fetch_->wakeUp();
    }
    fetch_ = std::make_shared<FetchHold::State>();
    // A connect the fetch before still waits for is given up, and its socket is closed (its
    // notifications end with it).
    CancelConnects();
    if (hSock > 0)
        closesocket(hSock);
    hSock = 0;
    return FetchHold(fetch_);
}

bool SocketLayer::StartWinsock(QString* description)
{
    if (!started_) {
        started_ = true;
        if (description)
            *description = QStringLiteral("POSIX sockets");
    }
    return started_;
}

void SocketLayer::CloseWinsock()
{
    // Shutting the layer down ends every connection it still has and every lookup and
    // connect still waiting: after the close nothing may report into the window.
    while (!sockets_.empty())
        closesocket(sockets_.begin()->first);
    cancelCalls();
    started_ = false;
}

void SocketLayer::ReleaseWinsock()
{
    if (sockets_.empty() && calls_.empty())
        started_ = false;
}

void SocketLayer::CancelConnects()
{
    std::vector<int> connecting;
    for (const auto& [socket, open] : sockets_) {
        if (open.connecting)
            connecting.push_back(socket);
    }
    for (const int socket : connecting)
        closesocket(socket);
    cancelCalls();
}

void SocketLayer::cancelCalls()
{
    // Taken out first: a woken call may end before this returns, but its wait only looks
    // at the flag once control is back in its loop.
    const std::vector<std::shared_ptr<ConnectCall>> cancelled = std::move(calls_);
    calls_.clear();
    for (const std::shared_ptr<ConnectCall>& call : cancelled) {
        call->cancelled = true;
        call->wakeUp();
    }
}

std::optional<SocketLayer::Attempt> SocketLayer::startAttempt(
    HostAddress address, int port, const ConnectCall& call)
{
    setPort(address, port);
    const int socket
        = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (socket < 0)
        return std::nullopt;
    OpenSocket& open = sockets_[socket];
    open.serial = ++lastSerial_;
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
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
        [writable = attempt.writable, notifier, wakeUp = call.wakeUp] {
            notifier->setEnabled(false);
            *writable = true;
            wakeUp();
        });
    return attempt;
}

void SocketLayer::closeAll(std::vector<Attempt>& racing)
{
    for (const Attempt& attempt : racing)
        closesocket(attempt.socket);
    racing.clear();
}

// Looks at the attempts whose connect has ended: a refused one is closed and dropped (and the
// next address may start at once); a made one wins, and every other attempt is closed. The
// winning socket, or -1 while none has won.
int SocketLayer::settleEnded(std::vector<Attempt>& racing, platform::Deadline& nextStart)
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
            dropNotifier(sockets_[socket].notifier);
            return socket;
        }
        closesocket(socket);
        nextStart = platform::Deadline::in(0, nextStart.clock());
    }
    return -1;
}

// Races connects to the addresses: each next address is started kAttemptDelayMs after the
// one before, or at once when an attempt was refused, and all attempts go on until one is
// made; that one wins and the others are closed. The winning socket, or -1 when every
// address failed or the deadline passed (the attempts are then closed), or when the call
// was given up (its sockets were closed by whoever gave it up and are not touched here).
int SocketLayer::race(const HostAddresses& addresses, int port, const platform::Deadline& deadline,
    const ConnectCall& call)
{
    std::vector<Attempt> racing;
    std::size_t next = 0;
    platform::Deadline nextStart = platform::Deadline::in(0, deadline.clock());
    for (;;) {
        // Whatever ends a connect from here on wakes the wait below.
        call.wakeUp.rearm();
        if (call.cancelled)
            return -1;
        if (const int winner = settleEnded(racing, nextStart); winner != -1)
            return winner;
        if (deadline.passed()) {
            closeAll(racing);
            return -1;
        }
        if (next < addresses.size() && (racing.empty() || nextStart.passed())) {
            const std::optional<Attempt> attempt = startAttempt(addresses[next++], port, call);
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
        // Until one of the connects has ended (its notifier wakes the wait), `until` passes
        // or the call is given up.
        platform::EventWait(until, call.wakeUp).run();
    }
}

// Waits in the event loop until `socket` can be read or written, `deadline` passes or the
// connect is given up. The notifier belongs to the socket's entry, so a cancellation that
// closes the socket ends it too.
bool SocketLayer::waitForSocket(
    int socket, bool forWrite, const platform::Deadline& deadline, const ConnectCall& call)
{
    auto found = sockets_.find(socket);
    if (found == sockets_.end() || deadline.passed())
        return false;
    auto* notifier
        = new QSocketNotifier(socket, forWrite ? QSocketNotifier::Write : QSocketNotifier::Read);
    found->second.notifier = notifier;
    auto ready = std::make_shared<bool>(false);
    call.wakeUp.rearm();
    QObject::connect(
        notifier, &QSocketNotifier::activated, notifier, [ready, notifier, wakeUp = call.wakeUp] {
            notifier->setEnabled(false);
            *ready = true;
            wakeUp();
        });
    if (!call.cancelled)
        platform::EventWait(deadline, call.wakeUp).run();
    if (call.cancelled)
        return false;
    if (auto again = sockets_.find(socket); again != sockets_.end())
        dropNotifier(again->second.notifier);
    return *ready;
}

// Looks the host up and races connects to its addresses; the socket is connected but not
// watched yet. -1 with the last error set when that fails.
int SocketLayer::connectTo(const QString& host, int port, const ConnectSettings& settings,
    const platform::Deadline& deadline, const ConnectCall& call)
{
    if (port < 1 || port > 65535) {
        lastError_ = { ConnectFailure::BadAddress };
        return -1;
    }
    const HostAddresses addresses = lookUpHost(
        host, settings.resolver, deadline, [&call] { return call.cancelled; }, call.wakeUp);
    int socket = -1;
    if (!call.cancelled && !addresses.empty())
        socket = race(connectOrder(addresses), port, deadline, call);
    if (socket != -1)
        return socket;
    if (call.cancelled)
        lastError_ = { ConnectFailure::Cancelled };
    else if (deadline.passed())
        lastError_ = { ConnectFailure::TimedOut };
    else
        lastError_ = { addresses.empty() ? ConnectFailure::NameNotFound : ConnectFailure::Refused };
    return -1;
}

// The end of a connect: a connected socket is watched for `target`, else the layer is
// released unless the connect was given up.
int SocketLayer::finishConnect(int socket, std::shared_ptr<SecureChannel> channel,
    NotifyTarget target, ConnectInProgress& inProgress)
{
    if (socket != -1) {
        OpenSocket& open = sockets_[socket];
        open.connecting = false;
        open.channel = std::move(channel);
        if (watchSocket(socket, std::move(target))) {
            lastError_ = {};
            return socket;
        }
        closesocket(socket);
    }
    const bool cancelled = inProgress.call().cancelled;
    inProgress.end();
    // A call given up leaves the layer to whoever gave it up: a shutdown has done its work
    // already, and a new search has connections of its own in hand.
    if (!cancelled)
        ReleaseWinsock();
    return -1;
}

// Connects as the plan says: to the server or the proxy, then through the proxy's TLS, the
// tunnel and the site's TLS as far as the plan asks for them, all within one deadline.
int SocketLayer::connectPlanned(
    const HttpRequestPlan& plan, NotifyTarget target, const ConnectSettings& settings)
{
    StartWinsock();
    ConnectInProgress inProgress(*this);
    const ConnectCall& call = inProgress.call();
    const platform::Deadline deadline = connectDeadline(settings);
    int socket = connectTo(plan.host, plan.port, settings, deadline, call);
    auto channel = std::make_shared<SecureChannel>();
    if (socket != -1 && (plan.secure || plan.secureProxy || !plan.tunnelRequest.isEmpty())) {
        const SocketWait wait
            = [&](bool forWrite) { return waitForSocket(socket, forWrite, deadline, call); };
        const ConnectError error = openRoute(socket, plan, settings.trust, *channel, wait);
        if (call.cancelled) {
            // The socket was closed by whoever gave the connect up; its number may be in use
            // again by now.
            lastError_ = { ConnectFailure::Cancelled };
            socket = -1;
        } else if (error.failure != ConnectFailure::None) {
            lastError_ = error;
            closesocket(socket);
            socket = -1;
        }
    }
    if (channel->isEmpty())
        channel.reset();
    const ConnectError error = lastError_;
    const int result = finishConnect(socket, std::move(channel), std::move(target), inProgress);
    if (result == -1)
        lastError_ = error;
    return result;
}

// Runs the socket's handler once, while it is still the connection `serial`.
void SocketLayer::deliverNotice(int socket, std::uint64_t serial)
{
    auto it = sockets_.find(socket);
    if (it == sockets_.end() || it->second.serial != serial)
        return;
    it->second.readSinceNotice = false;
    // A copy: the handler may close the socket and so drop the entry.
    const NotifyTarget target = it->second.target;
    if (target)
        target();
    // Unanswered: no more notices until the socket is read.
    it = sockets_.find(socket);
    if (it == sockets_.end() || it->second.serial != serial || it->second.readSinceNotice)
        return;
    if (QSocketNotifier* notifier = it->second.notifier.data())
        notifier->setEnabled(false);
}

bool SocketLayer::watchSocket(int socket, NotifyTarget target)
{
    auto found = sockets_.find(socket);
    if (found == sockets_.end())
        return false;
    auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Read);
    found->second.notifier = notifier;
    found->second.target = std::move(target);
    const std::uint64_t serial = found->second.serial;
    // The notifier goes with the socket's entry, and the entries with the layer, so the
    // notifier never outlives the layer it calls.
    QObject::connect(
        notifier, &QSocketNotifier::activated, notifier, [this, socket, serial, notifier] {
            auto it = sockets_.find(socket);
            if (it != sockets_.end() && it->second.notifier == notifier)
                deliverNotice(socket, serial);
        });
    return true;
}

// TLS may hold decrypted bytes after a read, of which the socket gives no further notice:
// the handler is posted one, after whatever else is pending; it runs only while the layer
// and the connection are still there.
void SocketLayer::noticeLater(int socket)
{
    const std::uint64_t serial = connectionSerial(socket);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = std::weak_ptr<bool>(alive_), socket, serial] {
            if (alive.lock())
                deliverNotice(socket, serial);
        },
        Qt::QueuedConnection);
}

std::int32_t SocketLayer::ResolveHost(const QString& host, const ConnectSettings& settings)
{
    ConnectInProgress inProgress(*this);
    const ConnectCall& call = inProgress.call();
    const HostAddresses addresses = lookUpHost(
        host, settings.resolver, connectDeadline(settings), [&call] { return call.cancelled; },
        call.wakeUp);
    for (const HostAddress& address : addresses) {
        if (address.family() == AF_INET)
            return static_cast<std::int32_t>(
                reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr.s_addr);
    }
    return -1;
}

int SocketLayer::ConnectSocket(
    const QString& host, int port, NotifyTarget target, const ConnectSettings& settings)
{
    StartWinsock();
    ConnectInProgress inProgress(*this);
    // One bound for the lookup and every connect attempt together.
    const platform::Deadline deadline = connectDeadline(settings);
    const int socket = connectTo(host, port, settings, deadline, inProgress.call());
    const ConnectError error = lastError_;
    const int result = finishConnect(socket, nullptr, std::move(target), inProgress);
    if (result == -1)
        lastError_ = error;
    return result;
}

int SocketLayer::SendData(int socket, const QByteArray& data)
{
    if (data.isEmpty())
        return 0;
    auto found = sockets_.find(socket);
    if (found == sockets_.end()) {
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

int SocketLayer::SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
    const QString& proxy, const QString& body, const ProxyLogin& login, bool secureProxy,
    const ConnectSettings& settings)
{
    const std::optional<HttpRequestPlan> plan
        = planHttpRequest(address, method, proxy, body, login, secureProxy);
    if (!plan) {
        lastError_ = { ConnectFailure::BadAddress };
        ReleaseWinsock();
        return -1;
    }
    const int socket = connectPlanned(*plan, std::move(target), settings);
    if (socket == -1)
        return -1;
    SendData(socket, plan->request);
    return socket;
}

long SocketLayer::Receive(int socket, char* buffer, long size)
{
    auto found = sockets_.find(socket);
    if (found == sockets_.end()) {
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
    if (received > 0 || wouldBlock) {
        found->second.readSinceNotice = true;
        if (found->second.notifier && !found->second.notifier->isEnabled())
            found->second.notifier->setEnabled(true);
    }
    if (received > 0 && channel && channel->top()->hasBuffered())
        noticeLater(socket);
    errno = error;
    return received;
}

int SocketLayer::closesocket(int socket)
{
    auto found = sockets_.find(socket);
    if (found == sockets_.end()) {
        errno = EBADF;
        return -1;
    }
    dropNotifier(found->second.notifier);
    sockets_.erase(found);
    return ::close(socket);
}

std::uint64_t SocketLayer::connectionSerial(int socket) const
{
    const auto found = sockets_.find(socket);
    return found == sockets_.end() ? 0 : found->second.serial;
}

} // namespace LCWinsock

} // namespace lookup
