// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small HTTP server on 127.0.0.1 for the network tests. It runs on threads of its own with
// plain POSIX sockets, so it keeps answering while the test's (GUI) thread is blocked in a
// connect, a send or a wait. Each connection carries one request and one reply; the handler
// decides what the reply is, including replies in pieces, replies that never come and
// hang-ups. It also serves absolute-form requests ("GET http://h/x HTTP/1.0") and, with
// Reply::tunnel, CONNECT, so it can stand in for an HTTP proxy.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace support {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string raw; // every byte received: request line, headers, blank line, body
    std::string method;
    std::string target; // as sent: "/x" or, through a proxy, "http://h/x"
    std::string version; // "HTTP/1.0", "HTTP/1.1"
    Headers headers; // in the order received, names as sent
    std::string body; // read by Content-Length

    // Value of the first header of that name (letter case ignored), or "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// A body that is produced on the fly, so a test can serve tens of megabytes without holding
// them: fill(offset, buffer, count) writes bytes [offset, offset + count) of the body.
struct BodySource {
    std::uint64_t size = 0;
    std::function<void(std::uint64_t offset, char* buffer, std::size_t count)> fill;

    static BodySource fromString(std::string bytes);
    // Deterministic pseudo-random bytes (see patternByte), any size, nothing held.
    static BodySource pattern(std::uint64_t size);
};

// Byte number `offset` of BodySource::pattern; patternBytes gives a stretch of it to compare.
unsigned char patternByte(std::uint64_t offset);
std::string patternBytes(std::uint64_t offset, std::size_t count);

// A switch by which a test lets a waiting reply go on at the moment of an event of its own
// (the client has read a piece, a timer of the window fired, the client gave up), so the
// test waits on that event and not on a gap of wall-clock time. Share it between the test
// and the handler with std::make_shared<Gate>(). A reply step waits until the gate has been
// opened a number of times in all; openings made before a reply gets there count too.
// A gate the test never opens lets a waiting reply go at the bound, which ends the
// connection without the rest of the reply, so a broken test fails instead of hanging.
class Gate {
public:
    explicit Gate(std::chrono::milliseconds bound = std::chrono::seconds(10));
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // One more opening; every reply waiting for that many openings goes on at once.
    void open();
    int openCount() const;
    // Replies standing at the gate now.
    int waitingCount() const;
    // Waits until at least n replies stand at the gate; false when the time ran out first.
    bool waitForWaiting(int n, std::chrono::milliseconds timeout) const;
    // Replies that gave up at the bound.
    int expiredCount() const;
    std::chrono::milliseconds bound() const { return bound_; }

private:
    friend class HttpTestServer;
    // A reply's wake-up descriptor, written at every opening while registered.
    void addWaiter(int wakeFd);
    void removeWaiter(int wakeFd);
    void noteExpired();

    const std::chrono::milliseconds bound_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int opens_ = 0;
    int expired_ = 0;
    std::vector<int> waiters_;
};

// What the server does on one connection after reading the request: a list of steps (send
// bytes, pause, wait at a gate, stream a body), then an ending (close, hold the connection
// open, or reset).
class Reply {
public:
    enum class Ending {
        Close, // orderly close (FIN) after the last step
        HoldOpen, // keep the connection until the client closes it or the server stops
        Reset, // abortive close (RST) after the last step
    };

    // Exactly these bytes in one send, then close.
    static Reply bytes(std::string data);
    // Each piece in its own send, with `pause` between pieces, then close. The pause alone
    // does not keep the pieces apart on a busy machine: use gatedPieces where the client must
    // get them in separate receives.
    static Reply pieces(std::vector<std::string> parts, std::chrono::milliseconds pause);
    // The first piece at once, then piece i (counted from 0) only once `gate` has been opened
    // i times in all, then close. A client that opens the gate each time it has read a piece
    // gets every piece in a receive of its own.
    static Reply gatedPieces(std::vector<std::string> parts, std::shared_ptr<Gate> gate);
    // Nothing is ever sent; the connection stays open until the client gives up or the
    // server stops.
    static Reply never();
    // Closes without a reply, or after `partial` bytes of one.
    static Reply hangUp(std::string partial = {});
    // A proxy's answer to CONNECT: "200 Connection established", then every byte both ways
    // between the client and 127.0.0.1:`port` until either closes.
    static Reply tunnel(int port);
    // A complete HTTP response: status line, the given headers, Content-Length (unless the
    // headers carry one), "Connection: close" for HTTP/1.1, blank line, body.
    static Reply http(int status, std::string body, const Headers& headers = {},
        const std::string& version = "HTTP/1.1");
    // How a body without Content-Length ends: with the connection's close, or with the last
    // chunk of a chunked body.
    enum class Framing { CloseDelimited, Chunked };
    // A 200 answer whose head announces no length (HTTP/1.1, "Connection: close"), its body
    // streamed from the source and ended as `framing` says; HEAD gets the head only.
    static Reply unsized(const Request& request, BodySource body, Framing framing);

    // Serves `body` for `request` with Range support: "Range: bytes=N-" (or N-M) gives 206
    // with Content-Range, a start beyond the end gives 416, no Range (or ignoreRange) gives
    // 200 with the full Content-Length. HEAD gets the head only. The body is streamed from
    // the source in chunks.
    static Reply ranged(const Request& request, BodySource body, bool ignoreRange = false,
        const Headers& extraHeaders = {}, const std::string& version = "HTTP/1.1");

    // Adding steps.
    Reply& send(std::string data);
    Reply& pause(std::chrono::milliseconds duration);
    // Waits until `gate` has been opened `opens` times in all. Meanwhile the connection is
    // held as with Ending::HoldOpen: a client that closes ends the reply (and is counted),
    // and stopping the server ends the wait at once.
    Reply& waitFor(std::shared_ptr<Gate> gate, int opens = 1);
    // Streams bytes [offset, offset + count) of `source`, in sends of at most chunkSize.
    Reply& stream(BodySource source, std::uint64_t offset, std::uint64_t count);
    // Slows every later stream: at most `chunkBytes` per send, then `pause`.
    Reply& throttle(std::size_t chunkBytes, std::chrono::milliseconds pause);
    // Stops streaming after `count` body bytes in total and ends the reply as set: for a
    // transfer cut off in the middle of the body (a chunked one then lacks its last chunk).
    Reply& cutAfterBodyBytes(std::uint64_t count);
    // Every later send of a stream goes out as one chunk of "Transfer-Encoding: chunked", and
    // the last stream step is followed by the last, empty chunk (unless the body is cut).
    Reply& inChunks();
    Reply& endWith(Ending ending);

    struct Step {
        enum class Kind { Send, Pause, Wait, Stream, Tunnel } kind = Kind::Send;
        std::string data;
        std::chrono::milliseconds duration { 0 };
        std::shared_ptr<Gate> gate;
        int opens = 0;
        BodySource source;
        std::uint64_t offset = 0;
        std::uint64_t count = 0;
        int port = 0; // Tunnel
    };
    std::vector<Step> steps;
    Ending ending = Ending::Close;
    std::size_t streamChunk = 64 * 1024;
    std::chrono::milliseconds streamPause { 0 };
    std::uint64_t bodyLimit = UINT64_MAX;
    bool chunked = false;
};

// Standard reason phrase of an HTTP status code ("OK", "Partial Content", ...).
std::string reasonPhrase(int status);
// The head of an HTTP response: status line, headers, blank line.
std::string httpHead(int status, const Headers& headers, const std::string& version = "HTTP/1.1");

class HttpTestServer {
public:
    using Handler = std::function<Reply(const Request&)>;

    // The loopback address the server listens on. 127.0.0.2 is another host on this
    // machine (Linux answers on the whole of 127.0.0.0/8): a redirect to it changes host,
    // not only port.
    enum class Loopback { IPv4, IPv6, IPv4Other }; // 127.0.0.1, ::1, 127.0.0.2

    // Listens on 127.0.0.1 at a port the kernel chooses. The handler runs on the
    // connection's own thread (several may run at once); without one, every request gets
    // an empty 200 reply.
    explicit HttpTestServer(Handler handler = {});
    // The same on ::1 for IPv6 or on 127.0.0.2; throws std::runtime_error when the system
    // cannot listen there.
    HttpTestServer(Handler handler, Loopback loopback);
    // Stops: closes every connection (also those held open) and joins every thread.
    ~HttpTestServer();

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    void setHandler(Handler handler);

    int port() const { return port_; }
    std::string host() const; // "127.0.0.1", "[::1]" or "127.0.0.2"
    std::string hostPort() const; // "127.0.0.1:PORT" ("[::1]:PORT" on IPv6, ...)
    std::string url(const std::string& path = "/") const; // "http://127.0.0.1:PORT/path"

    // Requests fully received so far, in order of arrival.
    std::vector<Request> requests() const;
    // Waits until at least n requests arrived; false when the time ran out first.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
    int connectionCount() const;
    // Body bytes of stream steps the server has handed to its sockets, over all connections
    // (the chunks' framing not counted): what a client could have received at most.
    std::uint64_t bodyBytesSent() const { return bodyBytesSent_.load(); }
    // Connections the client closed (or reset) while the server was still reading the
    // request, sending, or holding the connection open.
    int clientCloseCount() const;
    bool waitForClientCloses(int n, std::chrono::milliseconds timeout) const;

    void stop();

private:
    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, Request& request);
    bool sendAll(int fd, const char* data, std::size_t size);
    bool sleepFor(std::chrono::milliseconds duration);
    bool waitAtGate(int fd, Gate& gate, int opens);
    bool discardOrNoteClose(int fd);
    void holdOpen(int fd);
    void runReply(int fd, const Reply& reply);
    bool runTunnel(int fd, int port);
    void noteClientClose();
    Handler currentHandler() const;

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    Loopback loopback_ = Loopback::IPv4;
    std::atomic<bool> stopping_ { false };
    std::atomic<std::uint64_t> bodyBytesSent_ { 0 };

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Handler handler_;
    std::vector<Request> requests_;
    int connections_ = 0;
    int clientCloses_ = 0;
    std::thread acceptThread_;
    std::vector<std::thread> connectionThreads_;
};

} // namespace support
