// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/LCWinsock.h"

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lookup {

namespace LCWinsock {

class SecureChannel;
struct HttpRequestPlan;

// The page fetch's socket layer: its open sockets, the lookups and connects in progress,
// why the last connect failed, the socket of the running fetch (the window's hSock) and the
// search that holds it. The window owns one for its life; a test makes a fresh one, which
// closes whatever it still has when it goes. The free functions of LCWinsock.h forward to
// the layer made last that still exists (SocketLayer::current()).
//
// Everything here runs on the GUI thread. The layer must outlive every call into it,
// including calls still waiting in the event loop.
class SocketLayer {
public:
    // Becomes the current layer until it goes (or a newer one is made).
    SocketLayer();
    // Shuts the layer down (CloseWinsock); the layer made before it is current again.
    ~SocketLayer();
    SocketLayer(const SocketLayer&) = delete;
    SocketLayer& operator=(const SocketLayer&) = delete;

    // The layer made last that still exists; one made on first use when there is none.
    static SocketLayer& current();

    // The socket of the running page fetch (the window's hSock): 0 or less means none.
    // The reply handler sets it to 0 when the server has closed; a failed connect leaves -1.
    int hSock = 0;

    // One search's hold on the page fetch. A newer search's hold replaces it.
    class FetchHold {
    public:
        // True once a newer search has taken the fetch over.
        bool replaced() const { return state_->replaced; }
        // Called when a newer search takes the fetch over; the search's waits wake on it.
        const platform::WakeUp& wakeUp() const { return state_->wakeUp; }

    private:
        friend class SocketLayer;
        struct State {
            bool replaced = false;
            platform::WakeUp wakeUp;
        };
        explicit FetchHold(std::shared_ptr<State> state)
            : state_(std::move(state))
        {
        }
        std::shared_ptr<State> state_;
    };
    // A new search takes the page fetch over: the fetch before it ends (its lookups and
    // connects are given up, its socket is closed, hSock becomes 0), and the search that
    // started that fetch finds itself replaced when it runs again.
    FetchHold takeOverFetch();

    bool winsockStarted() const { return started_; }
    bool StartWinsock(QString* description = nullptr);
    void CloseWinsock();
    void ReleaseWinsock();
    void CancelConnects();
    ConnectError lastConnectError() const { return lastError_; }

    std::int32_t ResolveHost(const QString& host, const ConnectSettings& settings);
    int ConnectSocket(
        const QString& host, int port, NotifyTarget target, const ConnectSettings& settings);
    int SendData(int socket, const QByteArray& data);
    int SendHttpRequest(const QString& address, const QString& method, NotifyTarget target,
        const QString& proxy, const QString& body, const ProxyLogin& login, bool secureProxy,
        const ConnectSettings& settings);
    long Receive(int socket, char* buffer, long size);
    int closesocket(int socket);
    bool isOpenSocket(int socket) const { return sockets_.count(socket) > 0; }
    std::uint64_t connectionSerial(int socket) const;

private:
    struct OpenSocket {
        QPointer<QSocketNotifier> notifier;
        NotifyTarget target;
        std::uint64_t serial = 0; // tells connections apart when a handle is reused
        bool connecting = false;
        // Read (or found empty) since its last notification.
        bool readSinceNotice = false;
        // The TLS sessions the socket's bytes go through; none for plain HTTP.
        std::shared_ptr<SecureChannel> channel;
    };
    // One connect of a race: its socket, and whether the socket has become writable (the
    // connect was made or refused) since the attempt started.
    struct Attempt {
        int socket = -1;
        std::shared_ptr<bool> writable;
    };
    // One ConnectSocket call in progress; given up by CancelConnects or the shutdown. Its
    // waits, one after the other, are woken through `wakeUp`: by the resolver's answer, a
    // socket's notifier, and the call's cancellation.
    struct ConnectCall {
        bool cancelled = false;
        platform::WakeUp wakeUp;
    };
    class ConnectInProgress;

    std::optional<Attempt> startAttempt(HostAddress address, int port, const ConnectCall& call);
    int settleEnded(std::vector<Attempt>& racing, platform::Deadline& nextStart);
    void closeAll(std::vector<Attempt>& racing);
    int race(const HostAddresses& addresses, int port, const platform::Deadline& deadline,
        const ConnectCall& call);
    bool waitForSocket(
        int socket, bool forWrite, const platform::Deadline& deadline, const ConnectCall& call);
    int connectTo(const QString& host, int port, const ConnectSettings& settings,
        const platform::Deadline& deadline, const ConnectCall& call);
    int finishConnect(int socket, std::shared_ptr<SecureChannel> channel, NotifyTarget target,
        ConnectInProgress& inProgress);
    int connectPlanned(
        const HttpRequestPlan& plan, NotifyTarget target, const ConnectSettings& settings);
    bool watchSocket(int socket, NotifyTarget target);
    void deliverNotice(int socket, std::uint64_t serial);
    void noticeLater(int socket);
    // Gives up every lookup and connect in progress (their sockets are not touched here).
    void cancelCalls();

    bool started_ = false;
    std::uint64_t lastSerial_ = 0;
    ConnectError lastError_;
    // A socket is notified through its notifier; a notification its handler does not answer
    // with a read (Receive) turns the notifier off until the socket is read, so a socket
    // nobody reads does not call its handler over and over. One that is read stays on:
    // turning a notifier off and on makes the event loop wake itself twice, which a page
    // read in 8 KiB pieces would pay a thousand times. A socket still connecting belongs to
    // a ConnectSocket call in progress.
    std::map<int, OpenSocket> sockets_;
    // The ConnectSocket calls in progress that were not given up.
    std::vector<std::shared_ptr<ConnectCall>> calls_;
    // The search that holds the page fetch.
    std::shared_ptr<FetchHold::State> fetch_;
    // Calls posted for the layer look at it before they run.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace LCWinsock

} // namespace lookup
