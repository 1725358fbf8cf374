// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace support {

namespace {

// Builds a throwaway certificate authority in memory with OpenSSL and lets it sign server
// certificates. The constructor and issue() take the same path: a fresh P-256 key, a certificate
// with subject, dates and public key, then issuer, extensions and signature. The signature covers
// all the other fields, so it has to come last. A key, extension or signature that cannot be made
// ends in std::runtime_error.
constexpr long kOneDay = 24 * 60 * 60;

EVP_PKEY* newKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("cannot make a test key");
    return key;
}

// The issuer matters for extensions derived from its key; a self-signed certificate is passed as
// both.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    // The context has no configuration database, so values must be complete in themselves and not
    // refer to a section.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension)
        throw std::runtime_error("cannot make a certificate extension");
    // The certificate takes a copy, appended at the end (-1), so the extension made here is still
    // ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Returns an unsigned certificate without an issuer, which the caller owns.
X509* newCertificate(const std::string& commonName, EVP_PKEY* key)
{
    X509* certificate = X509_new();
    // Versions count from zero: 2 means X.509 v3, the one that allows extensions.
    X509_set_version(certificate, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear the number fits its 16 bytes as a positive DER integer, without a
    // leading zero byte: 0x9A becomes 0x1A.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    // Valid from a day ago to a day ahead, so a small clock difference does not matter.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -kOneDay);
    X509_gmtime_adj(X509_getm_notAfter(certificate), kOneDay);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
        reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return certificate;
}

std::string pemOf(X509* certificate)
{
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    // The data pointer leads into the BIO's own buffer, so the text is copied before the BIO is
    // freed.
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(out);
    return text;
}

std::string pemOf(EVP_PKEY* key)
{
    BIO* out = BIO_new(BIO_s_mem());
    // No cipher and no passphrase: the key is written unencrypted.
    PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(out);
    return text;
}

} // namespace

TestAuthority::TestAuthority(const std::string& name)
    : key_(newKey())
    , certificate_(newCertificate(name, key_))
{
    // Issuer and subject are the same name, as a self-signed root needs.
    X509_set_issuer_name(certificate_, X509_get_subject_name(certificate_));
    addExtension(certificate_, certificate_, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate_, certificate_, NID_key_usage, "critical,keyCertSign,cRLSign");
    // issue() relies on this identifier: its "keyid" extension is copied from it.
    addExtension(certificate_, certificate_, NID_subject_key_identifier, "hash");
    if (X509_sign(certificate_, key_, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign the test authority");
}

TestAuthority::~TestAuthority()
{
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

QByteArray TestAuthority::certificatePem() const
{
    return QByteArray::fromStdString(pemOf(certificate_));
}

bool TestAuthority::writeCertificate(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << pemOf(certificate_);
    return static_cast<bool>(file.flush());
}

ServerIdentity TestAuthority::issue(
    const std::vector<std::string>& names, const std::vector<std::string>& addresses) const
{
    EVP_PKEY* key = newKey();
    // The common name is the first name, else the first address, else "server".
    X509* certificate = newCertificate(
        names.empty() ? (addresses.empty() ? "server" : addresses[0]) : names[0], key);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate_));
    std::string alternatives;
    for (const std::string& name : names)
        alternatives += (alternatives.empty() ? "DNS:" : ",DNS:") + name;
    for (const std::string& address : addresses)
        alternatives += (alternatives.empty() ? "IP:" : ",IP:") + address;
    addExtension(certificate, certificate_, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate, certificate_, NID_ext_key_usage, "serverAuth");
    if (!alternatives.empty())
        addExtension(certificate, certificate_, NID_subject_alt_name, alternatives);
    addExtension(certificate, certificate_, NID_authority_key_identifier, "keyid");
    // Signed with the authority's key_, not the new key, whose public half is already in the
    // certificate.
    if (X509_sign(certificate, key_, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign a test certificate");
    ServerIdentity identity { pemOf(certificate), pemOf(key) };
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

} // namespace support
