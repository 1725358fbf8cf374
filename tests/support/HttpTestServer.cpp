// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/HttpTestServer.h"

#include "support/AcceptLoop.h"
#include "support/ByteRelay.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace support {

namespace {

// Serves scripted HTTP replies on a loopback port, so that tests can decide how an answer arrives,
// stalls or breaks. One thread accepts connections, and each connection gets its own thread, which
// reads a single request, records it, asks the handler for a Reply and plays the reply's steps in
// order. The static makers build such replies, and a Gate lets the test hold one back at a chosen
// step. Counters, requests and the handler are shared under one mutex. Blocking waits also watch a
// wake pipe, which stop writes to before it joins the threads.
constexpr std::size_t kMaxHeadBytes = 1 << 20;

std::string lower(std::string text)
{
    // Goes through unsigned char because std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A line end is stripped at the back as well. Text with nothing but spaces and tabs gives an empty
// string.
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Header names compare without regard to case, so a test's "content-length" keeps a maker from
// adding a second Content-Length.
bool hasHeaderIn(const Headers& headers, const std::string& name)
{
    const std::string wanted = lower(name);
    for (const auto& header : headers)
        if (lower(header.first) == wanted)
            return true;
    return false;
}

void setNonBlocking(int fd)
{
    // Reads the flags first, so that those already set on the descriptor are kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// Parses the request line and the header lines of `head` (without the blank line).
void parseHead(const std::string& head, Request& request)
{
    std::size_t lineStart = 0;
    bool first = true;
    // The `<=` lets an empty head through once, as an empty request line. After the last line
    // lineStart is one past the size, which ends the loop.
    while (lineStart <= head.size()) {
        std::size_t lineEnd = head.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = head.size();
        std::string line = head.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            first = false;
            const auto space1 = line.find(' ');
            const auto space2 = line.rfind(' ');
            request.method = line.substr(0, space1);
            if (space1 != std::string::npos && space2 > space1) {
                // The target lies between the first and the last space. In "GET /x.flv HTTP/1.1"
                // these are at 3 and 10, so it is the 6 characters from 4 on. A target that itself
                // contains spaces stays whole.
                request.target = line.substr(space1 + 1, space2 - space1 - 1);
                request.version = line.substr(space2 + 1);
            } else if (space1 != std::string::npos) {
                // With a single space there is no version, and the rest of the line is the target.
                request.target = line.substr(space1 + 1);
            }
        } else if (!line.empty()) {
            const auto colon = line.find(':');
            // A line without a colon is kept as a name with an empty value, so a test can still
            // see that it was sent.
            if (colon == std::string::npos)
                request.headers.emplace_back(trim(line), std::string());
            else
                request.headers.emplace_back(
                    trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        lineStart = lineEnd + 1;
    }
}

} // namespace

// --- Request ---------------------------------------------------------------------------

std::string Request::header(const std::string& name) const
{
    // The first header of that name wins. A missing header and an empty one both give an empty
    // string; hasHeader tells them apart.
    const std::string wanted = lower(name);
    for (const auto& header : headers)
        if (lower(header.first) == wanted)
            return header.second;
    return {};
}

bool Request::hasHeader(const std::string& name) const
{
    return hasHeaderIn(headers, name);
}

// --- Bodies ----------------------------------------------------------------------------

unsigned char patternByte(std::uint64_t offset)
{
    // Changes with every byte and every 256-byte and 64 KiB block, so a chunk delivered at
    // the wrong offset is caught.
    return static_cast<unsigned char>(offset * 131 + (offset >> 8) * 7 + (offset >> 16) * 3);
}

// The same bytes that a pattern body has at this offset, so a test can check any slice it received
// without building the whole body.
std::string patternBytes(std::uint64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(patternByte(offset + i));
    return bytes;
}

BodySource BodySource::fromString(std::string bytes)
{
    // Copies of the source share one string, so passing a Reply around does not copy the body.
    // fill checks no bounds; Reply::stream limits the count to what the source holds.
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    BodySource source;
    source.size = shared->size();
    source.fill = [shared](std::uint64_t offset, char* buffer, std::size_t count) {
        std::memcpy(buffer, shared->data() + offset, count);
    };
    return source;
}

BodySource BodySource::pattern(std::uint64_t size)
{
    BodySource source;
    source.size = size;
    // Each byte follows from its offset alone, so a body of any size needs no storage and can be
    // read from any point.
    source.fill = [](std::uint64_t offset, char* buffer, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            buffer[i] = static_cast<char>(patternByte(offset + i));
    };
    return source;
}

// --- Gate ------------------------------------------------------------------------------

Gate::Gate(std::chrono::milliseconds bound)
    : bound_(bound)
{
}

// Openings add up and are not used up, so a reply that reaches the gate later still finds those
// made earlier. Each waiting thread is woken through its own descriptor, because it sits in poll
// and not on the condition variable.
void Gate::open()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++opens_;
        const std::uint64_t one = 1;
        // Written under the lock on purpose. A waiter takes itself off the list under the same
        // lock before closing its descriptor, so no write can reach a number that was closed and
        // handed out again.
        for (const int fd : waiters_)
            [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
    }
    changed_.notify_all();
}

int Gate::openCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_;
}

int Gate::waitingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(waiters_.size());
}

// Counts the replies waiting at this moment, not those that ever waited. A reply that finds the
// gate open enough is not registered and does not count.
bool Gate::waitForWaiting(int n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return static_cast<int>(waiters_.size()) >= n; });
}

int Gate::expiredCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return expired_;
}

void Gate::addWaiter(int wakeFd)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiters_.push_back(wakeFd);
    }
    changed_.notify_all();
}

void Gate::removeWaiter(int wakeFd)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), wakeFd), waiters_.end());
    }
    changed_.notify_all();
}

void Gate::noteExpired()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++expired_;
    }
    // Said where the test's output shows it: the test it belongs to failed to open it.
    std::fprintf(stderr,
        "HttpTestServer: a gate was not opened within %lld ms; the reply ends "
        "there\n",
        static_cast<long long>(bound_.count()));
}

// --- Reply -----------------------------------------------------------------------------

std::string reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // A neutral phrase for the codes not listed, so a test may send any number as the status.
        return "Status";
    }
}

// Writes the headers in the given order and checks nothing, so contradictory or malformed ones go
// out as they are. The empty line at the end closes the head.
std::string httpHead(int status, const Headers& headers, const std::string& version)
{
    std::string head = version + " " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& header : headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    return head;
}

// Sends the data exactly as given; a status line and headers must be part of it if the client is
// to see any.
Reply Reply::bytes(std::string data)
{
    Reply reply;
    reply.send(std::move(data));
    return reply;
}

Reply Reply::pieces(std::vector<std::string> parts, std::chrono::milliseconds pause)
{
    Reply reply;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            reply.pause(pause);
        reply.send(std::move(parts[i]));
    }
    return reply;
}

Reply Reply::gatedPieces(std::vector<std::string> parts, std::shared_ptr<Gate> gate)
{
    Reply reply;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Part i waits until the gate has been opened i times in all. With three parts, the first
        // goes out at once, the second after one opening and the third after two.
        if (i > 0)
            reply.waitFor(gate, static_cast<int>(i));
        reply.send(std::move(parts[i]));
    }
    return reply;
}

// Has no steps at all: the request is read and recorded, then the connection stays open in silence
// until the client closes it or the server stops.
Reply Reply::never()
{
    Reply reply;
    reply.ending = Ending::HoldOpen;
    return reply;
}

Reply Reply::hangUp(std::string partial)
{
    Reply reply;
    if (!partial.empty())
        reply.send(std::move(partial));
    return reply;
}

Reply Reply::http(int status, std::string body, const Headers& headers, const std::string& version)
{
    Headers all = headers;
    // A length the test passes itself is left alone, which is how an answer can announce another
    // size than it sends.
    if (!hasHeaderIn(all, "Content-Length"))
        all.emplace_back("Content-Length", std::to_string(body.size()));
    if (version == "HTTP/1.1" && !hasHeaderIn(all, "Connection"))
        all.emplace_back("Connection", "close");
    return bytes(httpHead(status, all, version) + body);
}

// Answers a single byte range as a server that can resume would. For a body of 1000 bytes,
// "bytes=900-" gives first 900 and last 999, so 206 with a count of 100 and "bytes 900-999/1000".
// Without a range, or with ignoreRange, the whole body goes out with status 200.
Reply Reply::ranged(const Request& request, BodySource body, bool ignoreRange,
    const Headers& extraHeaders, const std::string& version)
{
    const std::uint64_t size = body.size;
    std::uint64_t first = 0;
    // The test for 0 keeps the unsigned subtraction from wrapping to a huge offset.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    int status = 200;

    const std::string range = trim(request.header("Range"));
    if (!ignoreRange && lower(range.substr(0, 6)) == "bytes=") {
        const std::string byteRange = range.substr(6);
        const auto dash = byteRange.find('-');
        const std::string from = byteRange.substr(0, dash);
        const std::string to
            = dash == std::string::npos ? std::string() : byteRange.substr(dash + 1);
        // Accepts "from-to" and "from-" alone. A suffix range like "bytes=-500" or a list like
        // "bytes=0-1,5-6" fails this test and is answered with the whole body, as if no range had
        // been asked for.
        const bool digits = !from.empty() && dash != std::string::npos
            && from.find_first_not_of("0123456789") == std::string::npos
            && to.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            first = std::stoull(from);
            // An end beyond the body is pulled back to its last byte, so asking for more than
            // there is still gives 206.
            if (!to.empty())
                last = std::min<std::uint64_t>(std::stoull(to), last);
            // A start at or behind the end cannot be met. This includes a resume from 1000 of a
            // 1000-byte body, and any range of an empty body.
            status = (first >= size || first > last) ? 416 : 206;
        }
    }

    Headers headers = extraHeaders;
    std::uint64_t count = 0;
    if (status == 416) {
        headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        headers.emplace_back("Content-Length", "0");
    } else {
        count = size == 0 ? 0 : last - first + 1;
        if (status == 206)
            headers.emplace_back("Content-Range",
                "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/"
                    + std::to_string(size));
        headers.emplace_back("Content-Length", std::to_string(count));
    }
    if (version == "HTTP/1.1" && !hasHeaderIn(headers, "Connection"))
        headers.emplace_back("Connection", "close");

    Reply reply = bytes(httpHead(status, headers, version));
    // A HEAD request gets the same headers, with the length the body would have, but no body.
    if (request.method != "HEAD" && count > 0)
        reply.stream(std::move(body), first, count);
    return reply;
}

// Plays a proxy's answer to CONNECT: the success line goes out first, and from then on the
// connection carries raw bytes to and from the loopback port.
Reply Reply::tunnel(int port)
{
    Reply reply;
    reply.send("HTTP/1.0 200 Connection established\r\n\r\n");
    Step step;
    step.kind = Step::Kind::Tunnel;
    step.port = port;
    reply.steps.push_back(std::move(step));
    return reply;
}

// Leaves out Content-Length, so the client can learn the end of the body just from the last chunk
// or from the close of the connection.
Reply Reply::unsized(const Request& request, BodySource body, Framing framing)
{
    Headers headers = { { "Connection", "close" } };
    if (framing == Framing::Chunked)
        headers.emplace_back("Transfer-Encoding", "chunked");
    Reply reply = bytes(httpHead(200, headers));
    if (framing == Framing::Chunked)
        reply.inChunks();
    if (request.method != "HEAD") {
        const std::uint64_t size = body.size;
        reply.stream(std::move(body), 0, size);
    }
    return reply;
}

Reply& Reply::inChunks()
{
    // Applies to streamed bodies. Data queued with send goes out unframed, as the head must.
    chunked = true;
    return *this;
}

Reply& Reply::send(std::string data)
{
    Step step;
    step.kind = Step::Kind::Send;
    step.data = std::move(data);
    steps.push_back(std::move(step));
    return *this;
}

Reply& Reply::pause(std::chrono::milliseconds duration)
{
    Step step;
    step.kind = Step::Kind::Pause;
    step.duration = duration;
    steps.push_back(std::move(step));
    return *this;
}

Reply& Reply::waitFor(std::shared_ptr<Gate> gate, int opens)
{
    Step step;
    step.kind = Step::Kind::Wait;
    step.gate = std::move(gate);
    step.opens = opens;
    steps.push_back(std::move(step));
    return *this;
}

Reply& Reply::stream(BodySource source, std::uint64_t offset, std::uint64_t count)
{
    Step step;
    step.kind = Step::Kind::Stream;
    step.offset = offset;
    // Limits the count to what lies behind the offset, and to 0 for an offset past the end. This
    // must come before the next line, which moves the source away.
    step.count = std::min<std::uint64_t>(count, source.size > offset ? source.size - offset : 0);
    step.source = std::move(source);
    steps.push_back(std::move(step));
    return *this;
}

Reply& Reply::throttle(std::size_t chunkBytes, std::chrono::milliseconds pauseBetween)
{
    // At least one byte per piece, since a size of 0 would keep the streaming loop from ever
    // getting further.
    streamChunk = std::max<std::size_t>(1, chunkBytes);
    streamPause = pauseBetween;
    return *this;
}

Reply& Reply::cutAfterBodyBytes(std::uint64_t count)
{
    // Counts the bytes of streamed bodies over all steps of the reply. The head and the chunk
    // framing are not included.
    bodyLimit = count;
    return *this;
}

Reply& Reply::endWith(Ending end)
{
    ending = end;
    return *this;
}

// --- Server ----------------------------------------------------------------------------

HttpTestServer::HttpTestServer(Handler handler)
    : HttpTestServer(std::move(handler), Loopback::IPv4)
{
}

// The listening socket is ready when this returns, so a test can connect at once. Each failure is
// thrown as std::runtime_error.
HttpTestServer::HttpTestServer(Handler handler, Loopback loopback)
    : loopback_(loopback)
    , handler_(std::move(handler))
{
    int wake[2];
    if (pipe(wake) != 0)
        throw std::runtime_error("HttpTestServer: pipe failed");
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];

    const bool ipv6 = loopback == Loopback::IPv6;
    listenFd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("HttpTestServer: socket failed");
    // Large enough for either address family. It is zeroed and the port is left at 0, so the
    // kernel picks a free one, which getsockname then reports.
    sockaddr_storage storage {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (ipv6) {
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
    } else {
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(loopback == Loopback::IPv4Other ? 0x7f000002 : INADDR_LOOPBACK);
    }
    const socklen_t size = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    socklen_t length = size;
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    if (bind(listenFd_, address, size) != 0 || listen(listenFd_, 64) != 0
        || getsockname(listenFd_, address, &length) != 0) {
        // The destructor does not run for an object whose constructor throws, so the descriptors
        // are closed by hand here.
        close(listenFd_);
        close(wakeRead_);
        close(wakeWrite_);
        throw std::runtime_error("HttpTestServer: cannot listen on " + host());
    }
    port_ = ntohs(ipv6 ? v6->sin6_port : v4->sin_port);
    // A client may vanish between poll and accept. A blocking accept would then hold the thread
    // where the wake pipe cannot reach it.
    setNonBlocking(listenFd_);
    // Started last, because the thread uses the descriptors set above as soon as it runs.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer()
{
    stop();
}

void HttpTestServer::stop()
{
    // The exchange lets one call do the work. Any later one, such as the destructor's after an
    // explicit stop, returns at once, so nothing is joined or closed twice.
    if (stopping_.exchange(true))
        return;
    // The pipe is never drained: once written, every poll of every thread sees it.
    const char byte = 1;
    [[maybe_unused]] const auto written = write(wakeWrite_, &byte, 1);
    // The accept thread has to end first. After that no new connection thread can be added to the
    // list taken below.
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out under the lock but joined outside it: a connection thread needs the same mutex
        // to record a request or a close, and joining with it held could wait for ever.
        threads.swap(connectionThreads_);
    }
    for (auto& thread : threads)
        thread.join();
    // Closed after all the threads have ended, since they poll these descriptors to the last.
    close(listenFd_);
    close(wakeRead_);
    close(wakeWrite_);
}

void HttpTestServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

HttpTestServer::Handler HttpTestServer::currentHandler() const
{
    // Returns a copy, so the handler runs without the mutex held. It may therefore call requests()
    // or setHandler() itself, and replacing it does not disturb a call in progress.
    std::lock_guard<std::mutex> lock(mutex_);
    return handler_;
}

std::string HttpTestServer::host() const
{
    switch (loopback_) {
    case Loopback::IPv6:
        return "[::1]";
    case Loopback::IPv4Other:
        return "127.0.0.2";
    case Loopback::IPv4:
        break;
    }
    return "127.0.0.1";
}

std::string HttpTestServer::hostPort() const
{
    return host() + ":" + std::to_string(port_);
}

std::string HttpTestServer::url(const std::string& path) const
{
    // Adds the leading slash when it is missing: "x.flv" becomes "/x.flv", and an empty path
    // becomes "/".
    return "http://" + hostPort() + (path.empty() || path[0] != '/' ? "/" : "") + path;
}

std::vector<Request> HttpTestServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// True at once when enough requests have already come. A request counts when it has been read
// completely, which is before its handler runs, so the reply may not have started yet.
bool HttpTestServer::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

int HttpTestServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

int HttpTestServer::clientCloseCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return clientCloses_;
}

bool HttpTestServer::waitForClientCloses(int n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return clientCloses_ >= n; });
}

// Called wherever a read or write shows that the client's side has closed or failed, whether while
// reading the request, sending, waiting or tunnelling.
void HttpTestServer::noteClientClose()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++clientCloses_;
    }
    changed_.notify_all();
}

void HttpTestServer::acceptLoop()
{
    acceptUntilWoken(listenFd_, wakeRead_, stopping_, [this](int fd) {
        // The lock covers the counter and the list together. The thread object stays in the list
        // until stop joins it, even when its connection ended long before.
        std::lock_guard<std::mutex> lock(mutex_);
        ++connections_;
        connectionThreads_.emplace_back([this, fd] { serve(fd); });
    });
}

// Handles one request and then ends the connection. Handlers for different connections can run at
// the same time, so state they share needs its own protection.
void HttpTestServer::serve(int fd)
{
    Request request;
    if (!readRequest(fd, request)) {
        // Nothing is recorded for a connection that ends before its request is complete; it shows
        // in connectionCount alone, and in the close count if the client was the one to end it.
        close(fd);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    changed_.notify_all();

    const Handler handler = currentHandler();
    // Without a handler each request gets an empty 200.
    const Reply reply = handler ? handler(request) : Reply::http(200, "");
    runReply(fd, reply);
}

// Collects bytes in request.raw until the head and the announced body are there. The head is
// parsed once, when its empty line turns up, and headEnd then marks where the body begins. A stop,
// a client that closes early or a head that grows too long gives false.
bool HttpTestServer::readRequest(int fd, Request& request)
{
    std::string& raw = request.raw;
    std::size_t headEnd = std::string::npos;
    std::size_t bodyLength = 0;
    char buffer[16384];
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = raw.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                parseHead(raw.substr(0, headEnd), request);
                headEnd += 4;
                const std::string length = request.header("Content-Length");
                // A length that is not made of digits alone counts as no body, so the request is
                // complete as soon as its head is.
                if (!length.empty() && length.find_first_not_of("0123456789") == std::string::npos)
                    bodyLength = std::stoull(length);
            } else if (raw.size() > kMaxHeadBytes) {
                return false;
            }
        }
        if (headEnd != std::string::npos && raw.size() >= headEnd + bodyLength) {
            // Bytes that arrived behind the announced body stay in raw and are not treated as
            // another request.
            request.body = raw.substr(headEnd, bodyLength);
            return true;
        }
        pollfd fds[2] = { { fd, POLLIN, 0 }, { wakeRead_, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents)
            return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            raw.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            noteClientClose();
            return false;
        }
    }
}

bool HttpTestServer::sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error code. The SIGPIPE raised
        // otherwise would end the whole test program.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            pollfd fds[2] = { { fd, POLLOUT, 0 }, { wakeRead_, POLLIN, 0 } };
            // The client is not reading and the socket's buffer is full. Waiting here passes a
            // slow reader's pace on to the reply, while a stop still gets through.
            poll(fds, 2, -1);
            if (fds[1].revents)
                return false;
            continue;
        }
        noteClientClose();
        return false;
    }
    return true;
}

bool HttpTestServer::sleepFor(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        return !stopping_;
    pollfd wake { wakeRead_, POLLIN, 0 };
    // Sleeps by polling the wake pipe alone. 0 means the time passed undisturbed, and a readable
    // pipe means the server is stopping, so the reply must end.
    return poll(&wake, 1, static_cast<int>(duration.count())) == 0;
}

bool HttpTestServer::waitAtGate(int fd, Gate& gate, int opens)
{
    // Already opened often enough: the reply goes on without being listed as a waiter.
    if (gate.openCount() >= opens)
        return true;
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0)
        return false;
    // Registered before the count is read again, so an opening in between still wakes the
    // poll.
    gate.addWaiter(wake);
    const auto deadline = std::chrono::steady_clock::now() + gate.bound();
    bool opened = false;
    for (;;) {
        if (gate.openCount() >= opens) {
            opened = true;
            break;
        }
        // Rounded up, so a remainder of 0.4 ms becomes a wait of 1 ms. Rounding down would give 0
        // and report the gate as expired before its time.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            gate.noteExpired();
            break;
        }
        pollfd fds[3] = { { fd, POLLIN, 0 }, { wakeRead_, POLLIN, 0 }, { wake, POLLIN, 0 } };
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            break;
        if (fds[2].revents) {
            std::uint64_t count = 0;
            // Resets the event, or the next poll would return at once. The count is then compared
            // again at the top, as one opening need not be enough for this step.
            [[maybe_unused]] const auto got = read(wake, &count, sizeof count);
        }
        // Data the client sends while it waits is thrown away, but a close ends the wait, so the
        // thread does not stay at the gate for a client that has gone.
        if (fds[0].revents && !discardOrNoteClose(fd))
            break;
    }
    // Taken off the list before it is closed, so that Gate::open cannot write to a descriptor that
    // is no longer this one.
    gate.removeWaiter(wake);
    close(wake);
    return opened;
}

bool HttpTestServer::discardOrNoteClose(int fd)
{
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        noteClientClose();
        return false;
    }
    return true;
}

// Keeps the connection open without sending, for replies that must appear stuck. It ends when the
// client closes or the server stops; there is no time limit.
void HttpTestServer::holdOpen(int fd)
{
    for (;;) {
        pollfd fds[2] = { { fd, POLLIN, 0 }, { wakeRead_, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!discardOrNoteClose(fd))
            return;
    }
}

bool HttpTestServer::runTunnel(int fd, int port)
{
    const int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (target < 0 || connect(target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (target >= 0)
            close(target);
        return false;
    }
    // Done after the connect, which is simpler as a blocking call. The relay needs both ends
    // non-blocking, and the client's socket was already accepted that way.
    setNonBlocking(target);
    RelayEnd client = plainEnd(fd);
    RelayEnd server = plainEnd(target);
    const RelayStop stop = relay(client, server, wakeRead_);
    close(target);
    // The client is the first end of the relay, so its end counts as a client close like any
    // other.
    if (stop == RelayStop::FirstEnded)
        noteClientClose();
    // The site closed: the tunnel ends with an orderly close towards the client.
    return stop == RelayStop::SecondEnded;
}

// Plays the steps in order and stops at the first that fails, which leaves `alive` false and skips
// the ending. bodySent runs on across several Stream steps, so the cut applies to the body as a
// whole.
void HttpTestServer::runReply(int fd, const Reply& reply)
{
    bool alive = true;
    std::uint64_t bodySent = 0;
    std::vector<char> chunk;
    for (const auto& step : reply.steps) {
        if (!alive)
            break;
        switch (step.kind) {
        case Reply::Step::Kind::Send:
            alive = sendAll(fd, step.data.data(), step.data.size());
            break;
        case Reply::Step::Kind::Pause:
            alive = sleepFor(step.duration);
            break;
        case Reply::Step::Kind::Wait:
            // A Wait step without a gate ends the reply, as does a gate that was not opened in
            // time.
            alive = step.gate && waitAtGate(fd, *step.gate, step.opens);
            break;
        case Reply::Step::Kind::Tunnel:
            alive = runTunnel(fd, step.port);
            break;
        case Reply::Step::Kind::Stream: {
            std::uint64_t offset = step.offset;
            std::uint64_t left = step.count;
            chunk.resize(reply.streamChunk);
            while (alive && left > 0 && bodySent < reply.bodyLimit) {
                // The smallest of what is left, the piece size and what the cut still allows. With
                // 5000 bytes left, pieces of 1100 and a cut at 100, one piece of 100 goes out and
                // the loop ends.
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
                    { left, reply.streamChunk, reply.bodyLimit - bodySent }));
                step.source.fill(offset, chunk.data(), n);
                if (reply.chunked) {
                    char size[32];
                    // The chunk's size goes ahead of it in hexadecimal: 1100 bytes are announced
                    // as "44c".
                    const int length = std::snprintf(size, sizeof size, "%zx\r\n", n);
                    alive = sendAll(fd, size, static_cast<std::size_t>(length));
                }
                alive = alive && sendAll(fd, chunk.data(), n);
                // Counts body bytes handed to the socket in full pieces, without the framing. The
                // client need not have read them yet.
                if (alive)
                    bodyBytesSent_ += n;
                if (reply.chunked)
                    alive = alive && sendAll(fd, "\r\n", 2);
                offset += n;
                left -= n;
                bodySent += n;
                // No pause after the last piece, so throttling does not delay the end of the
                // reply.
                if (alive && left > 0 && reply.streamPause.count() > 0)
                    alive = sleepFor(reply.streamPause);
            }
            break;
        }
        }
    }

    // A chunked body ends with its last, empty chunk, unless it was cut off.
    if (alive && reply.chunked && bodySent < reply.bodyLimit)
        alive = sendAll(fd, "0\r\n\r\n", 5);

    if (alive && reply.ending == Reply::Ending::HoldOpen) {
        holdOpen(fd);
    } else if (alive && reply.ending == Reply::Ending::Reset) {
        // Lingering switched on with a time of 0 makes the close below drop unsent data and reset
        // the connection, so the client sees an error and not an ordinary end.
        linger abortive { 1, 0 };
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    } else if (alive) {
        // Orderly close: send FIN, then let the client read everything and close its end,
        // so no unread byte on our side turns the close into a reset that could eat the
        // end of the reply.
        shutdown(fd, SHUT_WR);
        char buffer[4096];
        // Bounded, so a client that keeps its side open cannot hold the thread: 100 silent rounds
        // of 50 ms are about 5 seconds.
        for (int i = 0; i < 100; ++i) {
            pollfd fds[2] = { { fd, POLLIN, 0 }, { wakeRead_, POLLIN, 0 } };
            if (poll(fds, 2, 50) < 0 && errno != EINTR)
                break;
            if (fds[1].revents)
                break;
            if (!fds[0].revents)
                continue;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                break;
        }
    }
    // Reached by each path through this function, including a reply that failed halfway, so the
    // descriptor is closed here once and nowhere in the steps.
    close(fd);
}

} // namespace support
