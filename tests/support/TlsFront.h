// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A TLS server on 127.0.0.1 for the network tests: it takes TLS connections with a
// certificate a test authority issued and relays what it decrypts to a plain server on
// another port of this machine (an HttpTestServer, which then plays the site or the proxy),
// and that server's answer back. Runs on threads of its own, like the plain server.

#include "support/TestCertificates.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace support {

class TlsFront {
public:
    // How a reply ends once the plain server has closed.
    enum class Ending {
        CloseNotice, // TLS's close notice, then the socket's close
        BareClose, // the socket's close alone, as many servers do
    };

    TlsFront(const ServerIdentity& identity, int backendPort, Ending ending = Ending::CloseNotice);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    int port() const { return port_; }
    std::string hostPort() const; // "127.0.0.1:PORT"
    std::string url(const std::string& path = "/") const; // "https://127.0.0.1:PORT/path"

    // Handshakes made, handshakes that failed (the client refused the certificate, ...),
    // and the server names the clients sent (empty for none), in order.
    int handshakes() const;
    int failedHandshakes() const;
    std::vector<std::string> serverNames() const;
    // Waits until at least n handshakes were made or failed; false when the time ran out.
    bool waitForHandshakes(int n, int timeoutMs) const;

private:
    void acceptLoop();
    void serve(int fd);
    void finish(int fd, void* ssl);

    SSL_CTX* context_ = nullptr;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    int backendPort_ = 0;
    Ending ending_;
    std::atomic<bool> stopping_ { false };

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int handshakes_ = 0;
    int failedHandshakes_ = 0;
    std::vector<std::string> serverNames_;
    std::thread acceptThread_;
    std::vector<std::thread> connectionThreads_;
};

} // namespace support
