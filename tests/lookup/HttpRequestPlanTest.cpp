// SPDX-License-Identifier: GPL-3.0-or-later
// How the page fetch splits an address into host, port and request target, with and
// without a proxy, and the request it sends.

#include "lookup/HttpRequestPlan.h"

#include <gtest/gtest.h>

using LCWinsock::planHttpRequest;

namespace {

QByteArray getRequest(const char* target, const char* host)
{
    return QByteArray("GET ") + target
        + " HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tarnic\r\nHost: " + host + "\r\n\r\n";
}

} // namespace

TEST(HttpRequestPlan, SplitsAddresses)
{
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
        { "https is fetched as plain HTTP on port 80", "https://H/x", "", "H", 80, "/x" },
        { "proxy gets the whole address with http:// in front", "H/x", "Q:3128", "Q", 3128,
            "http://H/x" },
        { "proxy: address with scheme kept", "http://H/x", "Q:3128", "Q", 3128, "http://H/x" },
        { "proxy: trailing / added after a bare host", "http://H", "Q:3128", "Q", 3128,
            "http://H/" },
        { "proxy: trailing / added to an address that had no scheme", "H", "Q:3128", "Q", 3128,
            "http://H/" },
        { "proxy: https address kept as it is, / added", "https://H", "Q:8080", "Q", 8080,
            "https://H/" },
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
        EXPECT_EQ(plan->request, getRequest(c.target, c.host));
    }
}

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
    for (const Case& c : cases)
        EXPECT_FALSE(planHttpRequest(QString::fromUtf8(c.address), QStringLiteral("GET"),
            QString::fromUtf8(c.proxy), QString())
                         .has_value())
            << c.address << " proxy " << c.proxy;
}

TEST(HttpRequestPlan, PostCarriesItsBodyWithTheByteCount)
{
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
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->request,
        QByteArray("post /form HTTP/1.0\r\nAccept: */*\r\nUser-Agent: "
                   "Tarnic\r\nHost: H\r\n\r\n"));
}

TEST(HttpRequestPlan, ProxyLoginGoesToTheProxyOnly)
{
    struct Case {
        const char* name;
        const char* proxy;
        LCWinsock::ProxyLogin login;
        QByteArray expected;
    };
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
        const auto plan = planHttpRequest(QStringLiteral("H/x"), QStringLiteral("GET"),
            QString::fromUtf8(c.proxy), QString(), c.login);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->request, c.expected);
    }
}
