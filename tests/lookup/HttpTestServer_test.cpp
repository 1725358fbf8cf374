// SPDX-License-Identifier: GPL-3.0-or-later
// The local HTTP server that the network tests of every folder rely on: if it delivers a
// piece late, merges pieces, loses the end of a body or hangs on stop, those tests would
// report faults that are not there.

#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using support::BodySource;
using support::Gate;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

// A bare blocking client, so these tests depend on nothing of the program.
class RawClient {
public:
    // A failed connect does not throw. It shows only in connected(), and the descriptor stays
    // owned here until closeNow() or the destructor closes it.
    explicit RawClient(int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { closeNow(); }

    bool connected() const { return connected_; }
    // Without MSG_NOSIGNAL, writing to a connection the server has already closed would raise
    // SIGPIPE and end the whole test process.
    void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // May be called early and again by the destructor. Resetting fd_ keeps the second call from
    // closing a descriptor number that may by then belong to another socket of the process.
    void closeNow()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

    // One receive; "" with timedOut set when nothing came within `wait`.
    std::string receiveOnce(std::chrono::milliseconds wait, bool* timedOut = nullptr)
    {
        pollfd fds { fd_, POLLIN, 0 };
        // poll also reports a closed connection as ready, so a close gives "" with timedOut false,
        // while silence gives "" with timedOut true. With a wait of 0 it only looks at what has
        // already arrived.
        const bool ready = poll(&fds, 1, static_cast<int>(wait.count())) > 0;
        if (timedOut)
            *timedOut = !ready;
        if (!ready)
            return {};
        char buffer[65536];
        // A single recv returns whatever is queued, up to the buffer size, so two pieces that
        // arrived together come back as one string. The gate tests rely on this to notice merged
        // pieces.
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }

    // Everything until the server closes.
    std::string receiveAll()
    {
        std::string all;
        char buffer[65536];
        for (;;) {
            // Zero is an orderly close and a negative value an error; both end the loop and keep
            // what was collected. There is no time limit, so this suits only replies after which
            // the server closes.
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return all;
            all.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Splits at the first blank line, so later blank lines stay in the body. A response without one
// gives "", the same as an empty body.
std::string bodyOf(const std::string& response)
{
    const auto end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

} // namespace

TEST(HttpTestServer, ParsesAbsoluteFormRequestWithBodyAndRecordsIt)
{
    HttpTestServer server([](const Request&) { return Reply::bytes("fixed reply"); });
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    // The header names are in mixed case and the value has blanks on both sides, so the lookups
    // below show that case is ignored and outer blanks are trimmed. The announced 7 is the length
    // of "q=1&r=2".
    const std::string sent = "POST http://example.test/x?a=1 HTTP/1.0\r\n"
                             "content-LENGTH: 7\r\nX-Thing:  spaced value \r\n\r\nq=1&r=2";
    client.send(sent);
    // The reply has no status line, so this also shows that Reply::bytes adds nothing of its own
    // and that the connection is closed after it.
    EXPECT_EQ(client.receiveAll(), "fixed reply");

    ASSERT_TRUE(server.waitForRequests(1, 5s));
    const Request request = server.requests().at(0);
    EXPECT_EQ(request.raw, sent);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "http://example.test/x?a=1");
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.header("Content-Length"), "7");
    EXPECT_EQ(request.header("x-thing"), "spaced value");
    EXPECT_FALSE(request.hasHeader("Host"));
    EXPECT_EQ(request.body, "q=1&r=2");
    EXPECT_EQ(server.connectionCount(), 1);
}

// Three pieces need two openings: the first is sent without waiting, and each opening releases one
// more. The last piece is followed by the close, not by another wait.
TEST(HttpTestServer, GatedPiecesComeOneAtATimeAsTheGateOpens)
{
    auto gate = std::make_shared<Gate>();
    HttpTestServer server([gate](const Request&) {
        return Reply::gatedPieces({ "first|", "second|", "third" }, gate);
    });
    RawClient client(server.port());
    client.send("GET / HTTP/1.0\r\n\r\n");
    for (const char* piece : { "first|", "second|" }) {
        SCOPED_TRACE(piece);
        // Compared with exactly one piece: had the server run ahead, this receive could return
        // "first|second|" and fail.
        EXPECT_EQ(client.receiveOnce(5s), piece);
        // The server stands at the gate with the next piece: nothing more is on its way.
        ASSERT_TRUE(gate->waitForWaiting(1, 5s));
        bool timedOut = false;
        EXPECT_EQ(client.receiveOnce(0ms, &timedOut), "");
        EXPECT_TRUE(timedOut);
        gate->open();
    }
    EXPECT_EQ(client.receiveOnce(5s), "third");
    EXPECT_EQ(client.receiveAll(), "");
    // Shows that the pieces were released by openings and that no wait ran into the gate's time
    // bound.
    EXPECT_EQ(gate->expiredCount(), 0);
}

// The number given to waitFor is a total of openings, counted from the gate's creation. The two
// made in advance satisfy the wait for 2, so "a" and "b" go out; the wait for 3 holds "c" until
// the third opening.
TEST(HttpTestServer, OpeningsMadeBeforeTheReplyGetsToTheGateCount)
{
    auto gate = std::make_shared<Gate>();
    gate->open();
    gate->open();
    HttpTestServer server([gate](const Request&) {
        return Reply().send("a").waitFor(gate, 2).send("b").waitFor(gate, 3).send("c");
    });
    RawClient client(server.port());
    client.send("GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(gate->waitForWaiting(1, 5s));
    std::string received;
    // "a" and "b" are separate sends that may arrive in one receive or two, so they are gathered
    // by length. The wait above ensures that both have been sent.
    while (received.size() < 2)
        received += client.receiveOnce(5s);
    EXPECT_EQ(received, "ab");
    gate->open();
    EXPECT_EQ(client.receiveAll(), "c");
}

TEST(HttpTestServer, GateThatIsNeverOpenedEndsTheReplyAtItsBound)
{
    // The constructor argument bounds each wait at the gate. When it passes, the rest of the reply
    // is dropped and the connection closed, which is what lets receiveAll() return without
    // "after".
    auto gate = std::make_shared<Gate>(100ms);
    HttpTestServer server(
        [gate](const Request&) { return Reply().send("before|").waitFor(gate).send("after"); });
    RawClient client(server.port());
    client.send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(client.receiveAll(), "before|");
    EXPECT_EQ(gate->expiredCount(), 1);
    EXPECT_EQ(gate->waitingCount(), 0);
}

TEST(HttpTestServer, PiecesWithPausesArriveWholeAndInOrder)
{
    HttpTestServer server([](const Request&) {
        return Reply::pieces({ "first|", "second|", "third" }, 20ms);
    });
    RawClient client(server.port());
    client.send("GET / HTTP/1.0\r\n\r\n");
    // How the bytes are split between receives does not matter here, only that none is lost or out
    // of order and that the close comes after the last piece.
    EXPECT_EQ(client.receiveAll(), "first|second|third");
}

// Replies that hold the connection until something else happens.
struct HeldReply {
    const char* what;
    // Called once per request with the test's own gate, so each run can check that gate's counters
    // afterwards.
    std::function<Reply(const std::shared_ptr<Gate>&)> make;
};
const HeldReply kHeldReplies[] = {
    { "a reply that never comes", [](const std::shared_ptr<Gate>&) { return Reply::never(); } },
    { "a reply waiting at a gate",
        [](const std::shared_ptr<Gate>& gate) { return Reply().waitFor(gate).send("late"); } },
};

TEST(HttpTestServer, HeldReplyKeepsTheConnectionUntilTheClientLeaves)
{
    for (const HeldReply& held : kHeldReplies) {
        SCOPED_TRACE(held.what);
        // The bound is far longer than the waits below, so an expiring gate cannot be what ends
        // the connection; the zero expiredCount at the end confirms it.
        auto gate = std::make_shared<Gate>(60s);
        // The handler refers to gate and held without owning them. The server is declared after
        // both and so is destroyed before them.
        HttpTestServer server([&](const Request&) { return held.make(gate); });
        RawClient client(server.port());
        client.send("GET / HTTP/1.0\r\n\r\n");
        ASSERT_TRUE(server.waitForRequests(1, 5s));
        bool timedOut = false;
        EXPECT_EQ(client.receiveOnce(200ms, &timedOut), "");
        // Tells a held connection from one the server has closed, since the receive gives "" in
        // either case.
        EXPECT_TRUE(timedOut);
        EXPECT_EQ(server.clientCloseCount(), 0);
        client.closeNow();
        EXPECT_TRUE(server.waitForClientCloses(1, 5s));
        EXPECT_EQ(gate->expiredCount(), 0);
    }
}

TEST(HttpTestServer, StopsAtOnceWhileAReplyIsHeld)
{
    for (const HeldReply& held : kHeldReplies) {
        SCOPED_TRACE(held.what);
        auto gate = std::make_shared<Gate>(60s);
        auto server
            = std::make_unique<HttpTestServer>([&](const Request&) { return held.make(gate); });
        RawClient client(server->port());
        client.send("GET / HTTP/1.0\r\n\r\n");
        ASSERT_TRUE(server->waitForRequests(1, 5s));
        RawClient silent(server->port()); // connected, never sends a request
        const auto start = std::chrono::steady_clock::now();
        // Destroying the server is the stop under test. It has to end both the held reply and the
        // connection that is still waiting for a request.
        server.reset();
        const auto stopping = std::chrono::steady_clock::now() - start;
        // A stop that sat out the gate would take about 60 s, so 10 s tells the two apart and
        // still leaves room for a slow machine.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(stopping).count(), 10000)
            << "stop waited for the reply";
        EXPECT_EQ(client.receiveAll(), "");
        EXPECT_EQ(gate->expiredCount(), 0);
    }
}

// The reply breaks off inside a header name; every byte before the break must still arrive ahead
// of the close.
TEST(HttpTestServer, HangUpClosesAfterThePartialReply)
{
    HttpTestServer server([](const Request&) { return Reply::hangUp("HTTP/1.0 200 OK\r\nCont"); });
    RawClient client(server.port());
    client.send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(client.receiveAll(), "HTTP/1.0 200 OK\r\nCont");
}

TEST(HttpTestServer, HttpHelperBuildsAComplete11Response)
{
    const Reply reply = Reply::http(404, "nope", { { "X-A", "b" } });
    ASSERT_EQ(reply.steps.size(), 1u);
    EXPECT_EQ(reply.steps[0].data,
        "HTTP/1.1 404 Not Found\r\nX-A: b\r\nContent-Length: 4\r\n"
        "Connection: close\r\n\r\nnope");
    // The Connection line is left out for HTTP/1.0, where closing after the reply is the default;
    // HTTP/1.1 keeps connections open unless told otherwise.
    EXPECT_EQ(Reply::http(200, "", {}, "HTTP/1.0").steps[0].data,
        "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
}

TEST(HttpTestServer, RangedReplies)
{
    struct Case {
        const char* name;
        const char* rangeHeader; // nullptr: none
        bool ignoreRange;
        const char* method;
        std::string expected;
    };
    // The body has ten bytes at offsets 0 to 9, and range ends are inclusive: "4-" gives bytes 4
    // to 9, six in all, and "2-3" gives two. A start of 10 is already past the end, so the 416
    // reply names only the total. HEAD announces 10 bytes but sends none.
    const Case cases[] = {
        { "no range gives the whole body", nullptr, false, "GET",
            "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789" },
        { "open range resumes", "bytes=4-", false, "GET",
            "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4-9/10\r\nContent-Length: 6\r\n"
            "Connection: close\r\n\r\n456789" },
        { "closed range", "bytes=2-3", false, "GET",
            "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 2-3/10\r\nContent-Length: 2\r\n"
            "Connection: close\r\n\r\n23" },
        { "ignored range gives everything", "bytes=4-", true, "GET",
            "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123456789" },
        { "start past the end", "bytes=10-", false, "GET",
            "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */10\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n" },
        { "head only for HEAD", nullptr, false, "HEAD",
            "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ignore = c.ignoreRange;
        HttpTestServer server([ignore](const Request& request) {
            return Reply::ranged(request, BodySource::fromString("0123456789"), ignore);
        });
        RawClient client(server.port());
        std::string request = std::string(c.method) + " /f HTTP/1.1\r\nHost: x\r\n";
        if (c.rangeHeader)
            request += std::string("Range: ") + c.rangeHeader + "\r\n";
        client.send(request + "\r\n");
        EXPECT_EQ(client.receiveAll(), c.expected);
    }
}

TEST(HttpTestServer, StreamsAGeneratedBodyInThrottledChunksAndCanCutIt)
{
    // Not a multiple of the chunk size: from offset 5 there are 3145740 bytes, twelve chunks of
    // 262144 and a last one of 12, so a lost short tail would show.
    const std::uint64_t size = 3 * 1024 * 1024 + 17;
    HttpTestServer server([size](const Request& request) {
        Reply reply = Reply::ranged(request, BodySource::pattern(size));
        if (request.target == "/cut")
            reply.cutAfterBodyBytes(1000);
        return reply.throttle(256 * 1024, 1ms);
    });
    {
        RawClient client(server.port());
        client.send("GET /all HTTP/1.0\r\nRange: bytes=5-\r\n\r\n");
        const std::string body = bodyOf(client.receiveAll());
        ASSERT_EQ(body.size(), size - 5);
        // The pattern depends on the offset in the whole body, so the expected bytes start at 5.
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes.
        EXPECT_TRUE(body == support::patternBytes(5, body.size()));
    }
    RawClient client(server.port());
    client.send("GET /cut HTTP/1.0\r\n\r\n");
    const std::string response = client.receiveAll();
    // The head still announces the full size although only 1000 body bytes follow, so a client
    // sees a transfer that broke off.
    EXPECT_NE(response.find("Content-Length: " + std::to_string(size)), std::string::npos);
    EXPECT_EQ(bodyOf(response), support::patternBytes(0, 1000));
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST(HttpTestServer, WaitForRequestsTimesOutWhenNoneArrive)
{
    HttpTestServer server;
    RawClient client(server.port());
    client.send("GET / HTTP/1.0\r\n"); // head not finished: not a request yet
    EXPECT_FALSE(server.waitForRequests(1, 100ms));
    // Completes the blank line begun by the previous send, so the server must join a head that
    // arrives in parts.
    client.send("\r\n");
    EXPECT_TRUE(server.waitForRequests(1, 5s));
    EXPECT_EQ(bodyOf(client.receiveAll()), "");
}
