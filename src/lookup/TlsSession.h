// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct ssl_st SSL;

namespace lookup {

// The page fetch's TLS: one client session per secure hop, over a non-blocking socket or
// over another session (a tunnel through a proxy that is itself spoken to over TLS). Nothing
// here waits: every call returns at once and says what it waits for, so the caller can wait
// in the event loop.
namespace LCWinsock {

// The certificate authorities a secure connection trusts.
struct CertificateTrust {
    // PEM certificates to trust instead of the system's store; empty: the system's store.
    QByteArray authorities;
};

// Why a session could not be made.
enum class TlsFault {
    None,
    CertificateRefused, // the peer's certificate did not pass the check
    HandshakeFailed, // anything else: the peer speaks no TLS, the versions do not meet, ...
};

class TlsSession {
public:
    enum class Step {
        Done,
        WantRead, // the socket must become readable (or hasBuffered: call again at once)
        WantWrite, // the socket must become writable
        Failed,
    };

    // A session with `peer` (a name or an address, checked against its certificate) over
    // `socket`, or over `below` when that is not null (`socket` is then the one below it).
    // Null when no session can be set up (the trust holds no readable certificate).
    static std::unique_ptr<TlsSession> start(
        int socket, TlsSession* below, const QString& peer, const CertificateTrust& trust);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // One more step of the handshake.
    Step handshake();
    // Bytes read (> 0); 0 when the peer closed, with or without TLS's close notice (a reply
    // that is read until the server closes ends there either way); -1 with errno EWOULDBLOCK
    // when nothing can be read yet (lastWant says on what), EPROTO when the stream is broken.
    long read(char* buffer, long size);
    // Bytes written, or -1 with errno as for read.
    long write(const char* data, long size);
    Step lastWant() const { return want_; }
    // Bytes that arrived and wait here or in the session below, so no notice of the socket
    // will come for them.
    bool hasBuffered() const;

    TlsFault fault() const { return fault_; }
    // The certificate check's result (X509_V_OK, X509_V_ERR_HOSTNAME_MISMATCH, ...).
    long certificateCheck() const { return certificateCheck_; }

private:
    TlsSession(SSL* ssl, TlsSession* below);
    long result(int returned);

    SSL* ssl_;
    TlsSession* below_;
    Step want_ = Step::Done;
    TlsFault fault_ = TlsFault::None;
    long certificateCheck_ = 0;
};

} // namespace LCWinsock

} // namespace lookup
