// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A certificate authority made when a test runs, and certificates it signs for the local
// TLS servers of the tests. Nothing is read from or written to the machine's store: a test
// hands the authority's certificate to the client it tests.

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace support {

// A server's certificate and its key, both PEM.
struct ServerIdentity {
    std::string certificate;
    std::string key;
};

class TestAuthority {
public:
    // A new authority with its own key (EC P-256), valid from a day ago for a day.
    explicit TestAuthority(const std::string& name = "Tarnic Test CA");
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // The authority's certificate, PEM: what a client that trusts it is handed.
    QByteArray certificatePem() const;
    // Writes that into a file, for a client that reads its trust from one (SSL_CERT_FILE);
    // false when it could not.
    bool writeCertificate(const std::string& path) const;

    // A server certificate signed by this authority for these names and addresses (the
    // subject alternative names a client checks), with a fresh key.
    ServerIdentity issue(
        const std::vector<std::string>& names, const std::vector<std::string>& addresses) const;

private:
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
};

} // namespace support
