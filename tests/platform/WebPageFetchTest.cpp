#include "platform/WebPageFetch.h"

#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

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
        ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(5)));
    }
    gate->open();
    ASSERT_TRUE(support::waitUntil([&] { return fetch->ended(); }));
    support::handleEventsFor(50); // the queued report, had it been made, comes in here
    EXPECT_FALSE(reported);
}

} // namespace
