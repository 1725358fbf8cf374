// SPDX-License-Identifier: GPL-3.0-or-later
// The page fetch over loopback: the bytes it sends, how the reply handler collects the
// answer from its notifications, and how connections end.

#include "lookup/LCWinsock.h"
#include "FakeResolver.h"
#include "lookup/ReplyReceiver.h"
#include "platform/TextDecoding.h"
#include "support/HttpTestServer.h"
#include "support/UnansweredPort.h"
#include "support/WaitClocks.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using support::BodySource;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

// Hands control to the event loop until `done` holds; false when `limit` ms pass first.
template <class Condition> bool pumpUntil(Condition done, qint64 limit = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit)
            return false;
        support::handleEventsFor(20);
    }
    return true;
}

// The window's side of a fetch: a socket layer of its own with its hSock field, the reply
// box and its repaints. Names are answered by a fake: "localhost" is 127.0.0.1, names under
// .invalid are not found. The free functions under test work on the fixture's layer, the
// current one while it lives; whatever it still holds at the end goes with it.
class Fetch : public ::testing::Test {
protected:
    int send(const QString& address, const QString& proxy = QString(),
        const QString& method = QStringLiteral("GET"), const QString& body = QString())
    {
        hSock = lookup::LCWinsock::SendHttpRequest(
            address, method, notification(), proxy, body, connectSettings);
        return hSock;
    }
    bool waitForClose()
    {
        return pumpUntil([this] { return hSock == 0; });
    }

    // The reply handler as the window registers it, and after each notification whose
    // receive took bytes off the socket one opening of `pieceRead`: a server that sends its
    // next piece only then puts every piece into a receive of its own.
    lookup::LCWinsock::NotifyTarget notification()
    {
        return [this] {
            const bool bytesWaiting = unreadBytes(hSock) > 0;
            receiver.MouseUp();
            if (bytesWaiting)
                pieceRead->open();
        };
    }
    static int unreadBytes(int socket)
    {
        int count = 0;
        return socket > 0 && ioctl(socket, FIONREAD, &count) == 0 ? count : 0;
    }

    lookup::LCWinsock::SocketLayer layer;
    support::FakeResolver names;
    // How the fixture's fetches reach their servers: names through `names`, unless a test
    // hands in another resolver or time-out.
    lookup::LCWinsock::ConnectSettings connectSettings { names.resolver(),
        lookup::LCWinsock::kDefaultConnectTimeoutMs, &platform::WaitClock::system(), {} };
    int& hSock = layer.hSock;
    lookup::ReplyText box;
    int repaints = 0;
    lookup::ReplyReceiver receiver { layer, box, [this] { ++repaints; } };
    std::shared_ptr<support::Gate> pieceRead = std::make_shared<support::Gate>();
};

lookup::LCWinsock::HostAddresses loopbackAddress()
{
    return { *lookup::LCWinsock::literalAddress(QStringLiteral("127.0.0.1")) };
}

QString local(const HttpTestServer& server, const char* rest = "")
{
    return QString::fromStdString(server.hostPort()) + QString::fromUtf8(rest);
}

} // namespace

TEST_F(Fetch, SendsTheExactRequestBytes)
{
    HttpTestServer server([](const Request&) { return Reply::bytes("HTTP/1.0 200 OK\r\n\r\n"); });
    const QString port = QString::number(server.port());
    struct Case {
        const char* name;
        QString address;
        QString proxy;
        QString method;
        QString body;
        std::string expected;
    };
    const std::string tail = " HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tarnic\r\nHost: ";
    const Case cases[] = {
        { "host:port/path", "127.0.0.1:" + port + "/watch?v=abc", "", "GET", "",
            "GET /watch?v=abc" + tail + "127.0.0.1\r\n\r\n" },
        { "scheme and host name, no path", "http://localhost:" + port, "", "GET", "",
            "GET /" + tail + "localhost\r\n\r\n" },
        { "through a proxy, no scheme", "www.izlesene.com/video/x", "127.0.0.1:" + port, "GET", "",
            "GET http://www.izlesene.com/video/x" + tail + "127.0.0.1\r\n\r\n" },
        { "through a proxy, scheme and no path", "http://www.trtube.com", "localhost:" + port,
            "GET", "", "GET http://www.trtube.com/" + tail + "localhost\r\n\r\n" },
        { "POST with its body", "127.0.0.1:" + port + "/form", "", "POST", "a=1&b=2",
            "POST /form" + tail
                + "127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                  "Content-Length: 7\r\n\r\na=1&b=2" },
    };
    std::size_t received = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.setText(QString());
        ASSERT_GT(send(c.address, c.proxy, c.method, c.body), 0);
        EXPECT_TRUE(lookup::LCWinsock::winsockStarted());
        ASSERT_TRUE(server.waitForRequests(++received, 5s));
        EXPECT_EQ(server.requests().back().raw, c.expected);
        ASSERT_TRUE(waitForClose());
        EXPECT_EQ(box.text(), QStringLiteral("HTTP/1.0 200 OK\r\n\r\n"));
    }
}

TEST_F(Fetch, AppendsAReplyInSeveralPiecesInOrderAndEndsOnClose)
{
    HttpTestServer server([this](const Request&) {
        return Reply::gatedPieces({ "HTTP/1.0 200 OK\r\n", "Content-Type: text/html\r\n\r\n",
                                      "<html>first|", "second|", "last</html>\r\n" },
            pieceRead);
    });
    const int socket = send(local(server, "/page"));
    ASSERT_GT(socket, 0);
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(box.text(),
        QStringLiteral("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                       "<html>first|second|last</html>\r\n"));
    // The close notification closed the socket and shut the layer down.
    EXPECT_FALSE(lookup::LCWinsock::isOpenSocket(socket));
    EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
    EXPECT_GE(repaints, 6); // at least one per piece and one for the close
    EXPECT_GE(pieceRead->openCount(), 5); // each piece came in a receive of its own
}

TEST_F(Fetch, DecodesTheReplyAsOneStream)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        QString expected;
    };
    const Case cases[] = {
        { "UTF-8 character split between two pieces", { "ba\xC5", "\x9F\xC4", "\xB1k" },
            QStringLiteral("başık") },
        { "Windows-1254 page", { "<title>\xDD\x7A\x6C\x65", "\xFE\x65n \xE7\xF6p</title>" },
            QStringLiteral("<title>İzleşen çöp</title>") },
        { "a four-byte character in single bytes", { "\xF0", "\x9F", "\x98", "\x80" },
            QStringLiteral("😀") },
        { "an unfinished character at the close", { "ok\xE2\x82" }, QStringLiteral("okâ‚") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = c.pieces;
        pieceRead = std::make_shared<support::Gate>();
        HttpTestServer server([pieces, gate = pieceRead](
                                  const Request&) { return Reply::gatedPieces(pieces, gate); });
        box.setText(QString());
        ASSERT_GT(send(local(server)), 0);
        ASSERT_TRUE(waitForClose());
        EXPECT_EQ(box.text(), c.expected);
        EXPECT_GE(pieceRead->openCount(), static_cast<int>(pieces.size()));
    }
}

TEST_F(Fetch, CollectsALargePageInFullAndInOrder)
{
    const std::uint64_t size = 3 * 1024 * 1024 + 5;
    HttpTestServer server([size](const Request&) {
        return Reply().stream(BodySource::pattern(size), 0, size).throttle(100000, 0ms);
    });
    ASSERT_GT(send(local(server)), 0);
    ASSERT_TRUE(waitForClose());
    const std::string whole = support::patternBytes(0, size);
    EXPECT_TRUE(
        box.text() == platform::decodeSystemText(QByteArrayView(whole.data(), qsizetype(size))));
}

TEST_F(Fetch, NotificationAfterTheFieldWasClearedReadsNothingAndOnlyRepaints)
{
    HttpTestServer server(
        [](const Request&) { return Reply::bytes("unread").endWith(Reply::Ending::HoldOpen); });
    const int socket = send(local(server));
    ASSERT_GT(socket, 0);
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    hSock = 0;

    receiver.MouseUp();
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(box.text(), QString());

    // The socket's own notification runs the handler once; since nothing reads the socket,
    // it is not notified again and again.
    for (int i = 0; i < 10; ++i)
        support::handleEventsFor(20);
    EXPECT_LE(repaints, 2);
    EXPECT_EQ(box.text(), QString());

    // The bytes are still there: nothing was read.
    char buffer[16] = {};
    EXPECT_EQ(lookup::LCWinsock::Receive(socket, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "unread");
}

TEST_F(Fetch, AbandonedFetchKeepsWhatArrivedAndIsClosedByCloseWinsock)
{
    HttpTestServer server([](const Request&) {
        return Reply::bytes("half a ch\xC3").endWith(Reply::Ending::HoldOpen);
    });
    const int socket = send(local(server));
    ASSERT_GT(socket, 0);
    ASSERT_TRUE(pumpUntil([this] { return box.text() == QStringLiteral("half a ch"); }));
    // The search's time ran out: the held-back byte is added, then the socket is closed.
    receiver.flush();
    EXPECT_EQ(box.text(), QStringLiteral("half a chÃ"));
    EXPECT_EQ(lookup::LCWinsock::closesocket(hSock), 0);
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    EXPECT_GT(hSock, 0); // the field keeps its value until the next search

    // Shutting the layer down ends every connection the module still has.
    const int second = send(local(server));
    ASSERT_GT(second, 0);
    ASSERT_TRUE(server.waitForRequests(2, 5s));
    lookup::LCWinsock::CloseWinsock();
    EXPECT_FALSE(lookup::LCWinsock::isOpenSocket(second));
    EXPECT_TRUE(server.waitForClientCloses(2, 5s));
}

TEST_F(Fetch, FailuresGiveMinusOneAndShutTheLayerDown)
{
    // A port nothing listens on: bound, so no one else takes it while the test runs.
    const int bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString refused = QStringLiteral("127.0.0.1:%1/x").arg(ntohs(address.sin_port));

    struct Case {
        const char* name;
        QString address;
        QString proxy;
    };
    const Case cases[] = {
        { "host not found", "nosuchhost.invalid/x", "" },
        { "connection refused", refused, "" },
        { "proxy not found", "H/x", "nosuchproxy.invalid:3128" },
        { "proxy without a port", "H/x", "127.0.0.1" },
        { "proxy port with letters", "H/x", "127.0.0.1:80abc" },
    };
    // Each is known at once: none waits for the connect time-out, which on this clock
    // passes only when the answer never comes.
    support::FrozenClock clock;
    connectSettings.clock = &clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lookup::LCWinsock::StartWinsock();
        EXPECT_EQ(send(c.address, c.proxy), -1);
        EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
        EXPECT_FALSE(clock.gaveUp());
    }
    close(bound);
    EXPECT_EQ(names.asked(), QStringList({ "nosuchhost.invalid", "nosuchproxy.invalid" }));
}

TEST_F(Fetch, ResolveHostGivesTheIPv4AddressInNetworkOrder)
{
    names.add("dual.test", { "::1", "127.0.0.2" });
    names.add("ipv6only.test", { "::1" });
    struct Case {
        const char* host;
        std::int32_t expected;
    };
    const Case cases[] = {
        { "127.0.0.1", static_cast<std::int32_t>(htonl(INADDR_LOOPBACK)) },
        { "localhost", static_cast<std::int32_t>(htonl(INADDR_LOOPBACK)) },
        { "dual.test", static_cast<std::int32_t>(htonl(0x7F000002)) },
        { "ipv6only.test", -1 },
        { "::1", -1 },
        { "nosuchhost.invalid", -1 },
        { "", -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup::LCWinsock::ResolveHost(QString::fromLatin1(c.host), connectSettings),
            c.expected)
            << c.host;
    // Addresses are never looked up.
    EXPECT_EQ(names.asked(),
        QStringList({ "localhost", "dual.test", "ipv6only.test", "nosuchhost.invalid" }));
}

TEST_F(Fetch, ConnectsOverIPv4AndIPv6AndTriesEachAddressInTurn)
{
    const auto answer = [](const Request&) { return Reply::bytes("HTTP/1.0 200 OK\r\n\r\nok"); };
    HttpTestServer v4(answer);
    std::unique_ptr<HttpTestServer> v6;
    try {
        v6 = std::make_unique<HttpTestServer>(answer, HttpTestServer::Loopback::IPv6);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no IPv6 loopback";
    }
    // Nothing listens on the other family's loopback at these ports, so the first address
    // of each name is refused.
    names.add("v6-then-v4.test", { "::1", "127.0.0.1" });
    names.add("v4-then-v6.test", { "127.0.0.1", "::1" });
    struct Case {
        const char* what;
        QString proxy;
        const HttpTestServer* server;
        const char* hostLine;
    };
    const QString p4 = QString::number(v4.port());
    const QString p6 = QString::number(v6->port());
    const Case cases[] = {
        { "IPv4 address", "127.0.0.1:" + p4, &v4, "127.0.0.1" },
        { "IPv6 address", "[::1]:" + p6, v6.get(), "[::1]" },
        { "IPv6 refused, then IPv4", "v6-then-v4.test:" + p4, &v4, "v6-then-v4.test" },
        { "IPv4 refused, then IPv6", "v4-then-v6.test:" + p6, v6.get(), "v4-then-v6.test" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box.setText(QString());
        const std::size_t before = c.server->requests().size();
        ASSERT_GT(send(QStringLiteral("H/x"), c.proxy), 0);
        ASSERT_TRUE(waitForClose());
        EXPECT_EQ(box.text(), QStringLiteral("HTTP/1.0 200 OK\r\n\r\nok"));
        ASSERT_EQ(c.server->requests().size(), before + 1);
        EXPECT_EQ(c.server->requests().back().header("Host"), c.hostLine);
    }
}

// Where a connect can stall: in the name lookup or in the connect itself.
struct Stall {
    const char* what;
    const char* host;
    support::FakeResolver::Mode resolver;
};
const Stall kStalls[] = {
    { "name lookup never answered", "stalled.test", support::FakeResolver::Mode::NeverAnswer },
    { "connect never answered", "127.0.0.1", support::FakeResolver::Mode::AnswerAtOnce },
};

// Connects as `stall` says to `port`, where nothing answers, while a timer runs `interrupt`
// inside the connect's wait (whatever its delay, but not 0: that would be a posted call):
// the connect fails although its bound never comes (its clock stands still), and the
// interrupt came while it was under way.
void interruptStalledConnect(const Stall& stall, int port, lookup::LCWinsock::NotifyTarget target,
    int timeoutMs, const std::function<void()>& interrupt)
{
    support::FakeResolver resolver(stall.resolver);
    bool connecting = false;
    bool interruptedWhileConnecting = false;
    QObject scope;
    QTimer::singleShot(1, &scope, [&] {
        interruptedWhileConnecting = connecting;
        interrupt();
    });
    support::FrozenClock clock;
    connecting = true;
    EXPECT_EQ(lookup::LCWinsock::ConnectSocket(QString::fromLatin1(stall.host), port,
                  std::move(target), { resolver.resolver(), timeoutMs, &clock, {} }),
        -1);
    connecting = false;
    EXPECT_TRUE(interruptedWhileConnecting);
    EXPECT_FALSE(clock.gaveUp());
}

TEST_F(Fetch, StalledConnectGivesUpAtTheBoundWhileTheLoopRuns)
{
    support::UnansweredPort unanswered;
    ASSERT_TRUE(unanswered.full());
    constexpr int kBound = 400;
    for (const Stall& stall : kStalls) {
        SCOPED_TRACE(stall.what);
        support::FakeResolver resolver(stall.resolver);
        // Every sleep of the wait posts a call: the loop runs each before the wait goes on.
        support::SteppingClock clock;
        QObject scope;
        int callsRun = 0;
        clock.onSleep = [&](int) {
            QMetaObject::invokeMethod(
                &scope, [&callsRun] { ++callsRun; }, Qt::QueuedConnection);
        };
        const qint64 start = clock.now();
        EXPECT_EQ(
            lookup::LCWinsock::ConnectSocket(QString::fromLatin1(stall.host), unanswered.port(),
                receiver.notifyTarget(), { resolver.resolver(), kBound, &clock, {} }),
            -1);
        // It sleeps to the bound and no further: nothing wakes it before, and it never
        // looks on a turn of its own.
        EXPECT_EQ(clock.now() - start, kBound);
        EXPECT_GE(clock.sleeps, 1);
        EXPECT_EQ(callsRun, clock.sleeps);
        EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
    }
}

TEST_F(Fetch, ShuttingTheLayerDownEndsAStalledConnectAtOnce)
{
    // What closing the window does while a search connects.
    support::UnansweredPort unanswered;
    ASSERT_TRUE(unanswered.full());
    for (const Stall& stall : kStalls) {
        SCOPED_TRACE(stall.what);
        interruptStalledConnect(stall, unanswered.port(), receiver.notifyTarget(),
            connectSettings.timeoutMs, [] { lookup::LCWinsock::CloseWinsock(); });
        EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
    }
}

TEST_F(Fetch, AnswerOfAnAbandonedLookupIsIgnored)
{
    HttpTestServer server;
    connectSettings.timeoutMs = 100;
    {
        support::FakeResolver late(support::FakeResolver::Mode::NeverAnswer);
        connectSettings.resolver = late.resolver();
        EXPECT_EQ(send(QStringLiteral("late.test:%1/x").arg(server.port())), -1);
        EXPECT_EQ(late.answerLate("127.0.0.1"), 1);
    }

    // The same with the lookup on a thread of its own, answering after the wait is over.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    {
        connectSettings.resolver = lookup::LCWinsock::threadedResolver([opened](const QString&) {
            opened.wait();
            return loopbackAddress();
        });
        EXPECT_EQ(send(QStringLiteral("late.test:%1/x").arg(server.port())), -1);
    }
    gate.set_value();
    for (int i = 0; i < 10; ++i)
        support::handleEventsFor(10);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
}

TEST_F(Fetch, LookupOnItsOwnThreadLetsTheLoopRun)
{
    HttpTestServer server([](const Request&) { return Reply::bytes("ok"); });
    // Time stands still until the answer comes: only a lookup that is never answered lets
    // the clock give up, and that fails the send.
    support::FrozenClock clock;
    connectSettings.clock = &clock;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    connectSettings.resolver = lookup::LCWinsock::threadedResolver([opened](const QString&) {
        opened.wait();
        return loopbackAddress();
    });
    // The answer comes only once the loop has run a timer of the waiting thread (not of
    // delay 0: that would be a posted call).
    bool sending = false;
    bool answeredWhileSending = false;
    QObject scope;
    QTimer::singleShot(1, &scope, [&] {
        answeredWhileSending = sending;
        gate.set_value();
    });
    sending = true;
    const int socket = send(QStringLiteral("gated.test:%1/x").arg(server.port()));
    sending = false;
    ASSERT_GT(socket, 0);
    EXPECT_TRUE(answeredWhileSending);
    EXPECT_FALSE(clock.gaveUp());
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(box.text(), QStringLiteral("ok"));
}

TEST_F(Fetch, ReplyStopsAtTheLimitAsIfTheServerHadClosed)
{
    constexpr qint64 limit = lookup::ReplyReceiver::kReplyLimit;
    const std::uint64_t size = 100ull << 20;
    struct Case {
        const char* what;
        char lastByteKept; // the byte at limit - 1
        QChar lastCharacter;
    };
    const Case cases[] = {
        { "letters", char('a' + (limit - 1) % 26), QLatin1Char(char('a' + (limit - 1) % 26)) },
        // The lead byte of a two-byte character, its second byte beyond the limit: held
        // back by the decoder, then handed out as the cut reply ends.
        { "a character cut by the limit", '\xC5', QChar(0x00C5) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char last = c.lastByteKept;
        const support::BodySource page { size,
            [last](std::uint64_t offset, char* buffer, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint64_t at = offset + i;
                    buffer[i] = at == std::uint64_t(limit - 1) ? last
                        : at == std::uint64_t(limit)           ? '\x9F'
                                                               : char('a' + at % 26);
                }
            } };
        HttpTestServer server([&](const Request&) { return Reply().stream(page, 0, size); });
        box.setText(QString());
        const int socket = send(local(server));
        ASSERT_GT(socket, 0);
        ASSERT_TRUE(pumpUntil([this] { return hSock == 0; }, 60000));

        const QString text = box.text();
        ASSERT_EQ(text.size(), limit);
        EXPECT_EQ(text.back(), c.lastCharacter);
        for (const qint64 at : { qint64(0), limit / 2, limit - 2 })
            EXPECT_EQ(text.at(at), QLatin1Char(char('a' + at % 26))) << at;
        EXPECT_FALSE(lookup::LCWinsock::isOpenSocket(socket));
        EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
        EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    }
}

TEST_F(Fetch, LeavesHandlesThatAreNotItsSocketsAlone)
{
    // After a failed send the window's field still holds the closed handle, and its number
    // may be reused by any file; reading, sending or closing through it must not touch it.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);

    EXPECT_EQ(lookup::LCWinsock::SendData(pipeEnds[1], QByteArray("data")), -1);
    EXPECT_EQ(lookup::LCWinsock::closesocket(pipeEnds[0]), -1);
    hSock = pipeEnds[0];
    receiver.MouseUp(); // reads nothing from the pipe, ends the fetch
    EXPECT_EQ(hSock, 0);

    char byte = 0;
    EXPECT_EQ(read(pipeEnds[0], &byte, 1), 1); // still open, its byte still there
    EXPECT_EQ(byte, 'x');
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    EXPECT_EQ(lookup::LCWinsock::SendData(5, QByteArray()), 0); // nothing to send
}

TEST(ConnectOrder, StartsWithTheFirstFamilyThenTakesTurns)
{
    const auto addresses = [](std::initializer_list<const char*> texts) {
        lookup::LCWinsock::HostAddresses list;
        for (const char* text : texts)
            list.push_back(*lookup::LCWinsock::literalAddress(QString::fromLatin1(text)));
        return list;
    };
    const auto texts = [](const lookup::LCWinsock::HostAddresses& list) {
        QStringList shown;
        for (const lookup::LCWinsock::HostAddress& address : list) {
            char text[INET6_ADDRSTRLEN] = {};
            const void* raw = address.family() == AF_INET6
                ? static_cast<const void*>(
                    &reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_addr)
                : static_cast<const void*>(
                    &reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr);
            inet_ntop(address.family(), raw, text, sizeof text);
            shown << QString::fromLatin1(text);
        }
        return shown.join(QLatin1Char(' '));
    };
    struct Case {
        lookup::LCWinsock::HostAddresses given;
        const char* tried;
    };
    const Case cases[] = {
        { addresses({ "::1", "::2", "::3", "10.0.0.1" }), "::1 10.0.0.1 ::2 ::3" },
        { addresses({ "10.0.0.1", "10.0.0.2", "::1", "::2" }), "10.0.0.1 ::1 10.0.0.2 ::2" },
        { addresses({ "10.0.0.1", "::1", "10.0.0.2" }), "10.0.0.1 ::1 10.0.0.2" },
        { addresses({ "10.0.0.2", "10.0.0.1" }), "10.0.0.2 10.0.0.1" },
        { addresses({}), "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(lookup::LCWinsock::connectOrder(c.given)), QString::fromLatin1(c.tried))
            << texts(c.given).toStdString();
}

// One name with several addresses at the port of the local server, which listens on
// 127.0.0.1 only: 127.0.0.2 there is a full queue that never answers (a broken route), and
// nothing listens on 127.0.0.3, which refuses at once. The race runs on a clock that moves
// only while nothing arrives, so the attempt delays pass in no time and a connect over
// loopback is made before the clock moves on.
TEST_F(Fetch, ADeadAddressDoesNotHideALiveOne)
{
    HttpTestServer server([](const Request&) { return Reply::bytes("HTTP/1.0 200 OK\r\n\r\nok"); });
    support::UnansweredPort dead("127.0.0.2", server.port());
    ASSERT_TRUE(dead.full());
    struct Case {
        const char* what;
        std::vector<const char*> addresses;
        int startOfTheLiveOne; // ms, at the earliest
    };
    const Case cases[] = {
        { "dead, then live", { "127.0.0.2", "127.0.0.1" }, lookup::LCWinsock::kAttemptDelayMs },
        { "dead twice, then live", { "127.0.0.2", "127.0.0.2", "127.0.0.1" },
            2 * lookup::LCWinsock::kAttemptDelayMs },
        { "refused, then live: handed over at once", { "127.0.0.3", "127.0.0.1" }, 0 },
        { "live, then dead", { "127.0.0.1", "127.0.0.2" }, 0 },
    };
    support::IdleClock clock;
    connectSettings.clock = &clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        names.add(QStringLiteral("race.test"), c.addresses);
        box.setText(QString());
        const qint64 start = clock.now();
        ASSERT_GT(send(QStringLiteral("race.test:%1/x").arg(server.port())), 0);
        const qint64 elapsed = clock.now() - start;
        EXPECT_GE(elapsed, c.startOfTheLiveOne);
        // Made before the next address would have started.
        EXPECT_LT(elapsed, c.startOfTheLiveOne + lookup::LCWinsock::kAttemptDelayMs);
        // The attempts that lost were closed.
        EXPECT_EQ(support::unansweredConnectsTo("127.0.0.2", server.port()), 0);
        ASSERT_TRUE(waitForClose());
        EXPECT_EQ(box.text(), QStringLiteral("HTTP/1.0 200 OK\r\n\r\nok"));
    }
    EXPECT_EQ(server.connectionCount(), 4);
}

TEST_F(Fetch, AddressesThatNeverAnswerRaceUntilTheBoundAndAreClosed)
{
    support::UnansweredPort first;
    ASSERT_TRUE(first.full());
    support::UnansweredPort second("127.0.0.2", first.port());
    ASSERT_TRUE(second.full());
    names.add(QStringLiteral("dead.test"), { "127.0.0.1", "127.0.0.2" });
    const auto waiting = [&first] {
        return support::unansweredConnectsTo("127.0.0.1", first.port())
            + support::unansweredConnectsTo("127.0.0.2", first.port());
    };
    connectSettings.timeoutMs = 1500;
    // Time moves by each sleep of the race's waits, and before each the waiting connects
    // are counted.
    support::SteppingClock clock;
    connectSettings.clock = &clock;
    int mostWaiting = 0;
    clock.onSleep = [&](int) { mostWaiting = std::max(mostWaiting, waiting()); };
    const qint64 start = clock.now();
    EXPECT_EQ(lookup::LCWinsock::ConnectSocket(QStringLiteral("dead.test"), first.port(),
                  receiver.notifyTarget(), connectSettings),
        -1);
    // The second address at its attempt delay, then on to the bound, and no further.
    EXPECT_EQ(clock.now() - start, connectSettings.timeoutMs);
    EXPECT_EQ(clock.sleeps, 2);
    EXPECT_EQ(mostWaiting, 2); // both ran side by side
    EXPECT_EQ(waiting(), 0); // and both were closed at the bound
    EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
}

TEST_F(Fetch, TheEndOfOneConnectionLeavesAnotherConnectAlone)
{
    // The first fetch's server ends its reply while a second connect still waits for its
    // first (dead) addresses.
    auto endFirst = std::make_shared<support::Gate>();
    HttpTestServer server([endFirst](const Request& request) {
        if (request.target == "/first")
            return Reply().waitFor(endFirst).send("first");
        return Reply::bytes("second");
    });
    support::UnansweredPort dead("127.0.0.2", server.port());
    ASSERT_TRUE(dead.full());
    names.add(QStringLiteral("race.test"), { "127.0.0.2", "127.0.0.2", "127.0.0.1" });
    ASSERT_GT(send(local(server, "/first")), 0);
    ASSERT_TRUE(server.waitForRequests(1, 5s));

    // The second connect's clock stands still until the first connection has ended, so its
    // dead addresses cannot use their time up first however slow the machine.
    support::IdleClock clock;
    QElapsedTimer real;
    real.start();
    clock.mayMove = [this, &real] { return hSock == 0 || real.elapsed() > 10000; };
    connectSettings.clock = &clock;
    QObject scope;
    QTimer::singleShot(1, &scope, [endFirst] { endFirst->open(); });
    const int second = lookup::LCWinsock::ConnectSocket(
        QStringLiteral("race.test"), server.port(), [] {}, connectSettings);
    EXPECT_EQ(hSock, 0) << "the first connection did not end during the second connect";
    EXPECT_EQ(box.text(), QStringLiteral("first"));
    ASSERT_GT(second, 0);
    EXPECT_TRUE(lookup::LCWinsock::isOpenSocket(second));
    EXPECT_TRUE(lookup::LCWinsock::winsockStarted());
    lookup::LCWinsock::closesocket(second);
    lookup::LCWinsock::ReleaseWinsock();
    EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
}

TEST_F(Fetch, CancellingConnectsEndsThemAtOnceAndLeavesConnectionsAlone)
{
    HttpTestServer server(
        [](const Request&) { return Reply::bytes("held").endWith(Reply::Ending::HoldOpen); });
    support::UnansweredPort unanswered;
    ASSERT_TRUE(unanswered.full());
    for (const Stall& stall : kStalls) {
        SCOPED_TRACE(stall.what);
        box.setText(QString());
        ASSERT_GT(send(local(server)), 0);
        interruptStalledConnect(stall, unanswered.port(), receiver.notifyTarget(),
            connectSettings.timeoutMs, [] { lookup::LCWinsock::CancelConnects(); });
        EXPECT_EQ(support::unansweredConnectsTo("127.0.0.1", unanswered.port()), 0);
        // The fetch that was connected goes on.
        EXPECT_TRUE(lookup::LCWinsock::isOpenSocket(hSock));
        EXPECT_TRUE(lookup::LCWinsock::winsockStarted());
        EXPECT_TRUE(pumpUntil([this] { return box.text() == QStringLiteral("held"); }));
        lookup::LCWinsock::closesocket(hSock);
    }
}

TEST(LCWinsockProcess, RunAndWaitReportsWhetherTheProgramStartedAndWaitsForIt)
{
    EXPECT_FALSE(lookup::LCWinsock::RunAndWait(QStringLiteral("/no/such/program --option")));

    const QString marker = QDir::temp().filePath(
        QStringLiteral("tarnic-runandwait-%1").arg(QCoreApplication::applicationPid()));
    QFile::remove(marker);
    EXPECT_TRUE(lookup::LCWinsock::RunAndWait(
        QStringLiteral("/bin/sh -c \"sleep 0.2; echo done > '%1'\"").arg(marker)));
    EXPECT_TRUE(QFile::exists(marker)); // written just before the program ended
    QFile::remove(marker);
}
