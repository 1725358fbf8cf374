// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A TLS front for the local test servers: it listens on 127.0.0.1, speaks TLS to whoever
// connects, with a certificate for 127.0.0.1 from a certificate authority made for the test
// alone, and relays what it decrypts to a plain server behind it (an HttpTestServer acting
// as a proxy, say) and that server's answers back. So a client configured with an https://
// proxy reaches the plain test proxy only if it speaks TLS to it.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace support {

// A certificate authority and one server certificate it signed for 127.0.0.1, made with a
// fresh key at construction. The authority's certificate is written in PEM to a file, for a
// client to trust.
class TestAuthority {
public:
    explicit TestAuthority(const std::string& folder);
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    bool valid() const { return valid_; }
    // The PEM file of the authority's certificate.
    const std::string& certificateFile() const { return certificateFile_; }

private:
    friend class TlsRelay;
    struct Keys;
    std::unique_ptr<Keys> keys_;
    std::string certificateFile_;
    bool valid_ = false;
};

class TlsRelay {
public:
    // Relays to 127.0.0.1:backendPort.
    TlsRelay(const TestAuthority& authority, int backendPort);
    ~TlsRelay();
    TlsRelay(const TlsRelay&) = delete;
    TlsRelay& operator=(const TlsRelay&) = delete;

    int port() const { return port_; }
    // Connections whose first bytes were a TLS handshake that completed.
    int handshakes() const { return handshakes_.load(); }
    // Connections that spoke anything else (plain HTTP, say) or broke the handshake.
    int refusedConnections() const { return refused_.load(); }

private:
    void acceptLoop();
    void relay(int client);

    struct Context;
    std::unique_ptr<Context> context_;
    const int backendPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_ { false };
    std::atomic<int> handshakes_ { 0 };
    std::atomic<int> refused_ { 0 };
    std::thread acceptor_;
    std::mutex connectionsMutex_;
    std::vector<std::thread> connections_;
};

} // namespace support
