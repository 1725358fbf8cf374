// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TlsFront.h"

#include "support/AcceptLoop.h"
#include "support/ByteRelay.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace support {

namespace {

// Ends TLS on one loopback port and passes the plaintext to a backend server on another. The
// constructor opens the listener and starts the accept thread, which gives each connection a
// thread of its own running serve: handshake, result recorded under mutex_, backend connection,
// relay, close. The accept loop, the handshake waits, the relay and finish are all handed the read
// end of one pipe, into which the destructor writes a byte to wake them. It then joins the threads
// before closing what they use.
SSL_CTX* serverContext(const ServerIdentity& identity)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // A memory BIO reads the PEM text in place, so `identity` has to stay alive until both parses
    // are done.
    BIO* certificate = BIO_new_mem_buf(
        identity.certificate.data(), static_cast<int>(identity.certificate.size()));
    BIO* key = BIO_new_mem_buf(identity.key.data(), static_cast<int>(identity.key.size()));
    X509* x509 = PEM_read_bio_X509(certificate, nullptr, nullptr, nullptr);
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
    // The chain stops at the first failure, so a null from a failed parse never reaches the calls
    // that use it. With the certificate already set, the key call also fails when the key does not
    // belong to it.
    const bool ready = context && x509 && pkey && SSL_CTX_use_certificate(context, x509) == 1
        && SSL_CTX_use_PrivateKey(context, pkey) == 1;
    // The context holds references of its own, so these are released on success and failure alike;
    // the free functions accept null.
    X509_free(x509);
    EVP_PKEY_free(pkey);
    BIO_free(certificate);
    BIO_free(key);
    if (!ready) {
        SSL_CTX_free(context);
        throw std::runtime_error("cannot set up the test TLS server");
    }
    return context;
}

int connectToBackend(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    // The connect ran on a blocking socket, so its result was final. From here on reads and writes
    // must not block, since one thread serves both directions.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    return fd;
}

// An SSL call's result as a relay end reads it.
long sslResult(SSL* ssl, int returned)
{
    if (returned > 0)
        return returned;
    // Asked before the error queue is cleared, because SSL_get_error looks at that queue; clearing
    // it then keeps an old entry from spoiling the verdict on this thread's next SSL call.
    const int error = SSL_get_error(ssl, returned);
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        errno = EAGAIN;
        return -1;
    }
    // The client's close notice reads as 0, like the end of a plain socket. A connection cut
    // without the notice falls through to ECONNRESET.
    if (error == SSL_ERROR_ZERO_RETURN)
        return 0;
    errno = ECONNRESET;
    return -1;
}

// The end borrows `fd` and `ssl`; its functions keep the raw pointer, so it must not be used once
// serve has freed the session.
RelayEnd tlsEnd(int fd, SSL* ssl)
{
    RelayEnd end;
    end.fd = fd;
    end.read = [ssl](char* buffer, long size) {
        return sslResult(ssl, SSL_read(ssl, buffer, static_cast<int>(size)));
    };
    end.write = [ssl](const char* data, long size) {
        return sslResult(ssl, SSL_write(ssl, data, static_cast<int>(size)));
    };
    // Bytes OpenSSL has already decrypted no longer make the socket readable. If a 16 KiB record
    // is read into a 4 KiB buffer, only SSL_pending tells of the other 12 KiB.
    end.buffered = [ssl] { return SSL_pending(ssl) > 0; };
    return end;
}

} // namespace

TlsFront::TlsFront(const ServerIdentity& identity, int backendPort, Ending ending)
    : context_(serverContext(identity))
    , backendPort_(backendPort)
    , ending_(ending)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so the kernel picks a free port, and getsockname writes it back into
    // `address`.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listenFd_, 64) != 0
        || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen for the test TLS server");
    port_ = ntohs(address.sin_port);
    // Started last: the loop uses the descriptors at once and adds to connectionThreads_, which is
    // constructed after acceptThread_.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

TlsFront::~TlsFront()
{
    stopping_ = true;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(wakeWrite_, &byte, 1);
    // Once the accept thread is gone, nothing adds to connectionThreads_ any more, so the swap
    // below catches every connection.
    acceptThread_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads.swap(connectionThreads_);
    }
    // Joined without the lock, because serve takes mutex_ to record its handshake and would
    // otherwise deadlock with this loop.
    for (std::thread& thread : threads)
        thread.join();
    close(listenFd_);
    close(wakeRead_);
    close(wakeWrite_);
    SSL_CTX_free(context_);
}

std::string TlsFront::hostPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::string TlsFront::url(const std::string& path) const
{
    // "" gives ".../", "page" gives ".../page", and "/page" is kept as it is.
    return "https://" + hostPort() + (path.empty() || path[0] != '/' ? "/" : "") + path;
}

int TlsFront::handshakes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return handshakes_;
}

int TlsFront::failedHandshakes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failedHandshakes_;
}

std::vector<std::string> TlsFront::serverNames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return serverNames_;
}

bool TlsFront::waitForHandshakes(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before the first sleep, so handshakes counted before the call are
    // enough.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [&] { return handshakes_ + failedHandshakes_ >= n; });
}

void TlsFront::acceptLoop()
{
    acceptUntilWoken(listenFd_, wakeRead_, stopping_, [this](int fd) {
        std::lock_guard<std::mutex> lock(mutex_);
        connectionThreads_.emplace_back([this, fd] { serve(fd); });
    });
}

void TlsFront::serve(int fd)
{
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, fd);
    bool made = false;
    for (;;) {
        const int returned = SSL_accept(ssl);
        if (returned == 1) {
            made = true;
            break;
        }
        const int error = SSL_get_error(ssl, returned);
        ERR_clear_error();
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            break;
        if (!waitFor(fd, error == SSL_ERROR_WANT_WRITE, wakeRead_))
            break;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (made) {
            ++handshakes_;
            // Null when the client sent no name; storing "" keeps one entry for each completed
            // handshake.
            const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
            serverNames_.push_back(name ? name : "");
        } else {
            ++failedHandshakes_;
        }
    }
    changed_.notify_all();
    // The handshake is already counted here, so an unreachable backend does not turn it into a
    // failed one.
    const int backend = made ? connectToBackend(backendPort_) : -1;
    if (backend >= 0) {
        RelayEnd client = tlsEnd(fd, ssl);
        RelayEnd server = plainEnd(backend);
        if (relay(client, server, wakeRead_) == RelayStop::SecondEnded)
            finish(fd, ssl);
        close(backend);
    }
    // SSL_set_fd leaves the socket with the caller, so freeing the session does not close it.
    SSL_free(ssl);
    close(fd);
}

void TlsFront::finish(int fd, void* ssl)
{
    if (ending_ == Ending::CloseNotice)
        SSL_shutdown(static_cast<SSL*>(ssl));
    // Then the socket's close; the client reads everything and closes its end first, so no
    // unread byte here turns the close into a reset that could eat the end of the reply.
    shutdown(fd, SHUT_WR);
    char buffer[4096];
    // Drops at most 100 x 4096 = 409,600 bytes, so a client that keeps sending cannot hold the
    // thread for ever.
    for (int i = 0; i < 100; ++i) {
        if (!waitFor(fd, false, wakeRead_, 50))
            return;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return;
    }
}

} // namespace support
