// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/NameResolver.h"

#include "platform/EventWait.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace lookup {

namespace LCWinsock {

namespace {

// What a lookup shares with the resolver's callback, which may outlive the wait: the
// callback keeps it alive, and it wakes the wait only while the wait still runs.
class PendingLookup {
public:
    PendingLookup(QObject* waker, platform::WakeUp wakeUp)
        : waker_(waker)
        , wakeUp_(std::move(wakeUp))
    {
    }

    // Any thread.
    void answer(HostAddresses found)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (answered_)
            return;
        answered_ = true;
        addresses_ = std::move(found);
        // The answer may come on any thread; the wake-up is called on the waiting one.
        if (waker_)
            QMetaObject::invokeMethod(
                waker_, [wakeUp = wakeUp_] { wakeUp(); }, Qt::QueuedConnection);
    }

    bool answered() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return answered_;
    }

    // The wait is over: later answers wake nobody. What was answered is handed back.
    HostAddresses endWait()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waker_ = nullptr;
        return answered_ ? std::move(addresses_) : HostAddresses();
    }

private:
    mutable std::mutex mutex_;
    QObject* waker_;
    platform::WakeUp wakeUp_;
    bool answered_ = false;
    HostAddresses addresses_;
};

// Waits in the event loop until the resolver has answered (its answer posts a call that
// wakes the wait), `deadline` passes or whoever abandons the lookup wakes it.
void waitForLookupAnswer(
    const PendingLookup& pending, const platform::Deadline& deadline, platform::WakeUp wakeUp)
{
    if (!pending.answered())
        platform::EventWait(deadline, std::move(wakeUp)).run();
}

} // namespace

HostAddresses systemLookup(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (getaddrinfo(bytes.constData(), nullptr, &hints, &answer) != 0)
        return {};
    HostAddresses found;
    for (const addrinfo* entry = answer; entry; entry = entry->ai_next) {
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            || entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        HostAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        found.push_back(address);
    }
    freeaddrinfo(answer);
    return found;
}

NameResolver threadedResolver(BlockingLookup lookup)
{
    return [lookup = std::move(lookup)](const QString& name, ResolveDone done) {
        try {
            // Detached: a lookup the fetch gave up on may go on for a while; it only
            // reaches the shared state its callback holds.
            std::thread([lookup, name, done] { done(lookup(name)); }).detach();
        } catch (const std::system_error&) {
            done({}); // no thread to be had: the name is not found this time
        }
    };
}

NameResolver systemResolver()
{
    return threadedResolver(systemLookup);
}

std::optional<HostAddress> literalAddress(const QString& host)
{
    QString text = host;
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    const QByteArray bytes = text.toUtf8();
    HostAddress address;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (text.size() == host.size() && inet_aton(bytes.constData(), &v4->sin_addr) != 0) {
        v4->sin_family = AF_INET;
        address.length = sizeof(sockaddr_in);
        return address;
    }
    if (inet_pton(AF_INET6, bytes.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        address.length = sizeof(sockaddr_in6);
        return address;
    }
    return std::nullopt;
}

HostAddresses connectOrder(const HostAddresses& addresses)
{
    if (addresses.empty())
        return addresses;
    const int first = addresses.front().family();
    HostAddresses preferred;
    HostAddresses other;
    for (const HostAddress& address : addresses)
        (address.family() == first ? preferred : other).push_back(address);
    HostAddresses ordered;
    for (std::size_t i = 0; i < std::max(preferred.size(), other.size()); ++i) {
        if (i < preferred.size())
            ordered.push_back(preferred[i]);
        if (i < other.size())
            ordered.push_back(other[i]);
    }
    return ordered;
}

HostAddresses lookUpHost(const QString& host, const NameResolver& resolver,
    const platform::Deadline& deadline, const std::function<bool()>& abandon,
    const platform::WakeUp& wakeUp)
{
    if (host.isEmpty() || host.contains(QChar(0)))
        return {};
    if (const std::optional<HostAddress> literal = literalAddress(host))
        return { *literal };

    QObject waker; // lives on this thread; the answer's wake-up is posted to it
    wakeUp.rearm();
    const auto pending = std::make_shared<PendingLookup>(&waker, wakeUp);
    resolver(host, [pending](HostAddresses found) { pending->answer(std::move(found)); });
    if (!abandon())
        waitForLookupAnswer(*pending, deadline, wakeUp);
    HostAddresses found = pending->endWait();
    if (abandon())
        return {};
    return found;
}

} // namespace LCWinsock

} // namespace lookup
