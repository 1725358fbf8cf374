// SPDX-License-Identifier: GPL-3.0-or-later
// The page fetch over TLS against local TLS servers whose certificates a test authority made
// at test time, handed to the client as its trust: directly, through a CONNECT tunnel of a
// plain proxy and of a proxy that is itself spoken to over TLS, and what is refused.

#include "lookup/LCWinsock.h"

#include "FakeResolver.h"
#include "lookup/ReplyReceiver.h"
#include "lookup/ReplyTextBox.h"
#include "support/HttpTestServer.h"
#include "support/TestCertificates.h"
#include "support/TlsFront.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <openssl/x509_vfy.h>

#include <memory>
#include <string>

using support::HttpTestServer;
using support::Reply;
using support::Request;
using support::TestAuthority;
using support::TlsFront;

namespace {

// A page long enough for many TLS records, none of whose bytes repeat in step with them.
std::string longPage()
{
    std::string page = "<html><embed src=\"/player2.swf?video_id=1\">";
    for (int i = 0; page.size() < 200 * 1024; ++i)
        page += "<p>" + std::to_string(i * 7919) + "</p>";
    return page + "</html>";
}

class SecureFetch : public ::testing::Test {
protected:
    SecureFetch()
    {
        names.add(QStringLiteral("proxy.test"), { "127.0.0.1" });
        settings.trust.authorities = authority.certificatePem();
    }
    int send(const std::string& address, const QString& proxy = QString(),
        const lookup::LCWinsock::ProxyLogin& login = {}, bool secureProxy = false)
    {
        hSock = lookup::LCWinsock::SendHttpRequest(QString::fromStdString(address),
            QStringLiteral("GET"), receiver.notifyTarget(), proxy, QString(), login, secureProxy,
            settings);
        return hSock;
    }
    bool waitForClose()
    {
        return support::waitUntil([this] { return hSock == 0; }, 10000);
    }

    // A fresh socket layer for each test: whatever it still holds goes with it.
    lookup::LCWinsock::SocketLayer layer;
    TestAuthority authority;
    support::FakeResolver names; // "localhost" and "proxy.test" are 127.0.0.1
    lookup::LCWinsock::ConnectSettings settings { names.resolver(), 5000,
        &platform::WaitClock::system(), {} };
    int& hSock = layer.hSock;
    lookup::ReplyText box;
    lookup::ReplyReceiver receiver { layer, box, {} };
};

TEST_F(SecureFetch, APageOverHttpsArrivesWholeWhicheverWayTheServerCloses)
{
    const std::string reply = support::httpHead(200, {}, "HTTP/1.0") + longPage();
    struct Case {
        const char* what;
        const char* host; // as the address names it
        TlsFront::Ending ending;
        const char* serverName; // sent in the handshake
    } const cases[] = {
        { "a name, close notice", "localhost", TlsFront::Ending::CloseNotice, "localhost" },
        { "a name, bare close", "localhost", TlsFront::Ending::BareClose, "localhost" },
        { "an address, bare close", "127.0.0.1", TlsFront::Ending::BareClose, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpTestServer site([&](const Request&) { return Reply::bytes(reply); });
        TlsFront front(authority.issue({ "localhost" }, { "127.0.0.1" }), site.port(), c.ending);
        box.setText(QString());
        ASSERT_GT(send("https://" + std::string(c.host) + ":" + std::to_string(front.port())
                      + "/watch?v=1"),
            0);
        ASSERT_TRUE(waitForClose());
        EXPECT_EQ(box.text().toStdString(), reply);
        ASSERT_EQ(site.requests().size(), 1u);
        EXPECT_EQ(site.requests()[0].raw,
            "GET /watch?v=1 HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tarnic\r\nHost: "
                + std::string(c.host) + "\r\n\r\n");
        EXPECT_EQ(front.serverNames(), std::vector<std::string> { c.serverName });
    }
}

// TLS takes a record off the socket whole, and a receive may take only part of it: the rest
// waits decrypted, with nothing left on the socket to notify. A server that then holds the
// connection open must still have its whole reply read, directly and through the tunnel of
// a proxy spoken to over TLS (where the proxy's session holds bytes too).
TEST_F(SecureFetch, BytesThatWaitDecryptedAreReadWithoutAFurtherNotice)
{
    // One piece, more than one receive and less than one record.
    const std::string reply = support::httpHead(200, {}, "HTTP/1.0") + std::string(12000, 'x');
    HttpTestServer site(
        [&](const Request&) { return Reply::bytes(reply).endWith(Reply::Ending::HoldOpen); });
    TlsFront siteFront(authority.issue({ "localhost" }, {}), site.port());
    HttpTestServer proxy([&](const Request&) { return Reply::tunnel(siteFront.port()); });
    TlsFront proxyFront(authority.issue({ "proxy.test" }, {}), proxy.port());
    const std::string address = "https://localhost:" + std::to_string(siteFront.port()) + "/";
    for (const bool throughProxy : { false, true }) {
        SCOPED_TRACE(throughProxy ? "through the proxy" : "directly");
        box.setText(QString());
        ASSERT_GT(
            send(address,
                throughProxy ? QStringLiteral("proxy.test:%1").arg(proxyFront.port()) : QString(),
                {}, throughProxy),
            0);
        EXPECT_TRUE(support::waitUntil([&] {
            return box.text().size() == qsizetype(reply.size());
        })) << box.text().size()
            << " of " << reply.size();
        EXPECT_GT(hSock, 0); // still open: the server holds it
        lookup::LCWinsock::closesocket(hSock);
        hSock = 0;
    }
}

// Through a proxy the request goes through a CONNECT tunnel: the proxy reads the CONNECT
// with the login, the site the request it gets directly, and no login.
TEST_F(SecureFetch, ThroughAProxyTheRequestGoesThroughATunnel)
{
    const std::string reply = support::httpHead(200, {}, "HTTP/1.0") + longPage();
    HttpTestServer site([&](const Request&) { return Reply::bytes(reply); });
    TlsFront siteFront(authority.issue({ "localhost" }, {}), site.port());
    HttpTestServer proxy([&](const Request& request) {
        return request.method == "CONNECT" ? Reply::tunnel(siteFront.port()) : Reply::http(400, "");
    });
    TlsFront proxyFront(authority.issue({ "proxy.test" }, {}), proxy.port());
    const std::string siteAuthority = "localhost:" + std::to_string(siteFront.port());

    struct Case {
        const char* what;
        bool proxyOverTls;
        int proxyPort;
        int proxyHandshakes;
    } const cases[] = {
        { "a plain proxy", false, proxy.port(), 0 },
        { "a proxy spoken to over TLS", true, proxyFront.port(), 1 },
    };
    int sites = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box.setText(QString());
        ASSERT_GT(send("https://" + siteAuthority + "/watch?v=1",
                      QStringLiteral("proxy.test:%1").arg(c.proxyPort), { "user", "p@ss" },
                      c.proxyOverTls),
            0);
        ASSERT_TRUE(waitForClose());
        EXPECT_EQ(box.text().toStdString(), reply);
        EXPECT_EQ(proxyFront.handshakes(), c.proxyHandshakes);
        ++sites;
        ASSERT_EQ(site.requests().size(), std::size_t(sites));
        EXPECT_EQ(site.requests().back().raw,
            "GET /watch?v=1 HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tarnic\r\nHost: "
            "localhost\r\n\r\n");
        ASSERT_EQ(proxy.requests().size(), std::size_t(sites));
        EXPECT_EQ(proxy.requests().back().raw,
            "CONNECT " + siteAuthority + " HTTP/1.0\r\nHost: " + siteAuthority
                + "\r\nUser-Agent: Tarnic\r\nProxy-Authorization: Basic dXNlcjpwQHNz\r\n\r\n");
    }
    EXPECT_EQ(siteFront.serverNames(), (std::vector<std::string> { "localhost", "localhost" }));
    EXPECT_EQ(proxyFront.serverNames(), std::vector<std::string> { "proxy.test" });
}

TEST_F(SecureFetch, ACertificateThatFailsTheCheckIsRefusedWithItsReason)
{
    TestAuthority stranger("Somebody Else's CA");
    HttpTestServer site([](const Request&) { return Reply::http(200, "player2.swf?"); });
    HttpTestServer proxy([&](const Request&) { return Reply::http(400, ""); });
    struct Case {
        const char* what;
        support::ServerIdentity siteIdentity;
        support::ServerIdentity proxyIdentity; // for a case through the proxy
        bool throughProxy;
        long check;
    } const cases[] = {
        { "the site's certificate names another host", authority.issue({ "other.test" }, {}), {},
            false, X509_V_ERR_HOSTNAME_MISMATCH },
        { "the site's certificate comes from an unknown authority",
            stranger.issue({ "localhost" }, {}), {}, false,
            X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY },
        { "the proxy's certificate names another host", authority.issue({ "localhost" }, {}),
            authority.issue({ "localhost" }, {}), true, X509_V_ERR_HOSTNAME_MISMATCH },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlsFront siteFront(c.siteIdentity, site.port());
        std::unique_ptr<TlsFront> proxyFront;
        QString proxyText;
        if (c.throughProxy) {
            proxyFront = std::make_unique<TlsFront>(c.proxyIdentity, proxy.port());
            proxyText = QStringLiteral("proxy.test:%1").arg(proxyFront->port());
        }
        EXPECT_EQ(send("https://localhost:" + std::to_string(siteFront.port()) + "/watch",
                      proxyText, {}, c.throughProxy),
            -1);
        const lookup::LCWinsock::ConnectError error = lookup::LCWinsock::lastConnectError();
        EXPECT_EQ(error.failure, lookup::LCWinsock::ConnectFailure::CertificateRefused);
        EXPECT_EQ(error.certificateCheck, c.check);
        TlsFront& refusing = proxyFront ? *proxyFront : siteFront;
        EXPECT_TRUE(refusing.waitForHandshakes(1, 5000));
        EXPECT_EQ(refusing.handshakes(), 0);
    }
    // Nothing was asked of either server.
    EXPECT_TRUE(site.requests().empty());
    EXPECT_TRUE(proxy.requests().empty());
    EXPECT_FALSE(lookup::LCWinsock::winsockStarted());
}

TEST_F(SecureFetch, AProxyThatRefusesTheTunnelNamesItsCode)
{
    for (const int status : { 403, 407, 502 }) {
        SCOPED_TRACE(status);
        HttpTestServer proxy(
            [&](const Request&) { return Reply::http(status, "", {}, "HTTP/1.0"); });
        EXPECT_EQ(send("https://localhost:9/watch", QString::fromStdString(proxy.hostPort())), -1);
        const lookup::LCWinsock::ConnectError error = lookup::LCWinsock::lastConnectError();
        EXPECT_EQ(error.failure, lookup::LCWinsock::ConnectFailure::ProxyRefused);
        EXPECT_EQ(error.status, status);
        ASSERT_EQ(proxy.requests().size(), 1u);
        EXPECT_EQ(proxy.requests()[0].method, "CONNECT");
    }
}

// A server that takes the connection but never answers the handshake holds the fetch no
// longer than the connect's bound, and the event loop runs all the while.
TEST_F(SecureFetch, AHandshakeWithoutAnswerEndsAtTheConnectBound)
{
    HttpTestServer silent([](const Request&) { return Reply::never(); });
    settings.timeoutMs = 400;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(send("https://localhost:" + std::to_string(silent.port()) + "/"), -1);
    EXPECT_EQ(
        lookup::LCWinsock::lastConnectError().failure, lookup::LCWinsock::ConnectFailure::TimedOut);
    EXPECT_GE(clock.elapsed(), 390);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(silent.waitForClientCloses(1, std::chrono::seconds(5)));
}

} // namespace
