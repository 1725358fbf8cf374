// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A page reply as the search receives it over TLS: a server session on one end of a socket
// pair writes the reply in records cut where the input says, and ends with or without TLS's
// close notice; the search's own client session reads it on the other end. The checks hold
// the client to what the socket notifications rely on: every byte arrives, in order, the end
// reads as a close either way, and a read that found nothing waiting above the socket is
// followed by a read that finds nothing until the server writes again.

#include "FuzzSupport.h"

#include "lookup/TlsSession.h"
#include "support/TestCertificates.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzz {

class TlsLoopback {
public:
    TlsLoopback()
        : identity_(authority_.issue({ "localhost" }, {}))
    {
        trust_.authorities = authority_.certificatePem();
        context_ = SSL_CTX_new(TLS_server_method());
        BIO* certificate = BIO_new_mem_buf(identity_.certificate.data(), -1);
        BIO* key = BIO_new_mem_buf(identity_.key.data(), -1);
        X509* x509 = PEM_read_bio_X509(certificate, nullptr, nullptr, nullptr);
        EVP_PKEY* pkey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
        FUZZ_CHECK(SSL_CTX_use_certificate(context_, x509) == 1);
        FUZZ_CHECK(SSL_CTX_use_PrivateKey(context_, pkey) == 1);
        X509_free(x509);
        EVP_PKEY_free(pkey);
        BIO_free(certificate);
        BIO_free(key);
    }

    // Sends `bytes` in records of the sizes in `cuts` (the rest in one), reads them back with
    // reads of the sizes in `reads`, and gives what the client read.
    QByteArray roundTrip(const QByteArray& bytes, const std::vector<int>& cuts,
        const std::vector<int>& reads, bool closeNotice)
    {
        int fds[2];
        FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0);
        SSL* server = SSL_new(context_);
        SSL_set_fd(server, fds[1]);
        SSL_set_accept_state(server);
        std::unique_ptr<lookup::LCWinsock::TlsSession> client
            = lookup::LCWinsock::TlsSession::start(
                fds[0], nullptr, QStringLiteral("localhost"), trust_);
        FUZZ_CHECK(client);
        handshake(*client, server);

        QByteArray received;
        std::size_t readIndex = 0;
        qsizetype sent = 0;
        std::size_t cutIndex = 0;
        while (sent < bytes.size()) {
            const qsizetype piece = cutIndex < cuts.size()
                ? std::min<qsizetype>(cuts[cutIndex++], bytes.size() - sent)
                : bytes.size() - sent;
            for (int tries = 0;; ++tries) {
                ERR_clear_error();
                const int written
                    = SSL_write(server, bytes.constData() + sent, static_cast<int>(piece));
                if (written == piece)
                    break;
                // The socket pair is full: the client reads, then the record goes again.
                FUZZ_CHECK(written <= 0 && SSL_get_error(server, written) == SSL_ERROR_WANT_WRITE
                    && tries < 1000);
                drain(*client, fds[0], reads, readIndex, received, false);
            }
            sent += piece;
            drain(*client, fds[0], reads, readIndex, received, false);
        }
        if (closeNotice)
            SSL_shutdown(server);
        ::shutdown(fds[1], SHUT_WR);
        drain(*client, fds[0], reads, readIndex, received, true);
        client.reset();
        SSL_free(server);
        close(fds[0]);
        close(fds[1]);
        return received;
    }

private:
    // Both sides take turns until both are done; on a socket pair each turn moves a flight.
    void handshake(lookup::LCWinsock::TlsSession& client, SSL* server)
    {
        bool clientDone = false;
        bool serverDone = false;
        for (int turn = 0; turn < 20 && !(clientDone && serverDone); ++turn) {
            if (!clientDone) {
                const lookup::LCWinsock::TlsSession::Step step = client.handshake();
                FUZZ_CHECK(step != lookup::LCWinsock::TlsSession::Step::Failed);
                clientDone = step == lookup::LCWinsock::TlsSession::Step::Done;
            }
            if (!serverDone) {
                ERR_clear_error();
                serverDone = SSL_do_handshake(server) == 1;
            }
        }
        FUZZ_CHECK(clientDone && serverDone);
    }

    // Reads until nothing is there (or, at the end, until the close).
    void drain(lookup::LCWinsock::TlsSession& client, int fd, const std::vector<int>& reads,
        std::size_t& readIndex, QByteArray& received, bool toTheEnd)
    {
        char buffer[8192];
        for (int rounds = 0; rounds < 100000; ++rounds) {
            const long size
                = reads.empty() ? long(sizeof buffer) : reads[readIndex++ % reads.size()];
            const long n = client.read(buffer, size);
            if (n > 0) {
                FUZZ_CHECK(n <= size);
                received.append(buffer, n);
                // Nothing waits above the socket, and nothing on it: so nothing may be read
                // before the server writes again, or the read would wait for a notice that
                // never comes.
                int onSocket = 0;
                FUZZ_CHECK(ioctl(fd, FIONREAD, &onSocket) == 0);
                if (!client.hasBuffered() && onSocket == 0 && !toTheEnd) {
                    const long next = client.read(buffer, 1);
                    if (next > 0)
                        received.append(buffer, next);
                    FUZZ_CHECK(next < 0 && errno == EWOULDBLOCK);
                }
                continue;
            }
            if (n == 0) {
                FUZZ_CHECK(toTheEnd);
                return;
            }
            FUZZ_CHECK(errno == EWOULDBLOCK);
            if (!toTheEnd)
                return;
        }
        FUZZ_CHECK(false);
    }

    support::TestAuthority authority_;
    support::ServerIdentity identity_;
    lookup::LCWinsock::CertificateTrust trust_;
    SSL_CTX* context_ = nullptr;
};

} // namespace fuzz
