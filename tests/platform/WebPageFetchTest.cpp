// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WebPageFetch.h"
#include "platform/InternetTransfer.h"

#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/Pattern.h"
#include "support/TestCertificates.h"
#include "support/TlsFront.h"
#include "support/UnansweredPort.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using platform::PageFetchLimits;
using platform::WebPageFetch;
using support::HttpTestServer;
using support::Reply;
using support::Request;

constexpr PageFetchLimits kLimits { 1000, 5000, 10000, 5 };

struct Outcome {
    bool arrived = false;
    QByteArray body;
};

// Starts a fetch and waits in the event loop, at most five seconds, for its report.
std::optional<Outcome> fetchPage(
    const std::string& address, const PageFetchLimits& limits = kLimits)
{
    QObject receiver;
    std::optional<Outcome> outcome;
    auto fetch = WebPageFetch::start(
        QString::fromStdString(address), limits, &receiver, [&](WebPageFetch& ended) {
            outcome = Outcome { ended.arrived(), ended.body() };
        });
    support::waitUntil([&] { return outcome.has_value(); });
    return outcome;
}

// "/hop/N" sends the client on to "/hop/N-1"; "/hop/0" is the page. "/elsewhere/S" sends it
// to another scheme S.
Reply hops(const Request& request)
{
    const std::string hop = "/hop/";
    if (request.target.rfind(hop, 0) == 0) {
        const int left = std::stoi(request.target.substr(hop.size()));
        if (left == 0)
            return Reply::http(200, "the page");
        return Reply::http(302, "", { { "Location", hop + std::to_string(left - 1) } });
    }
    if (request.target == "/elsewhere/file")
        return Reply::http(302, "", { { "Location", "file:///etc/hostname" } });
    if (request.target == "/elsewhere/ftp")
        return Reply::http(302, "", { { "Location", "ftp://127.0.0.1:1/x" } });
    if (request.target == "/large")
        return Reply::http(200, std::string(5000, 'x'));
    return Reply::http(404, "");
}

struct FetchCase {
    const char* name;
    const char* path;
    bool arrives;
    int bodyBytes;
};

class WebPageFetchCases : public ::testing::TestWithParam<FetchCase> { };

TEST_P(WebPageFetchCases, FollowsOnlyBoundedWebRedirectsAndCutsLargePages)
{
    const FetchCase& c = GetParam();
    HttpTestServer server(hops);
    const std::optional<Outcome> outcome = fetchPage(server.url(c.path));
    ASSERT_TRUE(outcome) << "the fetch never reported";
    EXPECT_EQ(outcome->arrived, c.arrives);
    if (c.arrives) {
        EXPECT_EQ(outcome->body.size(), c.bodyBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, WebPageFetchCases,
    ::testing::Values(FetchCase { "FiveRedirects", "/hop/5", true, 8 },
        FetchCase { "SixRedirects", "/hop/6", false, 0 },
        FetchCase { "RedirectToAFile", "/elsewhere/file", false, 0 },
        FetchCase { "RedirectToFtp", "/elsewhere/ftp", false, 0 },
        FetchCase { "PageOverTheLimitIsCut", "/large", true, 1000 }),
    [](const ::testing::TestParamInfo<FetchCase>& info) { return std::string(info.param.name); });

TEST(WebPageFetch, GoesThroughTheProxyOfTheEnvironment)
{
    HttpTestServer origin([](const Request&) { return Reply::http(200, "direct"); });
    HttpTestServer proxy([](const Request&) { return Reply::http(200, "via proxy"); });
    const QByteArray proxyAddress = "http://127.0.0.1:" + QByteArray::number(proxy.port());
    support::EnvironmentGuard environment;
    environment.set("http_proxy", proxyAddress);
    environment.set("no_proxy", "");
    environment.set("NO_PROXY", "");

    const std::optional<Outcome> outcome = fetchPage(origin.url("/ad.htm"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->body, QByteArray("via proxy"));
    EXPECT_TRUE(origin.requests().empty());
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests().front().target, origin.url("/ad.htm"));
}

// The pane's page goes to a proxy named https:// over TLS, with the login inside; it trusts
// the authorities of SSL_CERT_FILE, here the test's own.
TEST(WebPageFetch, AnHttpsProxyIsSpokenToOverTls)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const support::TestAuthority authority;
    const std::string authorityFile = folder.filePath("authority.pem").toStdString();
    ASSERT_TRUE(authority.writeCertificate(authorityFile));
    HttpTestServer origin([](const Request&) { return Reply::http(200, "direct"); });
    HttpTestServer proxy([](const Request&) { return Reply::http(200, "via proxy"); });
    const support::TlsFront relay(authority.issue({}, { "127.0.0.1" }), proxy.port());
    ASSERT_GT(relay.port(), 0);
    support::EnvironmentGuard environment;
    environment.set(
        "http_proxy", "https://user:secret@127.0.0.1:" + QByteArray::number(relay.port()));
    environment.set("no_proxy", "");
    environment.set("NO_PROXY", "");
    environment.set("SSL_CERT_FILE", authorityFile.c_str());

    const std::optional<Outcome> outcome = fetchPage(origin.url("/ad.htm"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->body, QByteArray("via proxy"));
    EXPECT_EQ(relay.handshakes(), 1);
    EXPECT_EQ(relay.failedHandshakes(), 0);
    EXPECT_TRUE(origin.requests().empty());
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests().front().target, origin.url("/ad.htm"));
    EXPECT_EQ(proxy.requests().front().header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

// The fetch moves on only in the event loop, and its bounds are counted there too: a server
// that stops answering ends it at the whole fetch's bound, a connect nobody answers at the
// connect bound, each long before the other bound or the test's wait.
TEST(WebPageFetch, AStalledServerEndsTheFetchAtItsBound)
{
    support::UnansweredPort unanswered;
    ASSERT_TRUE(unanswered.full());
    HttpTestServer server([](const Request& request) {
        if (request.target == "/part")
            return Reply::bytes("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nthe start")
                .endWith(Reply::Ending::HoldOpen);
        return Reply::never();
    });
    struct Case {
        const char* name;
        std::string address;
        PageFetchLimits limits;
    };
    const Case cases[] = {
        { "no answer after the connect", server.url("/"), { 1000, 20000, 300, 5 } },
        { "part of the page, then nothing", server.url("/part"), { 1000, 20000, 300, 5 } },
        { "a connect nobody answers", "http://127.0.0.1:" + std::to_string(unanswered.port()) + "/",
            { 1000, 300, 20000, 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const std::optional<Outcome> outcome = fetchPage(c.address, c.limits);
        ASSERT_TRUE(outcome) << "the fetch outlived its bound";
        EXPECT_FALSE(outcome->arrived);
        EXPECT_GE(clock.elapsed(), 250) << "it ended before the bound, not at it";
    }
}

TEST(WebPageFetch, CancelClosesTheConnectionAtOnceAndStillReports)
{
    HttpTestServer server([](const Request&) { return Reply::never(); });
    QObject receiver;
    std::optional<bool> reportedArrived;
    auto fetch = WebPageFetch::start(QString::fromStdString(server.url("/")), kLimits, &receiver,
        [&](WebPageFetch& ended) { reportedArrived = ended.arrived(); });
    ASSERT_TRUE(support::waitUntil([&] { return !server.requests().empty(); }));
    fetch->cancel();
    EXPECT_TRUE(fetch->ended());
    EXPECT_TRUE(fetch->cancelled());
    EXPECT_FALSE(fetch->arrived());
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(5)))
        << "the connection outlived the cancel";
    EXPECT_FALSE(reportedArrived) << "reported from inside cancel";
    ASSERT_TRUE(support::waitUntil([&] { return reportedArrived.has_value(); }));
    EXPECT_FALSE(*reportedArrived);
}

// The page fetch and the stream transfer share the window's event loop: the page comes in
// and is reported while the stream's reader waits for body bytes, and the stream reads
// whole. The stream's second half is sent only once the page has been reported.
TEST(WebPageFetch, RunsToItsEndWhileAStreamIsRead)
{
    constexpr std::uint64_t kStreamBytes = 3 * 1024 * 1024;
    auto pageReported = std::make_shared<support::Gate>();
    HttpTestServer stream([pageReported](const Request&) {
        const support::BodySource body = support::BodySource::pattern(kStreamBytes);
        return Reply::bytes(
            support::httpHead(200, { { "Content-Length", std::to_string(kStreamBytes) } }))
            .stream(body, 0, kStreamBytes / 2)
            .waitFor(pageReported)
            .stream(body, kStreamBytes / 2, kStreamBytes - kStreamBytes / 2);
    });
    HttpTestServer page([](const Request&) { return Reply::http(200, "the page"); });

    platform::InternetTransfer transfer;
    ASSERT_TRUE(transfer.Execute(QString::fromStdString(stream.url("/v.flv"))));
    ASSERT_TRUE(support::waitUntil([&] { return !transfer.StillExecuting(); }));
    ASSERT_EQ(transfer.ResponseCode(), 200);

    QObject receiver;
    std::optional<Outcome> outcome;
    auto fetch = WebPageFetch::start(
        QString::fromStdString(page.url("/ad.htm")), kLimits, &receiver, [&](WebPageFetch& ended) {
            outcome = Outcome { ended.arrived(), ended.body() };
            pageReported->open();
        });
    QByteArray body;
    QByteArray chunk;
    while (transfer.GetChunk(64 * 1024, chunk) && !chunk.isEmpty())
        body += chunk;

    ASSERT_TRUE(outcome) << "the page was not reported while the stream was read";
    EXPECT_TRUE(outcome->arrived);
    EXPECT_EQ(outcome->body, QByteArray("the page"));
    EXPECT_EQ(body.size(), qsizetype(kStreamBytes));
    EXPECT_TRUE(body == support::pattern(0, kStreamBytes)) << "the stream came in damaged";
    EXPECT_EQ(pageReported->expiredCount(), 0);
}

// Both are set up in one place and say the same about themselves; where they differ is the
// route of a redirect's hop. The stream follows its redirects itself and picks each hop's
// proxy by the hop's own scheme; the page lets libcurl follow, which keeps the first
// address's proxy. Here an http address is sent on to https: the stream asks the https
// proxy for its tunnel, the page asks the http proxy (each proxy refuses the tunnel, so
// nothing goes further).
TEST(OneLibcurlSetUp, TheStreamPicksEachHopsProxyWhereThePageKeepsTheFirst)
{
    HttpTestServer plainProxy([](const Request& request) {
        if (request.method == "CONNECT")
            return Reply::http(403, "", {}, "HTTP/1.0");
        return Reply::http(301, "", { { "Location", "https://video.test/x" } });
    });
    HttpTestServer secureProxy([](const Request&) { return Reply::http(403, "", {}, "HTTP/1.0"); });
    support::EnvironmentGuard environment { support::kProxyVariables };
    environment.set("http_proxy", QByteArray::fromStdString(plainProxy.hostPort()));
    environment.set("https_proxy", QByteArray::fromStdString(secureProxy.hostPort()));
    const QString start = QStringLiteral("http://video.test/x");

    struct Case {
        const char* name;
        std::function<void()> fetch;
        const char* secondHopTo; // "http proxy" or "https proxy"
    };
    const Case cases[] = {
        { "the stream",
            [&] {
                platform::InternetTransfer transfer;
                ASSERT_TRUE(transfer.Execute(start));
                ASSERT_TRUE(support::waitUntil([&] { return !transfer.StillExecuting(); }));
                EXPECT_EQ(transfer.tunnelRefusal(), 403);
            },
            "https proxy" },
        { "the page",
            [&] {
                const std::optional<Outcome> outcome = fetchPage(start.toStdString());
                ASSERT_TRUE(outcome);
                EXPECT_FALSE(outcome->arrived);
            },
            "http proxy" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t plainBefore = plainProxy.requests().size();
        const std::size_t secureBefore = secureProxy.requests().size();
        c.fetch();
        const std::vector<Request> plain = plainProxy.requests();
        const std::vector<Request> secure = secureProxy.requests();
        ASSERT_GT(plain.size(), plainBefore);
        const Request& first = plain.at(plainBefore);
        EXPECT_EQ(first.target, start.toStdString());
        EXPECT_EQ(first.header("User-Agent"), "Tarnic");
        const std::vector<Request>& second
            = std::string(c.secondHopTo) == "https proxy" ? secure : plain;
        const std::size_t before
            = std::string(c.secondHopTo) == "https proxy" ? secureBefore : plainBefore + 1;
        ASSERT_EQ(second.size(), before + 1) << "the second hop went elsewhere";
        EXPECT_EQ(second.back().method, "CONNECT");
        EXPECT_EQ(second.back().target, "video.test:443");
        EXPECT_EQ(plain.size() + secure.size(), plainBefore + secureBefore + 2);
    }
}

TEST(WebPageFetch, NeverReportsToAReceiverThatIsGone)
{
    auto gate = std::make_shared<support::Gate>();
    HttpTestServer server([gate](const Request&) {
        return Reply::bytes("HTTP/1.0 200 OK\r\n\r\n").waitFor(gate).send("late");
    });
    bool reported = false;
    std::shared_ptr<WebPageFetch> fetch;
    {
        QObject receiver;
        fetch = WebPageFetch::start(QString::fromStdString(server.url("/")), kLimits, &receiver,
            [&](WebPageFetch&) { reported = true; });
        ASSERT_TRUE(support::waitUntil([&] { return !server.requests().empty(); }));
    }
    gate->open();
    ASSERT_TRUE(support::waitUntil([&] { return fetch->ended(); }));
    support::handleEventsFor(50); // the queued report, had it been made, comes in here
    EXPECT_FALSE(reported);
}

TEST(WebPageFetch, AFetchDroppedBeforeItsReportNeverReports)
{
    HttpTestServer server([](const Request&) { return Reply::http(200, "the page"); });
    QObject receiver;
    bool reported = false;
    auto fetch = WebPageFetch::start(QString::fromStdString(server.url("/")), kLimits, &receiver,
        [&](WebPageFetch&) { reported = true; });
    fetch->cancel(); // ended, its report queued
    fetch.reset();
    support::handleEventsFor(50);
    EXPECT_FALSE(reported);
}

} // namespace
