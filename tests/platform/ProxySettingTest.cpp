// SPDX-License-Identifier: GPL-3.0-or-later
// The one reading of a proxy variable's value: which forms give which host and port, where
// the user name and password go, and which values are refused; and the hosts the exception
// list (no_proxy) names.

#include "platform/ProxySetting.h"

#include "platform/CurlSetup.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <string>

using platform::parseProxyAddress;

namespace {

// The host part of an address, as the proxy variable, the registry view's fallback and the
// search's page address all take it.
TEST(ProxySetting, HostPartOfAnAddress)
{
    struct Case {
        const char* address;
        const char* userInfo;
        const char* hostPort;
    };
    const Case cases[] = {
        { "proxy.test:3128", "", "proxy.test:3128" },
        { "http://proxy.test:3128/", "", "proxy.test:3128" },
        { "HTTP://proxy.test:3128/pac?x=1", "", "proxy.test:3128" },
        { "proxy.test:3128?x=1:2", "", "proxy.test:3128" },
        { "proxy.test#top", "", "proxy.test" },
        { " \thttp://user:pass@proxy.test:3128\n", "user:pass", "proxy.test:3128" },
        // The last "@" ends the user part; one after the host part belongs to the path.
        { "http://us@r:p@ss@proxy.test", "us@r:p@ss", "proxy.test" },
        { "http://proxy.test/x@y", "", "proxy.test" },
        { "http://user:p/w@proxy.test:3128", "", "user:p" },
        { "http://[::1]:3128/", "", "[::1]:3128" },
        { "http://user@[::1]", "user", "[::1]" },
        { "@proxy.test", "", "proxy.test" },
        { "http://", "", "" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        const platform::HostPart part = platform::hostPartOf(c.address);
        EXPECT_EQ(part.userInfo, QByteArray(c.userInfo)) << '"' << c.address << '"';
        EXPECT_EQ(part.hostPort, QByteArray(c.hostPort)) << '"' << c.address << '"';
    }
}

TEST(ProxySetting, ReadsEveryFormOfTheVariable)
{
    struct Case {
        const char* value;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* hostPort;
    };
    const Case cases[] = {
        { "proxy.test:3128", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "http://proxy.test:3128", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "http://proxy.test:3128/", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "HTTP://proxy.test:3128/pac?x=1", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "http://proxy.test:3128?x=1", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "  http://proxy.test:3128\n", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "http://proxy.test", "proxy.test", 1080, "", "", "proxy.test:1080" },
        { "http://proxy.test/", "proxy.test", 1080, "", "", "proxy.test:1080" },
        { "proxy.test", "proxy.test", 1080, "", "", "proxy.test:1080" },
        { "http://10.0.0.1:65535", "10.0.0.1", 65535, "", "", "10.0.0.1:65535" },
        { "http://user:pass@proxy.test:3128", "proxy.test", 3128, "user", "pass",
            "proxy.test:3128" },
        { "http://user@proxy.test:3128", "proxy.test", 3128, "user", "", "proxy.test:3128" },
        { "http://us%40r:p%3A%2Fss@proxy.test:3128/", "proxy.test", 3128, "us@r", "p:/ss",
            "proxy.test:3128" },
        { "http://us@r:p@ss@proxy.test", "proxy.test", 1080, "us@r", "p@ss", "proxy.test:1080" },
        { "http://[::1]:3128", "::1", 3128, "", "", "[::1]:3128" },
        { "http://[::1]", "::1", 1080, "", "", "[::1]:1080" },
        { "[fe80::1]:8080/", "fe80::1", 8080, "", "", "[fe80::1]:8080" },
        { "http://user:pass@[::1]:3128", "::1", 3128, "user", "pass", "[::1]:3128" },
        // Spoken to over TLS; port 443 when none is given.
        { "https://proxy.test:8443", "proxy.test", 8443, "", "", "proxy.test:8443" },
        { " HTTPS://u:p@proxy.test/", "proxy.test", 443, "u", "p", "proxy.test:443" },
        { "https://[::1]", "::1", 443, "", "", "[::1]:443" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto proxy = parseProxyAddress(c.value);
        ASSERT_TRUE(proxy.has_value());
        EXPECT_EQ(proxy->secure, QByteArray(c.value).trimmed().toLower().startsWith("https://"));
        EXPECT_EQ(proxy->host, QString::fromUtf8(c.host));
        EXPECT_EQ(proxy->port, c.port);
        EXPECT_EQ(proxy->user, QString::fromUtf8(c.user));
        EXPECT_EQ(proxy->password, QString::fromUtf8(c.password));
        EXPECT_EQ(proxy->hostPort(), QString::fromUtf8(c.hostPort));
    }
}

// The scheme of a proxy named https:// stays with it, and so its default port is TLS's; the
// route libcurl gets keeps it, so the login goes inside TLS.
TEST(ProxySetting, AnHttpsProxyKeepsItsScheme)
{
    struct Case {
        const char* value;
        bool secure;
        const char* hostPort;
        const char* route; // what libcurl is handed
    };
    const Case cases[] = {
        { "https://proxy.test:3128", true, "proxy.test:3128", "https://proxy.test:3128" },
        { " HTTPS://proxy.test/", true, "proxy.test:443", "https://proxy.test:443" },
        { "https://user:secret@[::1]", true, "[::1]:443", "https://[::1]:443" },
        { "http://proxy.test", false, "proxy.test:1080", "http://proxy.test:1080" },
        { "proxy.test:3128", false, "proxy.test:3128", "http://proxy.test:3128" },
        { "httpsx://proxy.test:3128", false, "proxy.test:3128", "http://proxy.test:3128" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto proxy = parseProxyAddress(c.value);
        ASSERT_TRUE(proxy.has_value());
        EXPECT_EQ(proxy->secure, c.secure);
        EXPECT_EQ(proxy->hostPort(), QString::fromUtf8(c.hostPort));
        support::EnvironmentGuard environment;
        environment.set("http_proxy", c.value);
        environment.set("no_proxy", "");
        environment.set("NO_PROXY", "");
        EXPECT_EQ(platform::routeFor(QStringLiteral("http://www.youtube.com/")).proxy, c.route);
    }
}

TEST(ProxySetting, RefusesValuesWithoutAUsableHostAndPort)
{
    const char* const values[] = {
        "",
        "   ",
        "http://",
        "http:///",
        "http://user:pass@",
        "http://user:pass@:3128",
        "http://proxy.test:",
        "http://proxy.test:abc",
        "http://proxy.test:3128abc",
        "http://proxy.test:0",
        "http://proxy.test:65536",
        "http://proxy.test:-1",
        "http://[::1",
        "http://[::1]3128",
        "http://[]:3128",
        // A bracket inside the brackets: written back as "[:1080", neither the transfer nor
        // the page fetch could read it.
        "[[]",
        "http://[[::1]:3128",
    };
    for (const char* value : values)
        EXPECT_FALSE(parseProxyAddress(value).has_value()) << '"' << value << '"';
}

TEST(ProxySetting, LowerCaseVariableFirstThenUpperCase)
{
    struct Case {
        const char* what;
        const char* lower;
        const char* upper;
        const char* expected; // hostPort, or nullptr for no proxy
    };
    const Case cases[] = {
        { "neither", nullptr, nullptr, nullptr },
        { "lower only", "http://a.test:1", nullptr, "a.test:1" },
        { "upper only", nullptr, "http://b.test:2", "b.test:2" },
        { "both: lower wins", "http://a.test:1", "http://b.test:2", "a.test:1" },
        { "empty lower: upper", "", "http://b.test:2", "b.test:2" },
    };
    for (const bool secure : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (secure ? ", https" : ", http"));
            support::EnvironmentGuard environment { support::kProxyVariables };
            environment.setOrUnset(secure ? "https_proxy" : "http_proxy", c.lower);
            environment.setOrUnset(secure ? "HTTPS_PROXY" : "HTTP_PROXY", c.upper);
            // The other scheme's variable is not read.
            environment.setOrUnset(secure ? "http_proxy" : "https_proxy", "other.test:9");
            const auto proxy = platform::proxyFromEnvironment(secure);
            if (!c.expected) {
                EXPECT_FALSE(proxy.has_value());
                continue;
            }
            ASSERT_TRUE(proxy.has_value());
            EXPECT_EQ(proxy->hostPort(), QString::fromLatin1(c.expected));
        }
    }
}

struct NoProxyCase {
    const char* host;
    const char* list;
    bool bypass;
};

// What libcurl's own matching gives for these (checked against the transfer below).
const NoProxyCase kNameAndIPv4Cases[] = {
    { "www.example.com", "example.com", true },
    { "www.example.com", ".example.com", true },
    { "example.com", ".example.com", true },
    { "www.example.com", "EXAMPLE.COM", true },
    { "www.example.com", "example.com.", true },
    { "www.example.com.", "example.com", true },
    { "notexample.com", "example.com", false },
    { "www.example.com", "ample.com", false },
    { "www.example.com", "*.example.com", false },
    { "www.example.com", "www.example.com/", false },
    { "www.example.com", "example.com:8080", false },
    { "www.example.com", "foo, example.com", true },
    { "www.example.com", "foo example.com", true },
    { "www.example.com", "foo\texample.com", true },
    { "www.example.com", "foo,,example.com", true },
    { "www.example.com", "foo;example.com", false },
    { "www.example.com", "*", true },
    { "www.example.com", " *", false },
    { "www.example.com", "foo,*", false },
    { "www.example.com", "", false },
    { "127.0.0.1", "127.0.0.1", true },
    { "127.0.0.1", "127.0.0.0/8", true },
    { "127.0.0.1", "127.0.0.0/24", true },
    { "127.0.0.1", "127.0.1.0/24", false },
    { "127.0.0.1", "127.0.0.2", false },
    { "127.0.0.1", "127.0.0.1:80", false },
    { "127.0.0.1", "127.0.0.1/33", false },
    { "127.0.0.1", ".0.0.1", false },
    { "127.0.0.1", "localhost", false },
    { "localhost", "127.0.0.1", false },
    { "10.1.2.3", "10.1.2.3/0", true },
    { "10.1.2.3", "10.0.0.0/9", true },
    { "10.200.2.3", "10.0.0.0/9", false },
};

// IPv6 addresses are compared as addresses, as libcurl documents it; libcurl 7.88 compares
// them as text, so these are not checked against the transfer.
const NoProxyCase kIPv6Cases[] = {
    { "::1", "::1", true },
    { "[::1]", "::1", true },
    { "::1", "0:0::1", true },
    { "::1", "[::1]", false },
    { "::1", "::2", false },
    { "2001:db8::5", "2001:db8::/32", true },
    { "2001:db8::5", "2001:db8::/130", false },
    { "2001:db9::5", "2001:db8::/32", false },
    { "2001:db8::5", "2001:db8::/33", true },
    { "2001:db8:8000::5", "2001:db8::/33", false },
    { "::1", "127.0.0.1", false },
};

TEST(ProxySetting, NoProxyNamesHostsAsLibcurlDocumentsIt)
{
    for (const NoProxyCase& c : kNameAndIPv4Cases)
        EXPECT_EQ(platform::bypassesProxy(QString::fromLatin1(c.host), c.list), c.bypass)
            << c.host << " in \"" << c.list << '"';
    for (const NoProxyCase& c : kIPv6Cases)
        EXPECT_EQ(platform::bypassesProxy(QString::fromLatin1(c.host), c.list), c.bypass)
            << c.host << " in \"" << c.list << '"';
}

// The transfer's own libcurl set-up, asked for each host: the proxy is a closed loopback
// port, and every host is led to the local server when the request goes direct, so nothing
// leaves the machine and a direct request is the one that gets an answer.
TEST(ProxySetting, NoProxyAgreesWithTheTransfer)
{
    support::HttpTestServer server;
    support::EnvironmentGuard environment { support::kProxyVariables };
    environment.set("http_proxy", "http://127.0.0.1:1");
    environment.unset("NO_PROXY");
    for (const NoProxyCase& c : kNameAndIPv4Cases) {
        SCOPED_TRACE(std::string(c.host) + " in \"" + c.list + '"');
        environment.set("no_proxy", c.list);
        const std::string hostPort = std::string(c.host) + ':' + std::to_string(server.port());
        const QString address = QString::fromStdString("http://" + hostPort + "/");
        platform::EasyHandleSetup setup;
        setup.address = address.toStdString();
        setup.route = platform::routeFor(address);
        setup.connectTimeoutMs = 2000;
        setup.onBody = [](char*, size_t size, size_t count, void*) { return size * count; };
        CURL* easy = platform::makeEasyHandle(setup);
        ASSERT_NE(easy, nullptr);
        const std::string toServer = hostPort + ":127.0.0.1:" + std::to_string(server.port());
        curl_slist* connectTo = curl_slist_append(nullptr, toServer.c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        const bool direct = curl_easy_perform(easy) == CURLE_OK;
        curl_easy_cleanup(easy);
        curl_slist_free_all(connectTo);
        EXPECT_EQ(direct, c.bypass) << "libcurl";
        EXPECT_EQ(platform::bypassesProxy(QString::fromLatin1(c.host), c.list), direct);
    }
}

} // namespace
