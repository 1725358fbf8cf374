// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TlsRelay.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace support {

namespace {

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertificatePointer = std::unique_ptr<X509, decltype(&X509_free)>;

// Makes a certificate authority with one server certificate, and runs a TLS listener that uses
// them in front of a plain backend. Neither constructor reports failure by throwing: the authority
// stays not valid(), and the relay keeps port 0 and starts no thread. An accept thread gives each
// connection its own thread, which checks the first bytes, does the handshake, connects to the
// backend and copies both ways. The main waits last 50 ms at a time, so that the loops look at
// stop_ again.
bool addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The values "hash" and "keyid" are computed from the subject's key and the issuer's
    // certificate, which they find through this context.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext stores a copy, so ours is freed whether or not it was added; -1 appends it at
    // the end.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `key`, named `commonName`, valid for a day, signed by the issuer (itself
// when `issuer` is null).
CertificatePointer makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer,
    EVP_PKEY* issuerKey, bool authority)
{
    CertificatePointer certificate(X509_new(), X509_free);
    if (!certificate)
        return certificate;
    X509* c = certificate.get();
    // Versions count from zero: 2 means X.509 v3, the version that may carry extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Starting a minute back keeps the certificate valid for a client whose clock is slightly
    // behind.
    X509_gmtime_adj(X509_getm_notBefore(c), -60);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate takes its own subject as issuer, so the name must be filled in
    // before this.
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : c;
    bool ok = true;
    if (authority) {
        ok = addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE")
            && addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign")
            && addExtension(c, signer, NID_subject_key_identifier, "hash");
    } else {
        // "keyid" copies the issuer's subject key identifier, so the issuer must already carry the
        // one the authority branch adds.
        ok = addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE")
            && addExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1")
            && addExtension(c, signer, NID_ext_key_usage, "serverAuth")
            && addExtension(c, signer, NID_authority_key_identifier, "keyid");
    }
    // Signed last, because the signature covers every field and extension set above. Without an
    // issuer key the certificate signs itself; a failure gives the caller a null pointer.
    if (!ok || X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        certificate.reset();
    return certificate;
}

} // namespace

struct TestAuthority::Keys {
    // A unique_ptr whose deleter is a function pointer has no default constructor, hence the
    // explicit null and deleter on each member.
    KeyPointer authorityKey { nullptr, EVP_PKEY_free };
    CertificatePointer authority { nullptr, X509_free };
    KeyPointer serverKey { nullptr, EVP_PKEY_free };
    CertificatePointer server { nullptr, X509_free };
};

TestAuthority::TestAuthority(const std::string& folder)
    : keys_(std::make_unique<Keys>())
    , certificateFile_(folder + "/test-authority.pem")
{
    // Each early return from here on leaves valid_ false, which TlsRelay checks before it uses the
    // keys.
    keys_->authorityKey.reset(EVP_EC_gen("P-256"));
    keys_->serverKey.reset(EVP_EC_gen("P-256"));
    if (!keys_->authorityKey || !keys_->serverKey)
        return;
    keys_->authority = makeCertificate(
        keys_->authorityKey.get(), "Tarnic test authority", 1, nullptr, nullptr, true);
    if (!keys_->authority)
        return;
    // Needs the finished authority: its name becomes the issuer and its key signs. Serial 2
    // differs from the authority's 1, as serials of one issuer must.
    keys_->server = makeCertificate(keys_->serverKey.get(), "127.0.0.1", 2, keys_->authority.get(),
        keys_->authorityKey.get(), false);
    if (!keys_->server)
        return;
    FILE* file = std::fopen(certificateFile_.c_str(), "w");
    if (!file)
        return;
    valid_ = PEM_write_X509(file, keys_->authority.get()) == 1;
    // fclose stands on the left so that it runs even after a failed write. It also flushes, so a
    // full disk may show only here.
    valid_ = std::fclose(file) == 0 && valid_;
}

// Defaulted here, where Keys is a complete type, as unique_ptr needs in order to delete it.
TestAuthority::~TestAuthority() = default;

struct TlsRelay::Context {
    SSL_CTX* ssl = nullptr;
    ~Context()
    {
        if (ssl)
            SSL_CTX_free(ssl);
    }
};

TlsRelay::TlsRelay(const TestAuthority& authority, int backendPort)
    : context_(std::make_unique<Context>())
    , backendPort_(backendPort)
{
    context_->ssl = SSL_CTX_new(TLS_server_method());
    // valid() comes before the keys are touched. The context takes its own references to both, so
    // the authority need not outlive the relay.
    if (!context_->ssl || !authority.valid()
        || SSL_CTX_use_certificate(context_->ssl, authority.keys_->server.get()) != 1
        || SSL_CTX_use_PrivateKey(context_->ssl, authority.keys_->serverKey.get()) != 1)
        return;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Goes into bind as the address size, then getsockname reads and updates it while fetching the
    // port the kernel chose.
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(listener_, 16) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread(&TlsRelay::acceptLoop, this);
}

TlsRelay::~TlsRelay()
{
    stop_.store(true);
    // Not joinable when the constructor returned early. Joining the acceptor first means
    // connections_ no longer grows when it is walked below.
    if (acceptor_.joinable())
        acceptor_.join();
    if (listener_ >= 0)
        ::close(listener_);
    // Holding the lock while joining cannot deadlock, because relay never takes this mutex.
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    for (std::thread& connection : connections_)
        connection.join();
}

void TlsRelay::acceptLoop()
{
    while (!stop_.load()) {
        pollfd waiting { listener_, POLLIN, 0 };
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> lock(connectionsMutex_);
        // The new thread owns `client` and closes it on each path through relay. Finished threads
        // stay in the list until the destructor joins them.
        connections_.emplace_back(&TlsRelay::relay, this, client);
    }
}

namespace {

int connectToBackend(int port)
{
    const int backend = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (backend >= 0
        && ::connect(backend, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return backend;
    if (backend >= 0)
        ::close(backend);
    return -1;
}

// A TLS client opens with a handshake record: content type 22, major version 3.
bool startsWithHandshake(int client, const std::atomic<bool>& stop)
{
    unsigned char first[2] = {};
    while (!stop.load()) {
        pollfd waiting { client, POLLIN, 0 };
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        // Peeking leaves the bytes in the socket for SSL_accept. A plain "GET" starts with 71 and
        // is turned away; 22 followed by 3 passes. A client that closes early gives fewer than 2
        // bytes and fails too.
        return ::recv(client, first, sizeof first, MSG_PEEK | MSG_WAITALL) == 2 && first[0] == 22
            && first[1] == 3;
    }
    return false;
}

} // namespace

void TlsRelay::relay(int client)
{
    if (!startsWithHandshake(client, stop_)) {
        ++refused_;
        ::close(client);
        return;
    }
    SSL* ssl = SSL_new(context_->ssl);
    SSL_set_fd(ssl, client);
    // The backend is contacted only after a completed handshake. If it cannot be reached, the
    // connection counts as refused, although the handshake itself succeeded.
    const int backend = SSL_accept(ssl) == 1 ? connectToBackend(backendPort_) : -1;
    if (backend < 0) {
        ++refused_;
    } else {
        ++handshakes_;
        // 16,384 bytes is the most plaintext one TLS record holds, so a single SSL_read can take a
        // whole record.
        char buffer[16 * 1024];
        bool open = true;
        while (open && !stop_.load()) {
            pollfd both[2] = { { client, POLLIN, 0 }, { backend, POLLIN, 0 } };
            // Decrypted bytes still inside OpenSSL would not wake poll, so it is skipped for them.
            // `revents` then stays 0 and the backend waits for a later round.
            if (SSL_pending(ssl) == 0 && ::poll(both, 2, 50) <= 0)
                continue;
            if (SSL_pending(ssl) > 0 || (both[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                const int got = SSL_read(ssl, buffer, sizeof buffer);
                // An end, an error or a short send closes the relay in both directions.
                // MSG_NOSIGNAL turns a write to a closed backend into an error instead of a
                // SIGPIPE that would kill the test program.
                open = got > 0 && ::send(backend, buffer, size_t(got), MSG_NOSIGNAL) == got;
            }
            if (open && (both[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t got = ::recv(backend, buffer, sizeof buffer, 0);
                open = got > 0 && SSL_write(ssl, buffer, int(got)) == got;
            }
        }
        // After the backend has closed, the close notice lets the client tell a finished reply
        // from a cut connection.
        SSL_shutdown(ssl);
        ::close(backend);
    }
    SSL_free(ssl);
    ::close(client);
}

} // namespace support
