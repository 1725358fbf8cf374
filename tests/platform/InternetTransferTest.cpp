#include "platform/InternetTransfer.h"
#include "platform/MessagePump.h"
#include "platform/TimeOfDay.h"
#include "support/HttpTestServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using platform::InternetTransfer;
using support::BodySource;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

QByteArray pattern(std::uint64_t offset, std::size_t count)
{
    return QByteArray::fromStdString(support::patternBytes(offset, count));
}

// Waits for the head the way the download control does: sleeping in the event loop.
void waitForHead(InternetTransfer& transfer)
{
    while (transfer.StillExecuting())
        platform::waitForMessages(100);
}

struct AddressCase {
    const char* name;
    const char* address;
    const char* fetched;  // "" when refused
};

class FetchableAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(FetchableAddress, KeepsHttpAddsHttpOrRefuses)
{
    EXPECT_EQ(InternetTransfer::fetchableAddress(GetParam().address).toStdString(),
              GetParam().fetched);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, FetchableAddress,
    ::testing::Values(AddressCase {"Http", "http://h/x.flv", "http://h/x.flv"},
                      AddressCase {"HttpsAnyCase", "HTTPS://h/x", "HTTPS://h/x"},
                      AddressCase {"NoScheme", "h.example:8080/x.flv", "http://h.example:8080/x.flv"},
                      AddressCase {"SchemeLikeTextInThePath", "h/a://b", "http://h/a://b"},
                      AddressCase {"File", "file:///etc/passwd", ""},
                      AddressCase {"Ftp", "ftp://h/x", ""},
                      AddressCase {"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class InternetTransferTest : public ::testing::Test {
protected:
    void TearDown() override { qunsetenv("http_proxy"); }

    HttpTestServer server;
    InternetTransfer transfer;
};

TEST_F(InternetTransferTest, RefusedRequestRunsNothing)
{
    transfer.setURL("file:///etc/passwd");
    EXPECT_FALSE(transfer.Execute());
    EXPECT_FALSE(transfer.Execute(QString::fromStdString(server.url("/x")), "POST"));
    EXPECT_FALSE(transfer.StillExecuting());
    EXPECT_FALSE(transfer.GetHeader().has_value());
    QByteArray chunk;
    EXPECT_FALSE(transfer.GetChunk(10, chunk));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(InternetTransferTest, BodyPassesThroughASmallBufferInExactChunks)
{
    constexpr std::uint64_t size = 1'000'000;
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(size));
    });
    transfer.setBufferCapacity(1000);  // far smaller than the body and than one chunk
    transfer.setURL(QString::fromStdString(server.url("/x.flv")));
    ASSERT_TRUE(transfer.Execute());
    waitForHead(transfer);

    const std::optional<QString> head = transfer.GetHeader();
    ASSERT_TRUE(head.has_value());
    EXPECT_TRUE(head->startsWith("HTTP/1.1 200 OK\r\n")) << head->toStdString();
    EXPECT_EQ(transfer.GetHeader("content-length"), QString("1000000"));
    EXPECT_EQ(transfer.GetHeader("X-Missing"), QString());
    EXPECT_EQ(transfer.ResponseCode(), 200);

    QByteArray body;
    QByteArray chunk;
    int shortChunks = 0;
    while (true) {
        ASSERT_TRUE(transfer.GetChunk(4096, chunk));
        if (chunk.isEmpty())
            break;
        shortChunks += chunk.size() < 4096;
        body += chunk;
    }
    EXPECT_EQ(shortChunks, 1) << "only the last chunk may be short";
    EXPECT_EQ(body, pattern(0, size));
    ASSERT_TRUE(transfer.GetChunk(4096, chunk));
    EXPECT_TRUE(chunk.isEmpty()) << "an exhausted body keeps giving empty chunks";
}

TEST_F(InternetTransferTest, RequestHeaderLinesAreSent)
{
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(100));
    });
    ASSERT_TRUE(transfer.Execute(QString::fromStdString(server.url("/x")), "GET",
                                 "Range: bytes=60-\r\n"));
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
    ASSERT_TRUE(transfer.Execute(QString::fromStdString(server.url("/x"))));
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
    ASSERT_TRUE(transfer.Execute(QString::fromStdString(server.url("/x"))));
    waitForHead(transfer);
    QByteArray body;
    QByteArray chunk;
    while (transfer.GetChunk(1000, chunk)) {
        ASSERT_GE(chunk.size(), 2) << "a short read before the failure";
        body += chunk;
    }
    EXPECT_EQ(body, pattern(0, 5000));
    EXPECT_FALSE(transfer.errorText().isEmpty());
}

TEST_F(InternetTransferTest, ConnectionThatFailsEndsTheWaitWithoutAHead)
{
    HttpTestServer closed;
    const std::string address = closed.url("/x");
    closed.stop();
    ASSERT_TRUE(transfer.Execute(QString::fromStdString(address)));
    waitForHead(transfer);
    EXPECT_FALSE(transfer.GetHeader().has_value());
    EXPECT_FALSE(transfer.GetHeader("Content-Length").has_value());
    QByteArray chunk;
    EXPECT_FALSE(transfer.GetChunk(10, chunk));
}

TEST_F(InternetTransferTest, CancelEndsARequestThatNeverAnswers)
{
    server.setHandler([](const Request&) { return Reply::never(); });
    ASSERT_TRUE(transfer.Execute(QString::fromStdString(server.url("/x"))));
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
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
    ASSERT_TRUE(transfer.Execute(QString::fromStdString(server.url("/first"))));
    waitForHead(transfer);
    ASSERT_TRUE(transfer.Execute(QString::fromStdString(server.url("/second")), "GET",
                                 "Range: bytes=4999990-"));
    waitForHead(transfer);
    QByteArray chunk;
    ASSERT_TRUE(transfer.GetChunk(100, chunk));
    EXPECT_EQ(chunk, pattern(4'999'990, 10));
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(10)));
}

TEST_F(InternetTransferTest, ProxyFromTheEnvironmentGetsTheAbsoluteAddress)
{
    server.setHandler([](const Request&) { return Reply::http(200, "via proxy"); });
    qputenv("http_proxy", QByteArray::fromStdString(server.hostPort()));
    ASSERT_TRUE(transfer.Execute("http://video.example/x.flv"));
    waitForHead(transfer);
    QByteArray chunk;
    ASSERT_TRUE(transfer.GetChunk(100, chunk));
    EXPECT_EQ(chunk, QByteArray("via proxy"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().target, "http://video.example/x.flv");
}

TEST_F(InternetTransferTest, HeadArrivalWakesTheEventLoopWait)
{
    server.setHandler([](const Request&) {
        return Reply::pieces({"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n", "x"},
                             std::chrono::milliseconds(200));
    });
    ASSERT_TRUE(transfer.Execute(QString::fromStdString(server.url("/x"))));
    QElapsedTimer clock;
    clock.start();
    // One long wait: only the worker's wake-up can end it before its minute is up.
    while (transfer.StillExecuting())
        platform::waitForMessages(60000);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(transfer.ResponseCode(), 200);
}

TEST(TimeOfDay, TestsCanSetItAndTheClockReturns)
{
    platform::setTimeOfDayForTesting([] { return 86399.5f; });
    EXPECT_EQ(platform::timeOfDay(), 86399.5f);
    platform::setTimeOfDayForTesting({});
    const float now = platform::timeOfDay();
    EXPECT_GE(now, 0.0f);
    EXPECT_LT(now, 86401.0f);  // a day with a leap second
}

}  // namespace
