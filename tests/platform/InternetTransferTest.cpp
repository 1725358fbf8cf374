// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InternetTransfer.h"
#include "platform/TimeOfDay.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/Pattern.h"
#include "support/PeakMemory.h"
#include "support/TestCertificates.h"
#include "support/TlsFront.h"
#include "support/UnansweredPort.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::InternetTransfer;
using support::BodySource;
using support::Headers;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using support::pattern;

QString address(const HttpTestServer& server, const std::string& path = "/x.flv")
{
    return QString::fromStdString(server.url(path));
}

long long elapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - since).count();
}

// Waits for the head the way the download control does: sleeping in the event loop until
// the transfer wakes it.
void waitForHead(InternetTransfer& transfer)
{
    while (transfer.StillExecuting())
        transfer.waitWhileExecuting();
}

// The transfer moves on only inside passes of the event loop.
bool pumpUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    return support::waitUntil(done, limitMs);
}

// Reads the whole body in chunks of `size`; false when a read failed.
bool readBody(InternetTransfer& transfer, qint64 size, QByteArray& body)
{
    QByteArray chunk;
    for (;;) {
        if (!transfer.GetChunk(size, chunk))
            return false;
        if (chunk.isEmpty())
            return true;
        body += chunk;
    }
}

using support::resetPeakMemory;
using support::statusKiB;

struct AddressCase {
    const char* name;
    const char* address;
    const char* fetched; // "" when refused
};

class FetchableAddress : public ::testing::TestWithParam<AddressCase> { };

TEST_P(FetchableAddress, KeepsHttpAddsHttpOrRefuses)
{
    EXPECT_EQ(
        InternetTransfer::fetchableAddress(GetParam().address).toStdString(), GetParam().fetched);
}

INSTANTIATE_TEST_SUITE_P(Addresses, FetchableAddress,
    ::testing::Values(AddressCase { "Http", "http://h/x.flv", "http://h/x.flv" },
        AddressCase { "HttpsAnyCase", "HTTPS://h/x", "HTTPS://h/x" },
        AddressCase { "NoScheme", "h.example:8080/x.flv", "http://h.example:8080/x.flv" },
        AddressCase { "SchemeLikeTextInThePath", "h/a://b", "http://h/a://b" },
        AddressCase { "File", "file:///etc/passwd", "" }, AddressCase { "Ftp", "ftp://h/x", "" },
        AddressCase { "Empty", "", "" }),
    [](const auto& info) { return std::string(info.param.name); });

class InternetTransferTest : public ::testing::Test {
protected:
    // Cleared: the test program may point them at a dead port.
    support::EnvironmentGuard proxyVariables { "http_proxy", "HTTP_PROXY", "https_proxy",
        "HTTPS_PROXY", "no_proxy", "NO_PROXY" };
    HttpTestServer server;
    InternetTransfer transfer;
};

TEST_F(InternetTransferTest, RefusedRequestRunsNothing)
{
    transfer.setURL("file:///etc/passwd");
    EXPECT_FALSE(transfer.Execute());
    EXPECT_FALSE(transfer.Execute(address(server), "POST"));
    EXPECT_FALSE(transfer.StillExecuting());
    EXPECT_FALSE(transfer.GetHeader().has_value());
    QByteArray chunk;
    EXPECT_FALSE(transfer.GetChunk(10, chunk));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(InternetTransferTest, BodyPassesThroughASmallBufferInExactChunks)
{
    constexpr std::uint64_t size = 1'000'000;
    server.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(size)); });
    transfer.setBufferCapacity(1); // the smallest buffer: one libcurl delivery, 16 KiB
    transfer.setURL(address(server));
    ASSERT_TRUE(transfer.Execute());
    waitForHead(transfer);

    const std::optional<QString> head = transfer.GetHeader();
    ASSERT_TRUE(head.has_value());
    EXPECT_TRUE(head->startsWith("HTTP/1.1 200 OK\r\n")) << head->toStdString();
    EXPECT_EQ(transfer.GetHeader("content-length"), QString("1000000"));
    EXPECT_EQ(transfer.GetHeader("X-Missing"), QString());
    EXPECT_EQ(transfer.ResponseCode(), 200);

    // Chunks larger than the buffer: each one is gathered over several refills.
    constexpr qint64 chunkSize = 40000;
    QByteArray body;
    QByteArray chunk;
    int shortChunks = 0;
    while (true) {
        ASSERT_TRUE(transfer.GetChunk(chunkSize, chunk));
        if (chunk.isEmpty())
            break;
        shortChunks += chunk.size() < chunkSize;
        body += chunk;
    }
    EXPECT_EQ(shortChunks, 0) << "1000000 is a multiple of 40000: no chunk may be short";
    EXPECT_EQ(body, pattern(0, size));
    ASSERT_TRUE(transfer.GetChunk(4096, chunk));
    EXPECT_TRUE(chunk.isEmpty()) << "an exhausted body keeps giving empty chunks";
}

TEST_F(InternetTransferTest, BufferedBytesAreHandedOutWithoutAPassOfTheLoop)
{
    server.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(50000)); });
    ASSERT_TRUE(transfer.Execute(address(server)));
    ASSERT_TRUE(pumpUntil([&] { return transfer.bufferedBytes() == 50000; }));

    // Anything the loop would run: a read that gave it a pass would let this through. The
    // call goes with `scope`, so it cannot run after the test.
    bool passed = false;
    QObject scope;
    QTimer::singleShot(0, &scope, [&passed] { passed = true; });
    QByteArray body;
    QByteArray chunk;
    for (int i = 0; i < 49; ++i) {
        ASSERT_TRUE(transfer.GetChunk(1000, chunk));
        body += chunk;
    }
    EXPECT_FALSE(passed) << "a read from the buffer ran the event loop";
    EXPECT_EQ(body, pattern(0, 49000));
    EXPECT_EQ(transfer.bufferedBytes(), 1000);
    ASSERT_TRUE(transfer.GetChunk(1000, chunk));
    EXPECT_EQ(chunk, pattern(49000, 1000));
}

// A body read where it lies in the buffer reaches the file whole and in order, in exact
// chunks, whatever the buffer's size, the chunk's (even one larger than the buffer) and how
// seldom the reader writes what it took (never, in the last case: the reader then writes
// whenever libcurl needs the room).
TEST_F(InternetTransferTest, ABodyReadWhereItLiesReachesTheFileWholeInExactChunks)
{
    constexpr std::uint64_t size = 1'000'000;
    const struct {
        const char* name;
        qint64 buffer; // 0: the default
        qint64 chunk;
        int chunksPerWrite; // 0: the reader never asks for a write
    } cases[] = {
        { "small buffer, small chunks", 1, 1000, 1 },
        { "small buffer, chunks larger than it", 1, 40000, 1 },
        { "small buffer, never written by hand", 1, 1000, 0 },
        { "default buffer, blocks of 64 chunks", 0, 1024, 64 },
        { "default buffer, chunks of three times its size", 0, 3 * 1024 * 1024, 1 },
    };
    server.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(size)); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InternetTransfer reader;
        if (c.buffer > 0)
            reader.setBufferCapacity(c.buffer);
        ASSERT_TRUE(reader.Execute(address(server)));
        waitForHead(reader);
        QByteArray file;
        int writes = 0;
        platform::BodyReader body = reader.bodyReader([&](const char* data, qint64 count) {
            file.append(data, count);
            ++writes;
            return true;
        });
        qint64 total = 0;
        int chunks = 0;
        int shortChunks = 0;
        for (;;) {
            qint64 count = -1;
            ASSERT_EQ(body.takeChunk(c.chunk, count), platform::BodyReader::Take::Taken);
            if (count == 0)
                break;
            ++chunks;
            total += count;
            shortChunks += count < c.chunk && total < qint64(size);
            if (c.chunksPerWrite > 0 && chunks % c.chunksPerWrite == 0) {
                ASSERT_TRUE(body.writeTaken());
            }
        }
        ASSERT_TRUE(body.writeTaken());
        EXPECT_EQ(body.unwritten(), 0);
        EXPECT_EQ(shortChunks, 0) << "only the last chunk may be short";
        EXPECT_EQ(total, qint64(size));
        EXPECT_EQ(file, pattern(0, size));
        EXPECT_GT(writes, 0);
    }
}

// A handler that cancels the request while the reader waits for the rest of a chunk: the
// reader gets no chunk, drops what it held of that one, and still writes every byte it took
// before; the file refusing them says so.
TEST_F(InternetTransferTest, ACancelDuringAWaitLeavesTheReaderTheBytesItTook)
{
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(10000))
            .throttle(3500, std::chrono::milliseconds(20000));
    });
    for (const bool fileRefuses : { false, true }) {
        SCOPED_TRACE(fileRefuses ? "the file refuses" : "the file takes them");
        InternetTransfer reader;
        ASSERT_TRUE(reader.Execute(address(server)));
        waitForHead(reader);
        QByteArray file;
        platform::BodyReader body = reader.bodyReader([&](const char* data, qint64 count) {
            if (fileRefuses)
                return false;
            file.append(data, count);
            return true;
        });
        qint64 count = 0;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(body.takeChunk(1000, count), platform::BodyReader::Take::Taken);
            ASSERT_EQ(count, 1000);
        }
        QTimer::singleShot(50, [&] { reader.Cancel(); });
        EXPECT_EQ(body.takeChunk(1000, count), platform::BodyReader::Take::Failed);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(body.unwritten(), 3000);
        EXPECT_EQ(body.writeTaken(), !fileRefuses);
        EXPECT_EQ(body.unwritten(), 0);
        EXPECT_EQ(file, fileRefuses ? QByteArray() : pattern(0, 3000));
    }
}

TEST_F(InternetTransferTest, RequestHeaderLinesAreSent)
{
    server.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(100)); });
    ASSERT_TRUE(transfer.Execute(address(server), "GET", "Range: bytes=60-\r\n"));
    waitForHead(transfer);
    EXPECT_EQ(transfer.ResponseCode(), 206);
    QByteArray chunk;
    ASSERT_TRUE(transfer.GetChunk(100, chunk));
    EXPECT_EQ(chunk, pattern(60, 40));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().method, "GET");
    EXPECT_EQ(server.requests().front().header("Range"), "bytes=60-");
}

TEST_F(InternetTransferTest, InterimAnswerIsSkippedForTheFinalHead)
{
    server.setHandler([](const Request&) {
        return Reply::bytes("HTTP/1.1 100 Continue\r\n\r\n"
                            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    });
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    ASSERT_TRUE(transfer.GetHeader().has_value());
    EXPECT_TRUE(transfer.GetHeader()->startsWith("HTTP/1.1 200 OK"));
    EXPECT_EQ(transfer.GetHeader("Content-Length"), QString("2"));
}

TEST_F(InternetTransferTest, CutOffBodyEndsWithAnErrorNeverWithAShortRead)
{
    // 5001 bytes arrive of 10000: the last byte alone would look like the end of the body.
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(10000)).cutAfterBodyBytes(5001);
    });
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    QByteArray body;
    QByteArray chunk;
    while (transfer.GetChunk(1000, chunk)) {
        ASSERT_GE(chunk.size(), 2) << "a short read before the failure";
        body += chunk;
    }
    EXPECT_EQ(body, pattern(0, 5000));
    EXPECT_FALSE(transfer.errorText().isEmpty());
    EXPECT_FALSE(transfer.timedOut()) << "a body cut short is no time-out";
    EXPECT_EQ(transfer.unfollowedRedirect(), 0);
}

// Gathering chunks behind what a buffer holds gives the body in order after it; the read
// that fails leaves the buffer as it was, so no byte of a failed read reaches a file.
TEST_F(InternetTransferTest, AppendedChunksFollowTheBufferAndAFailedReadLeavesItAlone)
{
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(10000)).cutAfterBodyBytes(5001);
    });
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    QByteArray buffer("kept");
    qsizetype before = buffer.size();
    while (transfer.AppendChunk(1000, buffer)) {
        ASSERT_GE(buffer.size() - before, 2) << "a short read before the failure";
        before = buffer.size();
    }
    EXPECT_EQ(buffer.size(), before) << "the failed read added bytes";
    EXPECT_EQ(buffer, QByteArray("kept") + pattern(0, 5000));
}

TEST_F(InternetTransferTest, ConnectionThatFailsEndsTheWaitWithoutAHead)
{
    HttpTestServer closed;
    const QString gone = address(closed);
    closed.stop();
    ASSERT_TRUE(transfer.Execute(gone));
    waitForHead(transfer);
    EXPECT_FALSE(transfer.GetHeader().has_value());
    EXPECT_FALSE(transfer.GetHeader("Content-Length").has_value());
    QByteArray chunk;
    EXPECT_FALSE(transfer.GetChunk(10, chunk));
}

TEST_F(InternetTransferTest, CancelEndsARequestThatNeverAnswers)
{
    server.setHandler([](const Request&) { return Reply::never(); });
    ASSERT_TRUE(transfer.Execute(address(server)));
    ASSERT_TRUE(pumpUntil([&] { return !server.requests().empty(); }));
    EXPECT_TRUE(transfer.StillExecuting());
    transfer.Cancel();
    EXPECT_FALSE(transfer.StillExecuting());
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(10)));
    QByteArray chunk;
    EXPECT_FALSE(transfer.GetChunk(10, chunk));
}

TEST_F(InternetTransferTest, NewRequestDropsTheOpenOne)
{
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(5'000'000));
    });
    transfer.setBufferCapacity(4096);
    ASSERT_TRUE(transfer.Execute(address(server, "/first")));
    waitForHead(transfer);
    ASSERT_TRUE(transfer.Execute(address(server, "/second"), "GET", "Range: bytes=4999990-"));
    waitForHead(transfer);
    QByteArray chunk;
    ASSERT_TRUE(transfer.GetChunk(100, chunk));
    EXPECT_EQ(chunk, pattern(4'999'990, 10));
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(10)));
}

TEST_F(InternetTransferTest, HeadArrivalEndsTheEventLoopWait)
{
    // The body is sent only once the wait for the head has ended.
    auto headTaken = std::make_shared<support::Gate>();
    server.setHandler([headTaken](const Request&) {
        return Reply::bytes("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n")
            .waitFor(headTaken)
            .send("x");
    });
    ASSERT_TRUE(transfer.Execute(address(server)));
    QElapsedTimer clock;
    clock.start();
    // One wait without a deadline or a timer of its own: the head comes in through the loop's
    // own socket handling, and the transfer wakes the wait with it.
    transfer.waitWhileExecuting();
    EXPECT_FALSE(transfer.StillExecuting());
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(transfer.ResponseCode(), 200);
    headTaken->open();
    QByteArray body;
    EXPECT_TRUE(readBody(transfer, 1, body)) << transfer.errorText().toStdString();
    EXPECT_EQ(body, "x") << "the wait must have ended on the head alone";
    EXPECT_EQ(headTaken->expiredCount(), 0);
}

// --- Proxy ------------------------------------------------------------------------------

struct ProxyCase {
    const char* name;
    const char* variable; // %P is the proxy's port
    const char* authorization; // the Proxy-Authorization the proxy must see, "" for none
};

class InternetTransferProxy : public InternetTransferTest,
                              public ::testing::WithParamInterface<ProxyCase> {
protected:
    // The origin answers "direct", the proxy "via proxy", so the reply tells who served it.
    void SetUp() override
    {
        server.setHandler([](const Request&) { return Reply::http(200, "direct"); });
        proxy.setHandler([](const Request&) { return Reply::http(200, "via proxy"); });
    }

    QByteArray variable(const char* text) const
    {
        return QByteArray(text).replace("%P", QByteArray::number(proxy.port()));
    }

    QByteArray fetch()
    {
        QByteArray body;
        EXPECT_TRUE(transfer.Execute(address(server)));
        waitForHead(transfer);
        EXPECT_TRUE(readBody(transfer, 1024, body));
        return body;
    }

    HttpTestServer proxy;
};

TEST_P(InternetTransferProxy, EachFormOfTheVariableReachesTheProxy)
{
    const ProxyCase& c = GetParam();
    qputenv("http_proxy", variable(c.variable));
    EXPECT_EQ(fetch(), QByteArray("via proxy"));
    EXPECT_TRUE(server.requests().empty());
    ASSERT_EQ(proxy.requests().size(), 1u);
    const Request request = proxy.requests().front();
    EXPECT_EQ(request.target, server.url("/x.flv")) << "the proxy gets the absolute address";
    EXPECT_EQ(request.header("Proxy-Authorization"), c.authorization);
    // The credentials travel only in that header, never in clear text.
    EXPECT_FALSE(QByteArray::fromStdString(request.raw).contains("secret"));
    EXPECT_FALSE(QByteArray::fromStdString(request.target).contains("user"));
}

INSTANTIATE_TEST_SUITE_P(Forms, InternetTransferProxy,
    ::testing::Values(ProxyCase { "HostAndPort", "127.0.0.1:%P", "" },
        ProxyCase { "SchemeAndSlash", "http://127.0.0.1:%P/", "" },
        // "user:secret" in base64
        ProxyCase { "Credentials", "http://user:secret@127.0.0.1:%P", "Basic dXNlcjpzZWNyZXQ=" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InternetTransferTest, NoProxyListedHostGoesDirect)
{
    HttpTestServer proxy([](const Request&) { return Reply::http(200, "via proxy"); });
    server.setHandler([](const Request&) { return Reply::http(200, "direct"); });
    qputenv("http_proxy", QByteArray::fromStdString(proxy.hostPort()));
    qputenv("no_proxy", "localhost,127.0.0.1");
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    QByteArray body;
    ASSERT_TRUE(readBody(transfer, 1024, body));
    EXPECT_EQ(body, QByteArray("direct"));
    EXPECT_EQ(proxy.connectionCount(), 0);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().target, "/x.flv");
}

// A proxy that will not open the tunnel to an https address has said no: its status is the
// request's last word, as a redirect's is, whether the address was https at once or became
// so by a redirect.
TEST_F(InternetTransferTest, AProxyThatRefusesTheTunnelNamesItsStatus)
{
    for (const int status : { 403, 502 }) {
        SCOPED_TRACE(status);
        HttpTestServer secureProxy(
            [&](const Request&) { return Reply::http(status, "", {}, "HTTP/1.0"); });
        HttpTestServer plainProxy([](const Request&) {
            return Reply::http(301, "", { { "Location", "https://video.test/x.flv" } });
        });
        qputenv("https_proxy", QByteArray::fromStdString(secureProxy.hostPort()));
        qputenv("http_proxy", QByteArray::fromStdString(plainProxy.hostPort()));
        for (const char* start : { "https://video.test/x.flv", "http://video.test/x.flv" }) {
            SCOPED_TRACE(start);
            ASSERT_TRUE(transfer.Execute(QString::fromLatin1(start)));
            waitForHead(transfer);
            EXPECT_FALSE(transfer.GetHeader().has_value());
            EXPECT_EQ(transfer.ResponseCode(), 0);
            EXPECT_EQ(transfer.tunnelRefusal(), status);
        }
        EXPECT_EQ(secureProxy.requests().size(), 2u);
        EXPECT_EQ(secureProxy.requests().front().method, "CONNECT");
    }
    // An answer that came is no refusal of a tunnel.
    server.setHandler([](const Request&) { return Reply::http(404, "no"); });
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    EXPECT_EQ(transfer.tunnelRefusal(), 0);
}

// A proxy named https:// is spoken to over TLS, its certificate checked, the login inside.
// The TLS front refuses a client that speaks to it in clear, so a proxy named http:// that
// leads there shows what the front catches.
TEST_F(InternetTransferTest, AnHttpsProxyIsSpokenToOverTls)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const support::TestAuthority authority;
    const std::string authorityFile = folder.filePath("authority.pem").toStdString();
    ASSERT_TRUE(authority.writeCertificate(authorityFile));
    HttpTestServer proxy([](const Request&) { return Reply::http(200, "via proxy"); });
    const support::TlsFront relay(authority.issue({}, { "127.0.0.1" }), proxy.port());
    ASSERT_GT(relay.port(), 0);
    server.setHandler([](const Request&) { return Reply::http(200, "direct"); });
    struct Case {
        const char* name;
        const char* scheme;
        bool trusted; // the test's authority is named in SSL_CERT_FILE
        bool reached;
    };
    const Case cases[] = {
        { "https, trusted", "https", true, true },
        { "https, an unknown authority", "https", false, false },
        { "http to the TLS front", "http", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int handshakesBefore = relay.handshakes();
        const int refusedBefore = relay.failedHandshakes();
        const std::size_t requestsBefore = proxy.requests().size();
        proxyVariables.set("http_proxy",
            QByteArray(c.scheme) + "://user:secret@127.0.0.1:" + QByteArray::number(relay.port()));
        if (c.trusted)
            proxyVariables.set("SSL_CERT_FILE", authorityFile.c_str());
        else
            proxyVariables.unset("SSL_CERT_FILE");

        InternetTransfer through;
        ASSERT_TRUE(through.Execute(address(server)));
        waitForHead(through);
        QByteArray body;
        const bool read = through.GetHeader().has_value() && readBody(through, 1024, body);
        EXPECT_EQ(read && body == "via proxy", c.reached) << body.toStdString();
        EXPECT_TRUE(server.requests().empty()) << "went direct";
        EXPECT_EQ(relay.handshakes() - handshakesBefore, c.reached ? 1 : 0);
        if (!c.reached) {
            EXPECT_EQ(proxy.requests().size(), requestsBefore) << "the login reached the proxy";
            EXPECT_TRUE(
                support::waitUntil([&] { return relay.failedHandshakes() > refusedBefore; }));
            continue;
        }
        ASSERT_EQ(proxy.requests().size(), requestsBefore + 1);
        const Request request = proxy.requests().back();
        EXPECT_EQ(request.target, server.url("/x.flv"));
        // "user:secret" in base64, and it came inside TLS.
        EXPECT_EQ(request.header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    }
}

TEST_F(InternetTransferTest, UnreadableProxyValueFailsInsteadOfGoingDirect)
{
    qputenv("http_proxy", "http://127.0.0.1:99999"); // no such port
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    EXPECT_FALSE(transfer.GetHeader().has_value());
    EXPECT_FALSE(transfer.errorText().isEmpty());
    EXPECT_EQ(server.connectionCount(), 0);
}

// --- Bounds -----------------------------------------------------------------------------

TEST_F(InternetTransferTest, HeadThatNeverComesFailsAtTheHeadBound)
{
    server.setHandler([](const Request&) { return Reply::never(); });
    transfer.setHeadTimeout(300);
    const auto start = Clock::now();
    ASSERT_TRUE(transfer.Execute(address(server)));
    ASSERT_TRUE(pumpUntil([&] { return !transfer.StillExecuting(); }));
    EXPECT_GE(elapsedMs(start), 250);
    EXPECT_LT(elapsedMs(start), 5000);
    EXPECT_FALSE(transfer.GetHeader().has_value());
    EXPECT_EQ(transfer.ResponseCode(), 0);
    EXPECT_FALSE(transfer.errorText().isEmpty());
    EXPECT_TRUE(transfer.timedOut());
    QByteArray chunk;
    EXPECT_FALSE(transfer.GetChunk(10, chunk));
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(10)))
        << "the connection is closed, not left to the server";
}

TEST_F(InternetTransferTest, ConnectThatNeverCompletesFailsAtTheConnectBound)
{
    support::UnansweredPort listener;
    ASSERT_TRUE(listener.full());
    transfer.setConnectTimeout(300);
    transfer.setHeadTimeout(20000);
    const auto start = Clock::now();
    ASSERT_TRUE(transfer.Execute(QString("http://127.0.0.1:%1/x.flv").arg(listener.port())));
    ASSERT_TRUE(pumpUntil([&] { return !transfer.StillExecuting(); }, 15000));
    EXPECT_GE(elapsedMs(start), 250);
    EXPECT_LT(elapsedMs(start), 5000) << "the connect bound ends it, long before the head bound";
    EXPECT_FALSE(transfer.GetHeader().has_value());
    EXPECT_FALSE(transfer.errorText().isEmpty());
}

struct StallCase {
    const char* name;
    std::function<Reply(const Request&)> reply;
};

class InternetTransferStall : public InternetTransferTest,
                              public ::testing::WithParamInterface<StallCase> { };

TEST_P(InternetTransferStall, BodyFailsAtTheStallBoundAfterHandingOutWhatCame)
{
    server.setHandler(GetParam().reply);
    transfer.setStallTimeout(300);
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    ASSERT_EQ(transfer.ResponseCode(), 200);

    const auto start = Clock::now();
    QByteArray body;
    EXPECT_FALSE(readBody(transfer, 100'000, body));
    EXPECT_GE(elapsedMs(start), 250);
    EXPECT_LT(elapsedMs(start), 5000);
    EXPECT_EQ(body, pattern(0, body.size())) << "what came before the stall is handed out";
    EXPECT_FALSE(transfer.errorText().isEmpty());
    EXPECT_TRUE(transfer.timedOut());
    EXPECT_TRUE(transfer.stalled());
}

INSTANTIATE_TEST_SUITE_P(Bodies, InternetTransferStall,
    ::testing::Values(StallCase { "StopsAfterHalf",
                          [](const Request& request) {
                              return Reply::ranged(request, BodySource::pattern(100'000))
                                  .cutAfterBodyBytes(50'000)
                                  .endWith(Reply::Ending::HoldOpen);
                          } },
        // One byte every 5 ms: some bytes in every window, far fewer than 1 KiB. The whole
        // body would take 10 s, so a reader that waits for it fails the time check.
        StallCase { "Trickles",
            [](const Request& request) {
                return Reply::ranged(request, BodySource::pattern(2000))
                    .throttle(1, milliseconds(5));
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InternetTransferTest, SlowSteadyBodyOutlastsTheStallBound)
{
    // 2 KiB every 20 ms takes about 640 ms for 64 KiB: twice the bound, but well above
    // 1 KiB in any window of it.
    constexpr std::uint64_t size = 64 * 1024;
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(size)).throttle(2048, milliseconds(20));
    });
    transfer.setStallTimeout(300);
    ASSERT_TRUE(transfer.Execute(address(server)));
    const auto start = Clock::now();
    QByteArray body;
    EXPECT_TRUE(readBody(transfer, 1024, body)) << transfer.errorText().toStdString();
    EXPECT_GT(elapsedMs(start), 300) << "the body must take longer than the bound to mean anything";
    EXPECT_EQ(body, pattern(0, size));
}

// More than 1 KiB in every stall window, and still far under the lowest rate: the trickle
// watch ends it, long before the body would be whole.
TEST_F(InternetTransferTest, ABodyThatOnlyTricklesStallsAtTheLowestRate)
{
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(1'000'000))
            .throttle(1100, milliseconds(50));
    });
    transfer.setStallTimeout(20000);
    transfer.setLowestRate(40'000, 500);
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    const auto start = Clock::now();
    QByteArray body;
    EXPECT_FALSE(readBody(transfer, 1024, body));
    EXPECT_GE(elapsedMs(start), 450);
    EXPECT_LT(elapsedMs(start), 10000) << "the stall bound would take 20 s";
    EXPECT_GT(body.size(), 1100);
    EXPECT_EQ(body, pattern(0, body.size()));
    EXPECT_TRUE(transfer.stalled());
    EXPECT_TRUE(transfer.timedOut());
}

// Bursts with silences shorter than the stall window, at a rate well above the lowest one,
// bring the whole body.
TEST_F(InternetTransferTest, BurstsWithSilencesUnderTheStallWindowArriveWhole)
{
    constexpr std::uint64_t size = 400 * 1024;
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(size))
            .throttle(100 * 1024, milliseconds(400));
    });
    transfer.setStallTimeout(1600);
    transfer.setLowestRate(100 * 1024, 2000);
    ASSERT_TRUE(transfer.Execute(address(server)));
    QByteArray body;
    EXPECT_TRUE(readBody(transfer, 1024, body)) << transfer.errorText().toStdString();
    EXPECT_EQ(body, pattern(0, size));
    EXPECT_FALSE(transfer.stalled());
}

TEST_F(InternetTransferTest, TimeTheReaderLeavesTheBufferFullIsNoStall)
{
    constexpr std::uint64_t size = 200'000;
    server.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(size)); });
    transfer.setBufferCapacity(16 * 1024);
    transfer.setStallTimeout(200);
    ASSERT_TRUE(transfer.Execute(address(server)));
    QByteArray body;
    QByteArray chunk;
    ASSERT_TRUE(transfer.GetChunk(1000, chunk));
    body += chunk;
    // The reader turns to other things for three stall windows; the loop runs meanwhile,
    // so the buffer fills up and the transfer waits for the reader.
    QEventLoop away;
    QTimer::singleShot(600, &away, &QEventLoop::quit);
    away.exec();
    ASSERT_TRUE(readBody(transfer, 1000, body)) << transfer.errorText().toStdString();
    EXPECT_EQ(body, pattern(0, size));
}

// --- The wait runs the event loop --------------------------------------------------------

TEST_F(InternetTransferTest, TimersOfTheWindowFireWhileAReadWaits)
{
    constexpr std::uint64_t size = 8 * 1024;
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(size)).throttle(1024, milliseconds(30));
    });
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);

    bool reading = false;
    int ticksDuringRead = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] { ticksDuringRead += reading; });
    window.start(5);
    QByteArray chunk;
    reading = true;
    const bool read = transfer.GetChunk(static_cast<qint64>(size), chunk);
    reading = false;
    ASSERT_TRUE(read);
    EXPECT_EQ(chunk, pattern(0, size));
    EXPECT_GE(ticksDuringRead, 3)
        << "the body takes about 200 ms; a 5 ms timer must fire meanwhile";
}

struct SlotCase {
    const char* name;
    // Run by a timer while the owner waits in GetChunk.
    std::function<void(std::unique_ptr<InternetTransfer>& transfer, HttpTestServer& server)> act;
};

class InternetTransferSlot : public ::testing::TestWithParam<SlotCase> { };

TEST_P(InternetTransferSlot, EndingTheRequestDuringTheWaitMakesTheReadFail)
{
    // Cleared: the test program may point them at a dead port.
    support::EnvironmentGuard proxyVariables { "http_proxy", "HTTP_PROXY", "https_proxy",
        "HTTPS_PROXY", "no_proxy", "NO_PROXY" };
    HttpTestServer server([](const Request& request) {
        if (request.target == "/held")
            return Reply::bytes(support::httpHead(200, { { "Content-Length", "1000" } }))
                .endWith(Reply::Ending::HoldOpen);
        return Reply::ranged(request, BodySource::pattern(100));
    });
    auto transfer = std::make_unique<InternetTransfer>();
    ASSERT_TRUE(transfer->Execute(address(server, "/held")));
    waitForHead(*transfer);

    QObject scope;
    QTimer::singleShot(50, &scope, [&] { GetParam().act(transfer, server); });
    QByteArray chunk = "left over";
    EXPECT_FALSE(transfer ? transfer->GetChunk(10, chunk) : false);
    EXPECT_TRUE(chunk.isEmpty());
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(10)));
}

INSTANTIATE_TEST_SUITE_P(Slots, InternetTransferSlot,
    ::testing::Values(SlotCase { "CancelsIt",
                          [](std::unique_ptr<InternetTransfer>& transfer, HttpTestServer&) {
                              transfer->Cancel();
                          } },
        SlotCase { "StartsAnotherRequestOnIt",
            [](std::unique_ptr<InternetTransfer>& transfer, HttpTestServer& server) {
                transfer->Execute(address(server, "/other"));
            } },
        SlotCase { "DeletesTheTransfer",
            [](std::unique_ptr<InternetTransfer>& transfer, HttpTestServer&) {
                transfer.reset();
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InternetTransferTest, WholeTransferOnAnotherObjectRunsInsideTheWait)
{
    constexpr std::uint64_t outerSize = 300'000;
    // The rest of the outer body comes only once the inner transfer is done, so the read
    // asking for all of it waits until then.
    auto innerDone = std::make_shared<support::Gate>();
    server.setHandler([innerDone](const Request& request) {
        if (request.target == "/inner")
            return Reply::ranged(request, BodySource::pattern(200'000));
        const BodySource outer = BodySource::pattern(outerSize);
        return Reply::bytes(
            support::httpHead(200,
                { { "Content-Length", std::to_string(outerSize) }, { "Connection", "close" } }))
            .stream(outer, 0, 1000)
            .waitFor(innerDone)
            .stream(outer, 1000, outerSize - 1000);
    });
    transfer.setBufferCapacity(16 * 1024);
    ASSERT_TRUE(transfer.Execute(address(server, "/outer")));
    waitForHead(transfer);

    QByteArray inner;
    bool innerRead = false;
    bool reading = false;
    bool innerRanDuringRead = false;
    QObject scope;
    // The delay does not matter: the outer read cannot end before the slot ran.
    QTimer::singleShot(10, &scope, [&] {
        innerRanDuringRead = reading;
        InternetTransfer other;
        other.setBufferCapacity(16 * 1024);
        if (other.Execute(address(server, "/inner"))) {
            waitForHead(other);
            innerRead = readBody(other, 1000, inner);
        }
        innerDone->open();
    });
    QByteArray outer;
    reading = true;
    ASSERT_TRUE(readBody(transfer, static_cast<qint64>(outerSize), outer));
    reading = false;
    EXPECT_EQ(outer, pattern(0, outerSize));
    EXPECT_TRUE(innerRanDuringRead);
    EXPECT_TRUE(innerRead);
    EXPECT_EQ(inner, pattern(0, 200'000));
}

TEST_F(InternetTransferTest, LargeBodyKeepsMemoryAtTheBuffer)
{
    constexpr std::uint64_t size = 64ULL * 1024 * 1024;
    server.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(size)); });
    if (!resetPeakMemory())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    const long before = statusKiB("VmHWM");
    ASSERT_GT(before, 0);

    ASSERT_TRUE(transfer.Execute(address(server)));
    QByteArray chunk;
    std::uint64_t offset = 0;
    std::uint64_t wrong = 0;
    while (transfer.GetChunk(1024, chunk) && !chunk.isEmpty()) {
        for (const char byte : chunk)
            wrong += static_cast<unsigned char>(byte) != support::patternByte(offset++);
    }
    EXPECT_EQ(offset, size) << transfer.errorText().toStdString();
    EXPECT_EQ(wrong, 0u);
    const long grownKiB = statusKiB("VmHWM") - before;
    if (!support::peakMemoryIsTheProgramsOwn())
        GTEST_SKIP() << "the sanitizer's own memory hides the program's peak";
    // The default buffer is 1 MiB; libcurl's read buffer and the server's sends add a little.
    EXPECT_LT(grownKiB, 6 * 1024) << "the body was held beyond the buffer";
}

// --- Redirects ----------------------------------------------------------------------------

// A redirect as servers send it: the status, a Location and a small HTML page of its own.
Reply redirectTo(int status, const std::string& location)
{
    return Reply::http(status, "<html>moved</html>", { { "Location", location } });
}

// `server` answers the address asked for; `other` is another host (127.0.0.2), where
// redirects lead.
class InternetTransferRedirect : public InternetTransferTest {
protected:
    HttpTestServer other { {}, HttpTestServer::Loopback::IPv4Other };
};

struct RedirectCase {
    const char* name;
    int status;
    bool sameServer; // a relative Location on the server that answered
};

class InternetTransferFollows : public InternetTransferRedirect,
                                public ::testing::WithParamInterface<RedirectCase> { };

TEST_P(InternetTransferFollows, FinalAnswersHeadAndBodyAreReadWithTheRangeSentAlong)
{
    const RedirectCase& c = GetParam();
    const std::string location = c.sameServer ? "/final.flv" : other.url("/final.flv");
    const auto final
        = [](const Request& request) { return Reply::ranged(request, BodySource::pattern(3000)); };
    server.setHandler([&c, location, final](const Request& request) {
        return request.target == "/x.flv" ? redirectTo(c.status, location) : final(request);
    });
    other.setHandler(final);

    ASSERT_TRUE(transfer.Execute(address(server), "GET", "Range: bytes=100-\r\n"));
    waitForHead(transfer);
    EXPECT_EQ(transfer.ResponseCode(), 206) << transfer.errorText().toStdString();
    ASSERT_TRUE(transfer.GetHeader().has_value());
    EXPECT_TRUE(transfer.GetHeader()->startsWith("HTTP/1.1 206 "))
        << transfer.GetHeader()->toStdString();
    EXPECT_EQ(transfer.GetHeader("Content-Length"), QString("2900")) << "not the redirect page's";
    EXPECT_EQ(transfer.GetHeader("Content-Range"), QString("bytes 100-2999/3000"));
    EXPECT_EQ(transfer.GetHeader("Location"), QString()) << "nothing of the redirect's head";
    QByteArray body;
    ASSERT_TRUE(readBody(transfer, 1000, body)) << transfer.errorText().toStdString();
    EXPECT_EQ(body, pattern(100, 2900));

    std::vector<Request> requests = server.requests();
    for (const Request& request : other.requests())
        requests.push_back(request);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.front().target, "/x.flv");
    EXPECT_EQ(requests.back().target, "/final.flv");
    EXPECT_EQ(other.requests().size(), c.sameServer ? 0u : 1u);
    for (const Request& request : requests) {
        EXPECT_EQ(request.method, "GET") << "a 303 and every other redirect stay a GET";
        EXPECT_EQ(request.header("Range"), "bytes=100-");
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, InternetTransferFollows,
    ::testing::Values(RedirectCase { "MovedPermanently", 301, false },
        RedirectCase { "Found", 302, false }, RedirectCase { "SeeOther", 303, false },
        RedirectCase { "TemporaryRedirect", 307, false },
        RedirectCase { "PermanentRedirect", 308, false },
        RedirectCase { "FoundOnTheSameServer", 302, true }),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedRedirectCase {
    const char* name;
    // The location /x.flv on `server` sends the request to; %O is `other`'s host and port.
    const char* location;
};

class InternetTransferRefusesRedirect : public InternetTransferRedirect,
                                        public ::testing::WithParamInterface<RefusedRedirectCase> {
};

TEST_P(InternetTransferRefusesRedirect, EndsWithoutAHeadAndWithoutContactingTheTarget)
{
    QString location = GetParam().location;
    location.replace("%O", QString::fromStdString(other.hostPort()));
    server.setHandler(
        [location](const Request&) { return redirectTo(302, location.toStdString()); });
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    EXPECT_FALSE(transfer.GetHeader().has_value());
    EXPECT_EQ(transfer.ResponseCode(), 0);
    EXPECT_FALSE(transfer.errorText().isEmpty());
    EXPECT_EQ(transfer.unfollowedRedirect(), 302);
    EXPECT_EQ(transfer.redirectRefusal(), platform::RedirectRefusal::NotHttp);
    EXPECT_FALSE(transfer.timedOut());
    QByteArray chunk = "left over";
    EXPECT_FALSE(transfer.GetChunk(100, chunk));
    EXPECT_TRUE(chunk.isEmpty()) << "the redirect page is no body";
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(other.connectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Locations, InternetTransferRefusesRedirect,
    ::testing::Values(RefusedRedirectCase { "File", "file:///etc/passwd" },
        RefusedRedirectCase { "Ftp", "ftp://%O/x.flv" },
        RefusedRedirectCase { "Gopher", "gopher://%O/x.flv" },
        RefusedRedirectCase { "Telnet", "telnet://%O/" }),
    [](const auto& info) { return std::string(info.param.name); });

// /hop0 on `server` and `other` by turns, each sending the request on to the next hop until
// /hop<hops>, which is the video.
void serveChain(HttpTestServer& server, HttpTestServer& other, int hops)
{
    const std::string addresses[] = { server.url(""), other.url("") };
    const auto answer = [addresses, hops](const Request& request) {
        const int hop = std::stoi(request.target.substr(4));
        if (hop >= hops)
            return Reply::ranged(request, BodySource::pattern(500));
        return redirectTo(302, addresses[(hop + 1) % 2] + "hop" + std::to_string(hop + 1));
    };
    server.setHandler(answer);
    other.setHandler(answer);
}

TEST_F(InternetTransferRedirect, TenRedirectsAreFollowedAndAnEleventhFails)
{
    for (const int hops : { 10, 11 }) {
        SCOPED_TRACE(hops);
        serveChain(server, other, hops);
        const std::size_t before = server.requests().size() + other.requests().size();
        ASSERT_TRUE(transfer.Execute(address(server, "/hop0")));
        waitForHead(transfer);
        const std::size_t requests = server.requests().size() + other.requests().size() - before;
        EXPECT_EQ(requests, 11u) << "the first request and ten redirects";
        if (hops == 10) {
            EXPECT_EQ(transfer.ResponseCode(), 200) << transfer.errorText().toStdString();
            EXPECT_EQ(transfer.unfollowedRedirect(), 0);
            EXPECT_EQ(transfer.redirectRefusal(), platform::RedirectRefusal::None);
            QByteArray body;
            EXPECT_TRUE(readBody(transfer, 1000, body));
            EXPECT_EQ(body, pattern(0, 500));
        } else {
            EXPECT_FALSE(transfer.GetHeader().has_value());
            EXPECT_FALSE(transfer.errorText().isEmpty());
            EXPECT_EQ(transfer.unfollowedRedirect(), 302);
            EXPECT_EQ(transfer.redirectRefusal(), platform::RedirectRefusal::TooMany);
        }
    }
}

TEST_F(InternetTransferRedirect, LoopBetweenTwoHostsEndsAtTheRedirectBound)
{
    server.setHandler([this](const Request&) { return redirectTo(302, other.url("/b.flv")); });
    other.setHandler([this](const Request&) { return redirectTo(307, server.url("/x.flv")); });
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    EXPECT_FALSE(transfer.GetHeader().has_value());
    EXPECT_FALSE(transfer.errorText().isEmpty());
    EXPECT_EQ(transfer.redirectRefusal(), platform::RedirectRefusal::TooMany);
    QByteArray chunk;
    EXPECT_FALSE(transfer.GetChunk(100, chunk));
    EXPECT_EQ(server.requests().size() + other.requests().size(), 11u);
}

TEST_F(InternetTransferRedirect, RedirectWithoutLocationOrOfAnotherKindIsTheAnswer)
{
    // Only 301, 302, 303, 307 and 308 with a Location send the request elsewhere.
    const struct {
        int status;
        const char* location; // nullptr: no Location header; %O: `other`'s address
    } cases[] = { { 300, "%O" }, { 302, nullptr }, { 302, "" }, { 304, "%O" }, { 305, "%O" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.location ? c.location : " without Location"));
        Headers headers;
        if (c.location)
            headers.push_back({ "Location", *c.location ? other.url("/b.flv") : "" });
        const std::string body = c.status == 304 ? "" : "the page";
        server.setHandler(
            [&c, headers, body](const Request&) { return Reply::http(c.status, body, headers); });
        ASSERT_TRUE(transfer.Execute(address(server)));
        waitForHead(transfer);
        EXPECT_EQ(transfer.ResponseCode(), c.status) << transfer.errorText().toStdString();
        EXPECT_EQ(transfer.GetHeader("Content-Length"), QString::number(body.size()));
        QByteArray read;
        EXPECT_TRUE(readBody(transfer, 100, read));
        EXPECT_EQ(read.toStdString(), body);
    }
    EXPECT_EQ(other.connectionCount(), 0);
}

TEST_F(InternetTransferRedirect, RedirectsBodyIsNotWaitedFor)
{
    // The redirect announces a long page and never sends it.
    server.setHandler([this](const Request&) {
        return Reply::bytes(
            support::httpHead(
                302, { { "Location", other.url("/b.flv") }, { "Content-Length", "1000000" } }))
            .endWith(Reply::Ending::HoldOpen);
    });
    other.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(100)); });
    transfer.setHeadTimeout(5000);
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    EXPECT_EQ(transfer.ResponseCode(), 200) << transfer.errorText().toStdString();
    QByteArray body;
    EXPECT_TRUE(readBody(transfer, 1000, body));
    EXPECT_EQ(body, pattern(0, 100));
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(10)));
}

TEST_F(InternetTransferRedirect, HeadBoundCountsFromTheStartOverEveryHop)
{
    // Each hop answers after 200 ms, well within the bound on its own; together they are not.
    const auto slowHop = [](const std::string& location) {
        return Reply::bytes("")
            .pause(milliseconds(200))
            .send(support::httpHead(302, { { "Location", location }, { "Content-Length", "0" } }));
    };
    server.setHandler([this, slowHop](const Request& request) {
        if (request.target == "/x.flv")
            return slowHop(other.url("/b.flv"));
        return Reply::ranged(request, BodySource::pattern(100));
    });
    other.setHandler([this, slowHop](const Request&) { return slowHop(server.url("/video.flv")); });
    transfer.setHeadTimeout(300);
    const auto start = Clock::now();
    ASSERT_TRUE(transfer.Execute(address(server)));
    ASSERT_TRUE(pumpUntil([&] { return !transfer.StillExecuting(); }));
    EXPECT_GE(elapsedMs(start), 250);
    EXPECT_LT(elapsedMs(start), 5000);
    EXPECT_FALSE(transfer.GetHeader().has_value());
    EXPECT_FALSE(transfer.errorText().isEmpty());
}

TEST_F(InternetTransferRedirect, EveryHopGoesThroughTheProxyWithItsLogin)
{
    // The proxy plays both hosts: the request for `server` is redirected to `other`.
    HttpTestServer proxy([this](const Request& request) {
        if (request.target == server.url("/x.flv"))
            return redirectTo(302, other.url("/b.flv"));
        return Reply::http(200, "via proxy");
    });
    qputenv("http_proxy", QByteArray::fromStdString("http://user:secret@" + proxy.hostPort()));
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    QByteArray body;
    EXPECT_TRUE(readBody(transfer, 1000, body));
    EXPECT_EQ(body, QByteArray("via proxy"));
    ASSERT_EQ(proxy.requests().size(), 2u);
    EXPECT_EQ(proxy.requests().back().target, other.url("/b.flv"));
    for (const Request& request : proxy.requests())
        EXPECT_EQ(request.header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_EQ(server.connectionCount() + other.connectionCount(), 0);
}

TEST_F(InternetTransferRedirect, HopToANoProxyHostGoesDirect)
{
    HttpTestServer proxy([this](const Request&) { return redirectTo(302, other.url("/b.flv")); });
    other.setHandler([](const Request&) { return Reply::http(200, "direct"); });
    qputenv("http_proxy", QByteArray::fromStdString(proxy.hostPort()));
    qputenv("no_proxy", "127.0.0.2");
    ASSERT_TRUE(transfer.Execute(address(server)));
    waitForHead(transfer);
    QByteArray body;
    EXPECT_TRUE(readBody(transfer, 1000, body));
    EXPECT_EQ(body, QByteArray("direct"));
    EXPECT_EQ(proxy.requests().size(), 1u);
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests().front().target, "/b.flv");
}

TEST(TimeOfDay, IsWithinTheDay)
{
    const float now = platform::timeOfDay();
    EXPECT_GE(now, 0.0f);
    EXPECT_LT(now, 86401.0f); // a day with a leap second
}

} // namespace
