// SPDX-License-Identifier: GPL-3.0-or-later
// Where the search's page fetch goes: the page's host as the exception list sees it, the
// exceptions of no_proxy, and the proxy's login, which goes only to the proxy it came with.

#include "lookup/PageFetchRoute.h"

#include "FakeRegistry.h"
#include "support/EnvironmentGuard.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

using lookup::pageFetchRoute;
using lookup::pageHost;
using lookup::proxyLoginFor;

namespace {

TEST(PageFetchRoute, HostOfAPageAddress)
{
    struct Case {
        const char* address;
        const char* host;
    } const cases[] = {
        { "www.youtube.com/watch?v=1", "www.youtube.com" },
        { "http://www.youtube.com:8080/watch", "www.youtube.com" },
        { "HTTP://Www.YouTube.com", "Www.YouTube.com" },
        { "www.youtube.com?v=1:2", "www.youtube.com" },
        { "www.youtube.com#top", "www.youtube.com" },
        { " http://user:pw@host.test/x ", "host.test" },
        { "http://[::1]:8080/x", "::1" },
        { "[2001:db8::1]/x", "2001:db8::1" },
        { "127.1:80/x", "127.0.0.1" },
        { "http://2130706433/", "127.0.0.1" },
        { "", "" },
        { "http://:80/", "" },
        { "http://[::1/", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageHost(QString::fromLatin1(c.address)), QString::fromLatin1(c.host))
            << c.address;
}

TEST(PageFetchRoute, HostsOfTheExceptionListGoDirect)
{
    struct Case {
        const char* what;
        const char* noProxy;
        const char* upperNoProxy;
        const char* address;
        bool direct;
    } const cases[] = {
        { "no exceptions", nullptr, nullptr, "www.youtube.com/watch?v=1", false },
        { "the site's domain", "youtube.com", nullptr, "www.youtube.com/watch?v=1", true },
        { "a domain with its dot, in NO_PROXY", nullptr, ".YouTube.com", "http://www.youtube.com/",
            true },
        { "an empty no_proxy gives way to NO_PROXY", "", "youtube.com", "www.youtube.com/", true },
        { "another site", "izlesene.com", nullptr, "www.youtube.com/watch?v=1", false },
        { "a name that only ends alike", "tube.com", nullptr, "www.youtube.com/watch?v=1", false },
        { "every host", "*", nullptr, "www.youtube.com/watch?v=1", true },
        { "an address in its short form", "127.0.0.1", nullptr, "http://127.1:8080/x", true },
        { "a network", "10.0.0.0/8", nullptr, "10.1.2.3/watch", true },
        { "an entry with a port matches nothing", "www.youtube.com:80", nullptr,
            "www.youtube.com:80/watch", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        support::EnvironmentGuard environment { support::kProxyVariables };
        environment.set("http_proxy", "http://user:pw@proxy.test:3128");
        environment.setOrUnset("no_proxy", c.noProxy);
        environment.setOrUnset("NO_PROXY", c.upperNoProxy);
        const lookup::PageFetchRoute route = pageFetchRoute(QString::fromLatin1(c.address),
            platform::EnvironmentRegistry(), support::RecordingMessageBoxes::current());
        if (c.direct) {
            EXPECT_TRUE(route.proxy.isEmpty());
            EXPECT_TRUE(route.login.isEmpty());
        } else {
            EXPECT_EQ(route.proxy, QStringLiteral("proxy.test:3128"));
            EXPECT_EQ(route.login.user, QStringLiteral("user"));
            EXPECT_EQ(route.login.password, QStringLiteral("pw"));
        }
    }
}

TEST(PageFetchRoute, LoginGoesOnlyToTheProxyItCameWith)
{
    support::EnvironmentGuard environment { support::kProxyVariables };
    environment.unset("no_proxy");
    environment.unset("NO_PROXY");
    environment.set("http_proxy", "http://us%40r:p%3Ass@proxy.test:3128/");
    const lookup::LCWinsock::ProxyLogin login = proxyLoginFor(QStringLiteral("proxy.test:3128"));
    EXPECT_EQ(login.user, QStringLiteral("us@r"));
    EXPECT_EQ(login.password, QStringLiteral("p:ss"));
    EXPECT_TRUE(proxyLoginFor(QStringLiteral("other.test:3128")).isEmpty());
    EXPECT_TRUE(proxyLoginFor(QStringLiteral("proxy.test:8080")).isEmpty());
    EXPECT_TRUE(proxyLoginFor(QString()).isEmpty());

    // A proxy named elsewhere than in the variable gets no login from it.
    {
        support::FakeRegistry registry;
        registry.setDword(QStringLiteral("ProxyEnable"), 1);
        registry.setString(QStringLiteral("ProxyServer"), QByteArray("http=other.test:3128", 21));
        const lookup::PageFetchRoute route = pageFetchRoute(QStringLiteral("www.youtube.com/"),
            registry, support::RecordingMessageBoxes::current());
        EXPECT_EQ(route.proxy, QStringLiteral("other.test:3128"));
        EXPECT_TRUE(route.login.isEmpty());
    }

    environment.set("http_proxy", "http://proxy.test:3128");
    EXPECT_TRUE(proxyLoginFor(QStringLiteral("proxy.test:3128")).isEmpty());
}

// An https page goes through the proxy of https_proxy (HTTPS_PROXY when that is unset or
// empty), as curl chooses it, never through the http proxy; a proxy written "https://" is
// spoken to over TLS, for http pages too.
TEST(PageFetchRoute, HttpsPagesTakeTheProxyOfHttpsProxy)
{
    struct Case {
        const char* what;
        const char* httpProxy;
        const char* httpsProxy;
        const char* upperHttpsProxy;
        const char* address;
        const char* proxy; // "" for direct
        bool secureProxy;
        const char* user;
    } const cases[] = {
        { "https_proxy for an https page", "http://plain.test:3128", "http://tls.test:8080",
            nullptr, "https://www.youtube.com/watch?v=1", "tls.test:8080", false, "" },
        { "HTTPS_PROXY when https_proxy is empty", nullptr, "", "http://u:p@upper.test:81",
            "HTTPS://www.youtube.com/", "upper.test:81", false, "u" },
        { "no https proxy: direct, whatever http_proxy says", "http://plain.test:3128", nullptr,
            nullptr, "https://www.youtube.com/", "", false, "" },
        { "a proxy written https:// is spoken to over TLS, port 443 by default", nullptr,
            "https://user:pw@tls.test", nullptr, "https://www.youtube.com/", "tls.test:443", true,
            "user" },
        { "an http page through an https:// http proxy", "https://tls.test:8443", nullptr, nullptr,
            "www.youtube.com/watch", "tls.test:8443", true, "" },
        { "an http page takes the http proxy", "http://plain.test:3128", "https://tls.test:8443",
            nullptr, "http://www.youtube.com/watch", "plain.test:3128", false, "" },
        { "an https page of the exception list goes direct", nullptr, "http://tls.test:8080",
            nullptr, "https://www.izlesene.com/", "", false, "" },
        { "a value that cannot be read is used as it is, and fails", nullptr,
            "http://tls.test:99999", nullptr, "https://www.youtube.com/", "tls.test:99999", false,
            "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        support::EnvironmentGuard environment { support::kProxyVariables };
        environment.setOrUnset("http_proxy", c.httpProxy);
        environment.setOrUnset("https_proxy", c.httpsProxy);
        environment.setOrUnset("HTTPS_PROXY", c.upperHttpsProxy);
        environment.set("no_proxy", "izlesene.com");
        const lookup::PageFetchRoute route = pageFetchRoute(QString::fromLatin1(c.address),
            platform::EnvironmentRegistry(), support::RecordingMessageBoxes::current());
        EXPECT_EQ(route.proxy, QString::fromLatin1(c.proxy));
        EXPECT_EQ(route.secureProxy, c.secureProxy);
        EXPECT_EQ(route.login.user, QString::fromLatin1(c.user));
    }
}

} // namespace
