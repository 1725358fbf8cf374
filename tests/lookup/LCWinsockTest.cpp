// The page fetch over loopback: the bytes it sends, how the reply handler collects the
// answer from its notifications, and how connections end.

#include "lookup/LCWinsock.h"
#include "lookup/ReplyReceiver.h"
#include "platform/MessagePump.h"
#include "platform/TextDecoding.h"
#include "support/HttpTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using support::BodySource;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

// Hands control to the event loop until `done` holds; false when 5 s pass first.
template <class Condition>
bool pumpUntil(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000)
            return false;
        platform::waitForMessages(20);
    }
    return true;
}

// The window's side of a fetch: its hSock field, its reply box and its repaints.
class Fetch : public ::testing::Test {
protected:
    void TearDown() override { LCWinsock::CloseWinsock(); }

    int send(const QString& address, const QString& proxy = QString(),
             const QString& method = QStringLiteral("GET"), const QString& body = QString())
    {
        hSock = LCWinsock::SendHttpRequest(address, method, receiver.notifyTarget(), proxy, body);
        return hSock;
    }
    bool waitForClose() { return pumpUntil([this] { return hSock == 0; }); }

    int hSock = 0;
    lookup::ReplyText box;
    int repaints = 0;
    lookup::ReplyReceiver receiver{hSock, box, [this] { ++repaints; }};
};

QString local(const HttpTestServer& server, const char* rest = "")
{
    return QString::fromStdString(server.hostPort()) + QString::fromUtf8(rest);
}

}  // namespace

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
        {"host:port/path", "127.0.0.1:" + port + "/watch?v=abc", "", "GET", "",
         "GET /watch?v=abc" + tail + "127.0.0.1\r\n\r\n"},
        {"scheme and host name, no path", "http://localhost:" + port, "", "GET", "",
         "GET /" + tail + "localhost\r\n\r\n"},
        {"through a proxy, no scheme", "www.izlesene.com/video/x", "127.0.0.1:" + port, "GET", "",
         "GET http://www.izlesene.com/video/x" + tail + "127.0.0.1\r\n\r\n"},
        {"through a proxy, scheme and no path", "http://www.trtube.com", "localhost:" + port,
         "GET", "", "GET http://www.trtube.com/" + tail + "localhost\r\n\r\n"},
        {"POST with its body", "127.0.0.1:" + port + "/form", "", "POST", "a=1&b=2",
         "POST /form" + tail
             + "127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: 7\r\n\r\na=1&b=2"},
    };
    std::size_t received = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.setText(QString());
        ASSERT_GT(send(c.address, c.proxy, c.method, c.body), 0);
        EXPECT_TRUE(LCWinsock::winsockStarted());
        ASSERT_TRUE(server.waitForRequests(++received, 5s));
        EXPECT_EQ(server.requests().back().raw, c.expected);
        ASSERT_TRUE(waitForClose());
        EXPECT_EQ(box.text(), QStringLiteral("HTTP/1.0 200 OK\r\n\r\n"));
    }
}

TEST_F(Fetch, AppendsAReplyInSeveralPiecesInOrderAndEndsOnClose)
{
    HttpTestServer server([](const Request&) {
        return Reply::pieces({"HTTP/1.0 200 OK\r\n", "Content-Type: text/html\r\n\r\n",
                              "<html>first|", "second|", "last</html>\r\n"},
                             30ms);
    });
    const int socket = send(local(server, "/page"));
    ASSERT_GT(socket, 0);
    ASSERT_TRUE(waitForClose());
    EXPECT_EQ(box.text(), QStringLiteral("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                                         "<html>first|second|last</html>\r\n"));
    // The close notification closed the socket and shut the layer down.
    EXPECT_FALSE(LCWinsock::isOpenSocket(socket));
    EXPECT_FALSE(LCWinsock::winsockStarted());
    EXPECT_GE(repaints, 6);  // at least one per piece and one for the close
}

TEST_F(Fetch, DecodesTheReplyAsOneStream)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        QString expected;
    };
    const Case cases[] = {
        {"UTF-8 character split between two pieces", {"ba\xC5", "\x9F\xC4", "\xB1k"},
         QStringLiteral("başık")},
        {"Windows-1254 page", {"<title>\xDD\x7A\x6C\x65", "\xFE\x65n \xE7\xF6p</title>"},
         QStringLiteral("<title>İzleşen çöp</title>")},
        {"a four-byte character in single bytes", {"\xF0", "\x9F", "\x98", "\x80"},
         QStringLiteral("😀")},
        {"an unfinished character at the close", {"ok\xE2\x82"}, QStringLiteral("okâ‚")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = c.pieces;
        HttpTestServer server([pieces](const Request&) { return Reply::pieces(pieces, 30ms); });
        box.setText(QString());
        ASSERT_GT(send(local(server)), 0);
        ASSERT_TRUE(waitForClose());
        EXPECT_EQ(box.text(), c.expected);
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
    EXPECT_TRUE(box.text()
                == platform::decodeSystemText(QByteArrayView(whole.data(), qsizetype(size))));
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
        platform::waitForMessages(20);
    EXPECT_LE(repaints, 2);
    EXPECT_EQ(box.text(), QString());

    // The bytes are still there: nothing was read.
    char buffer[16] = {};
    EXPECT_EQ(LCWinsock::Receive(socket, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "unread");
}

TEST_F(Fetch, AbandonedFetchKeepsWhatArrivedAndIsClosedByCloseWinsock)
{
    HttpTestServer server(
        [](const Request&) { return Reply::bytes("half a ch\xC3").endWith(Reply::Ending::HoldOpen); });
    const int socket = send(local(server));
    ASSERT_GT(socket, 0);
    ASSERT_TRUE(pumpUntil([this] { return box.text() == QStringLiteral("half a ch"); }));
    // The search's time ran out: the held-back byte is added, then the socket is closed.
    receiver.flush();
    EXPECT_EQ(box.text(), QStringLiteral("half a chÃ"));
    EXPECT_EQ(LCWinsock::closesocket(hSock), 0);
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    EXPECT_GT(hSock, 0);  // the field keeps its value until the next search

    // Shutting the layer down ends every connection the module still has.
    const int second = send(local(server));
    ASSERT_GT(second, 0);
    ASSERT_TRUE(server.waitForRequests(2, 5s));
    LCWinsock::CloseWinsock();
    EXPECT_FALSE(LCWinsock::isOpenSocket(second));
    EXPECT_TRUE(server.waitForClientCloses(2, 5s));
}

TEST_F(Fetch, FailuresGiveMinusOneAndShutTheLayerDown)
{
    // A port nothing listens on: bound, so no one else takes it while the test runs.
    const int bound = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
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
        {"host not found", "nosuchhost.invalid/x", ""},
        {"connection refused", refused, ""},
        {"proxy not found", "H/x", "nosuchproxy.invalid:3128"},
        {"proxy without a port", "H/x", "127.0.0.1"},
        {"proxy port with letters", "H/x", "127.0.0.1:80abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LCWinsock::StartWinsock();
        EXPECT_EQ(send(c.address, c.proxy), -1);
        EXPECT_FALSE(LCWinsock::winsockStarted());
    }
    close(bound);
    EXPECT_EQ(LCWinsock::ResolveHost(QStringLiteral("nosuchhost.invalid")), -1);
    EXPECT_EQ(LCWinsock::ResolveHost(QStringLiteral("127.0.0.1")),
              static_cast<std::int32_t>(htonl(INADDR_LOOPBACK)));
    EXPECT_EQ(LCWinsock::ResolveHost(QStringLiteral("localhost")),
              static_cast<std::int32_t>(htonl(INADDR_LOOPBACK)));
}

TEST_F(Fetch, LeavesHandlesThatAreNotItsSocketsAlone)
{
    // After a failed send the window's field still holds the closed handle, and its number
    // may be reused by any file; reading, sending or closing through it must not touch it.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);

    EXPECT_EQ(LCWinsock::SendData(pipeEnds[1], QByteArray("data")), -1);
    EXPECT_EQ(LCWinsock::closesocket(pipeEnds[0]), -1);
    hSock = pipeEnds[0];
    receiver.MouseUp();  // reads nothing from the pipe, ends the fetch
    EXPECT_EQ(hSock, 0);

    char byte = 0;
    EXPECT_EQ(read(pipeEnds[0], &byte, 1), 1);  // still open, its byte still there
    EXPECT_EQ(byte, 'x');
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    EXPECT_EQ(LCWinsock::SendData(5, QByteArray()), 0);  // nothing to send
}

TEST(LCWinsockProcess, RunAndWaitReportsWhetherTheProgramStartedAndWaitsForIt)
{
    EXPECT_FALSE(LCWinsock::RunAndWait(QStringLiteral("/no/such/program --option")));

    const QString marker = QDir::temp().filePath(QStringLiteral("tarnic-runandwait-%1")
                                                     .arg(QCoreApplication::applicationPid()));
    QFile::remove(marker);
    EXPECT_TRUE(LCWinsock::RunAndWait(
        QStringLiteral("/bin/sh -c \"sleep 0.2; echo done > '%1'\"").arg(marker)));
    EXPECT_TRUE(QFile::exists(marker));  // written just before the program ended
    QFile::remove(marker);
}
