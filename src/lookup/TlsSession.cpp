// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/TlsSession.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <climits>

#include <arpa/inet.h>

namespace lookup {

namespace LCWinsock {

namespace {

// Adds the PEM certificates of `pem` to the store; false when it holds none.
bool addAuthorities(X509_STORE* store, const QByteArray& pem)
{
    BIO* source = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    if (!source)
        return false;
    int added = 0;
    while (X509* certificate = PEM_read_bio_X509(source, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, certificate) == 1)
            ++added;
        X509_free(certificate);
    }
    BIO_free(source);
    ERR_clear_error(); // the end of the text reads as an error
    return added > 0;
}

SSL_CTX* clientContext(const CertificateTrust& trust)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A server that ends a reply by closing, without TLS's close notice, ends it as a plain
    // close does: a reply is read until the server closes either way.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    const bool trusted = trust.authorities.isEmpty()
        ? SSL_CTX_set_default_verify_paths(context) == 1
        : addAuthorities(SSL_CTX_get_cert_store(context), trust.authorities);
    if (!trusted) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

// The certificate must name the peer: its address for an address, else its name (which is
// also sent, so a server of several names picks the right certificate).
bool checkPeerName(SSL* ssl, const QString& peer)
{
    QString bare = peer;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    const QByteArray name = bare.toUtf8();
    if (name.isEmpty() || name.contains('\0'))
        return false;
    unsigned char address[16];
    X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
    if (inet_pton(AF_INET, name.constData(), address) == 1
        || inet_pton(AF_INET6, name.constData(), address) == 1)
        return X509_VERIFY_PARAM_set1_ip_asc(check, name.constData()) == 1;
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return SSL_set_tlsext_host_name(ssl, name.constData()) == 1
        && SSL_set1_host(ssl, name.constData()) == 1;
}

int clampedSize(long size)
{
    return static_cast<int>(size < 0 ? 0 : (size > INT_MAX ? INT_MAX : size));
}

} // namespace

std::unique_ptr<TlsSession> TlsSession::start(
    int socket, TlsSession* below, const QString& peer, const CertificateTrust& trust)
{
    ERR_clear_error();
    SSL_CTX* context = clientContext(trust);
    if (!context)
        return nullptr;
    SSL* ssl = SSL_new(context);
    SSL_CTX_free(context); // the session keeps what it needs of it
    if (!ssl)
        return nullptr;
    std::unique_ptr<TlsSession> session(new TlsSession(ssl, below));
    SSL_set_connect_state(ssl);
    if (!checkPeerName(ssl, peer))
        return nullptr;
    if (below) {
        // The session below carries this one's bytes; it is not closed with this one.
        BIO* through = BIO_new(BIO_f_ssl());
        if (!through)
            return nullptr;
        BIO_set_ssl(through, below->ssl_, BIO_NOCLOSE);
        SSL_set_bio(ssl, through, through);
    } else if (SSL_set_fd(ssl, socket) != 1) {
        return nullptr;
    }
    return session;
}

TlsSession::TlsSession(SSL* ssl, TlsSession* below)
    : ssl_(ssl)
    , below_(below)
{
}

TlsSession::~TlsSession()
{
    // No close notice: the socket is dropped at once after this (linger with no time).
    SSL_free(ssl_);
}

TlsSession::Step TlsSession::handshake()
{
    ERR_clear_error();
    const int returned = SSL_do_handshake(ssl_);
    if (returned == 1)
        return Step::Done;
    switch (SSL_get_error(ssl_, returned)) {
    case SSL_ERROR_WANT_READ:
        return Step::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return Step::WantWrite;
    default:
        break;
    }
    certificateCheck_ = SSL_get_verify_result(ssl_);
    fault_
        = certificateCheck_ != X509_V_OK ? TlsFault::CertificateRefused : TlsFault::HandshakeFailed;
    ERR_clear_error();
    return Step::Failed;
}

long TlsSession::result(int returned)
{
    if (returned > 0)
        return returned;
    const int error = SSL_get_error(ssl_, returned);
    const int systemError = errno;
    ERR_clear_error();
    switch (error) {
    case SSL_ERROR_ZERO_RETURN:
        return 0;
    case SSL_ERROR_WANT_READ:
        want_ = Step::WantRead;
        errno = EWOULDBLOCK;
        return -1;
    case SSL_ERROR_WANT_WRITE:
        want_ = Step::WantWrite;
        errno = EWOULDBLOCK;
        return -1;
    case SSL_ERROR_SYSCALL:
        // The socket failed; a "try again" left in errno from before must not read as one.
        errno = systemError == 0 || systemError == EAGAIN || systemError == EWOULDBLOCK
                || systemError == EINTR
            ? ECONNRESET
            : systemError;
        return -1;
    default:
        errno = EPROTO;
        return -1;
    }
}

long TlsSession::read(char* buffer, long size)
{
    ERR_clear_error();
    return result(SSL_read(ssl_, buffer, clampedSize(size)));
}

long TlsSession::write(const char* data, long size)
{
    ERR_clear_error();
    return result(SSL_write(ssl_, data, clampedSize(size)));
}

bool TlsSession::hasBuffered() const
{
    return SSL_pending(ssl_) > 0 || (below_ && below_->hasBuffered());
}

} // namespace LCWinsock

} // namespace lookup
