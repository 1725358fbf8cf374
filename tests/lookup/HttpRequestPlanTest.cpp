// SPDX-License-Identifier: GPL-3.0-or-later
// How the page fetch splits an address into host, port and request target, with and
// without a proxy, and the request it sends.

#include "lookup/HttpRequestPlan.h"

#include <gtest/gtest.h>

#include <string>

using lookup::LCWinsock::planHttpRequest;

namespace {

// Checks the plan made for a page fetch: where to connect, whether TLS is used, and the exact
// bytes to send. An address and an optional proxy go in; out comes a plan, or nothing when a port
// is unusable. The expected requests are compared byte for byte, so header order and line ends
// count as well. This helper builds the GET that most tests expect, with the target and Host line
// of the row. Its Host line carries no port, even when the address has one.
QByteArray getRequest(const char* target, const char* host)
{
    return QByteArray("GET ") + target
        + " HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tarnic\r\nHost: " + host + "\r\n\r\n";
}

} // namespace

TEST(HttpRequestPlan, SplitsAddresses)
{
    // host and port are where the connection goes, so with a proxy they are the proxy's. target is
    // what stands after the method in the request line.
    struct Case {
        const char* name;
        const char* address;
        const char* proxy;
        const char* host;
        int port;
        const char* target;
    };
    const Case cases[] = {
        { "bare host goes to port 80 with target /", "H", "", "H", 80, "/" },
        { "host and path", "H/x/y.htm?a=1", "", "H", 80, "/x/y.htm?a=1" },
        { "host:port/path", "H:8080/x", "", "H", 8080, "/x" },
        { "host:port without path", "H:8080", "", "H", 8080, "/" },
        { "scheme removed, port kept", "http://H:81/x", "", "H", 81, "/x" },
        { "scheme in capitals removed", "HTTP://H/x", "", "H", 80, "/x" },
        { "https goes to port 443", "https://H/x", "", "H", 443, "/x" },
        { "https in capitals with its own port", "HTTPS://H:8443", "", "H", 8443, "/" },
        { "an IPv6 host in brackets", "http://[::1]:8080/x", "", "::1", 8080, "/x" },
        { "an IPv6 host without a port", "https://[2001:db8::1]/x", "", "2001:db8::1", 443, "/x" },
        { "proxy gets the whole address with http:// in front", "H/x", "Q:3128", "Q", 3128,
            "http://H/x" },
        { "proxy: address with scheme kept", "http://H/x", "Q:3128", "Q", 3128, "http://H/x" },
        { "proxy: trailing / added after a bare host", "http://H", "Q:3128", "Q", 3128,
            "http://H/" },
        { "proxy: trailing / added to an address that had no scheme", "H", "Q:3128", "Q", 3128,
            "http://H/" },
        { "proxy: blanks around the port allowed", "H/x", "Q: 3128 ", "Q", 3128, "http://H/x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = planHttpRequest(QString::fromUtf8(c.address), QStringLiteral("GET"),
            QString::fromUtf8(c.proxy), QString());
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->host, QString::fromUtf8(c.host));
        EXPECT_EQ(plan->port, c.port);
        EXPECT_EQ(plan->target, QString::fromUtf8(c.target));
        // By now the port has been split off, so a colon left in the host means an IPv6 address.
        // The plan holds it bare, "::1", for connecting, but the Host line needs "[::1]".
        const bool hostInBrackets = QString::fromUtf8(c.host).contains(QLatin1Char(':'));
        // The bracketed text is a temporary that lives until the end of this statement. Its
        // c_str() must not be kept in a variable for later use.
        EXPECT_EQ(plan->request,
            getRequest(
                c.target, hostInBrackets ? ("[" + std::string(c.host) + "]").c_str() : c.host));
        // The scheme alone decides this, in either case of letters; the port has no say.
        EXPECT_EQ(plan->secure, QByteArray(c.address).toLower().startsWith("https://"));
        // No row here joins https with a proxy, the one combination that needs a tunnel.
        EXPECT_TRUE(plan->tunnelRequest.isEmpty());
    }
}

// Through a proxy an https site is reached through a CONNECT tunnel: the proxy reads only
// the CONNECT (with the login), the site gets the request it would get directly.
TEST(HttpRequestPlan, HttpsThroughAProxyGoesThroughATunnel)
{
    // tunnel is what the proxy is sent first, request what then goes to the site through it.
    // secureProxy is about the connection to the proxy and does not depend on the site's scheme.
    struct Case {
        const char* name;
        const char* address;
        const char* proxy;
        lookup::LCWinsock::ProxyLogin login;
        bool secureProxy;
        const char* proxyHost;
        int proxyPort;
        QByteArray tunnel;
        QByteArray request;
    };
    // Ends without the blank line that closes the headers, so a row can add either that line or
    // the login header before it.
    const QByteArray connect = "CONNECT H:443 HTTP/1.0\r\nHost: H:443\r\nUser-Agent: Tarnic\r\n";
    // The CONNECT names the port even when it is the default 443, while the inner request keeps
    // the plain path as target and a Host line without a port. For an IPv6 site both carry the
    // brackets.
    const Case cases[] = {
        { "the site's port 443 by default", "https://H/x?a=1", "Q:3128", {}, false, "Q", 3128,
            connect + "\r\n", getRequest("/x?a=1", "H") },
        { "the site's own port, a bare host", "https://H:8443", "Q:3128", {}, false, "Q", 3128,
            "CONNECT H:8443 HTTP/1.0\r\nHost: H:8443\r\nUser-Agent: Tarnic\r\n\r\n",
            getRequest("/", "H") },
        { "the login goes into the CONNECT only", "https://H/x", "Q:3128", { "user", "p@ss" },
            false, "Q", 3128, connect + "Proxy-Authorization: Basic dXNlcjpwQHNz\r\n\r\n",
            getRequest("/x", "H") },
        { "a proxy spoken to over TLS", "https://H/x", "[::1]:8443", {}, true, "::1", 8443,
            connect + "\r\n", getRequest("/x", "H") },
        { "an IPv6 site", "https://[::1]:9443/x", "Q:3128", {}, false, "Q", 3128,
            "CONNECT [::1]:9443 HTTP/1.0\r\nHost: [::1]:9443\r\nUser-Agent: Tarnic\r\n\r\n",
            getRequest("/x", "[::1]") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = planHttpRequest(QString::fromUtf8(c.address), QStringLiteral("GET"),
            QString::fromUtf8(c.proxy), QString(), c.login, c.secureProxy);
        ASSERT_TRUE(plan.has_value());
        // True for the site's https even where the proxy itself is spoken to in plain text.
        EXPECT_TRUE(plan->secure);
        EXPECT_EQ(plan->secureProxy, c.secureProxy);
        EXPECT_EQ(plan->host, QString::fromUtf8(c.proxyHost));
        EXPECT_EQ(plan->port, c.proxyPort);
        EXPECT_EQ(plan->tunnelRequest, c.tunnel);
        EXPECT_EQ(plan->request, c.request);
    }
    // A tunnel needs a proxy whose port is a number, and a site whose port is one.
    EXPECT_FALSE(planHttpRequest(
        QStringLiteral("https://H/x"), QStringLiteral("GET"), QStringLiteral("Q"), QString())
                     .has_value());
    // The proxy is fine here; the site's port "x" alone makes the plan fail, as no CONNECT line
    // could be written from it.
    EXPECT_FALSE(planHttpRequest(
        QStringLiteral("https://H:x/"), QStringLiteral("GET"), QStringLiteral("Q:3128"), QString())
                     .has_value());
}

// A plain http request through a proxy spoken to over TLS is the proxy request it always is.
TEST(HttpRequestPlan, HttpThroughAProxyOverTlsIsAPlainProxyRequest)
{
    const auto plan = planHttpRequest(
        QStringLiteral("H/x"), QStringLiteral("GET"), QStringLiteral("Q:443"), QString(), {}, true);
    ASSERT_TRUE(plan.has_value());
    // secure follows the site's address, which is plain http, though the proxy is reached over TLS
    // on port 443. No tunnel is planned, so the proxy reads the whole request.
    EXPECT_FALSE(plan->secure);
    EXPECT_TRUE(plan->secureProxy);
    EXPECT_TRUE(plan->tunnelRequest.isEmpty());
    EXPECT_EQ(plan->request, getRequest("http://H/x", "Q"));
}

// A bad port gives no plan at all, not a fallback to 80. That holds for an empty one, as in
// "H:/x", and for 65536, one above the largest port.
TEST(HttpRequestPlan, PortThatIsNotANumberFails)
{
    struct Case {
        const char* address;
        const char* proxy;
    };
    const Case cases[] = {
        { "H/x", "Q" }, // proxy without a port
        { "H/x", "Q:" }, // empty port
        { "H/x", "Q:abc" }, // letters after ":"
        { "H/x", "Q:3128abc" }, // digits then letters: not a number
        { "H/x", "Q:65536" }, // not a port
        { "H/x", "Q:0" },
        { "H:abc/x", "" },
        { "H:/x", "" },
        { "H:-80/x", "" },
        { "http://H:x", "" },
    };
    // Address and proxy are printed together, since either may hold the bad port.
    for (const Case& c : cases)
        EXPECT_FALSE(planHttpRequest(QString::fromUtf8(c.address), QStringLiteral("GET"),
            QString::fromUtf8(c.proxy), QString())
                         .has_value())
            << c.address << " proxy " << c.proxy;
}

TEST(HttpRequestPlan, PostCarriesItsBodyWithTheByteCount)
{
    // The text has 11 characters, but ş takes two bytes in UTF-8, so Content-Length must be 12.
    // Counting characters would make the server drop the last byte.
    const auto plan = planHttpRequest(
        QStringLiteral("H/form"), QStringLiteral("POST"), QString(), QStringLiteral("ad=şule&x=1"));
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->request,
        QByteArray("POST /form HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tarnic\r\nHost: H\r\n"
                   "Content-Type: application/x-www-form-urlencoded\r\n"
                   "Content-Length: 12\r\n\r\nad=\xC5\x9Fule&x=1"));
    // Only exactly "POST" carries a body.
    const auto lower = planHttpRequest(
        QStringLiteral("H/form"), QStringLiteral("post"), QString(), QStringLiteral("ignored"));
    // The method is sent as written. In lower case it brings neither the body nor the two Content
    // headers, and the text passed in is ignored.
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->request,
        QByteArray("post /form HTTP/1.0\r\nAccept: */*\r\nUser-Agent: "
                   "Tarnic\r\nHost: H\r\n\r\n"));
}

// One filled field is enough for a login: a user without a password is sent as "user:", a password
// without a user as ":pw". Only when both are empty is the header left out. Without a proxy the
// request equals one made with no login.
TEST(HttpRequestPlan, ProxyLoginGoesToTheProxyOnly)
{
    struct Case {
        const char* name;
        const char* proxy;
        lookup::LCWinsock::ProxyLogin login;
        QByteArray expected;
    };
    // The part common to the proxy rows, left open before the closing blank line so that the login
    // header can follow. Host names the proxy, Q, while the site stands in the target.
    const QByteArray head
        = "GET http://H/x HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tarnic\r\nHost: Q\r\n";
    const Case cases[] = {
        // "user:p@ss", "user:", ":pw" and "şule:gizli" (UTF-8) in Base64, as curl sends them.
        { "user and password", "Q:3128", { "user", "p@ss" },
            head + "Proxy-Authorization: Basic dXNlcjpwQHNz\r\n\r\n" },
        { "user without a password", "Q:3128", { "user", "" },
            head + "Proxy-Authorization: Basic dXNlcjo=\r\n\r\n" },
        { "password without a user", "Q:3128", { "", "pw" },
            head + "Proxy-Authorization: Basic OnB3\r\n\r\n" },
        { "letters beyond ASCII", "Q:3128", { QStringLiteral("şule"), "gizli" },
            head + "Proxy-Authorization: Basic xZ91bGU6Z2l6bGk=\r\n\r\n" },
        { "no login, no header", "Q:3128", {}, head + "\r\n" },
        { "direct: the origin never gets the login", "", { "user", "p@ss" },
            getRequest("/x", "H") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Address and method stay the same for all rows, so a difference in the request can come
        // only from the proxy or the login.
        const auto plan = planHttpRequest(QStringLiteral("H/x"), QStringLiteral("GET"),
            QString::fromUtf8(c.proxy), QString(), c.login);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->request, c.expected);
    }
}
