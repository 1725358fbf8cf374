// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/HttpRequestPlan.h"

namespace lookup {

namespace LCWinsock {

namespace {

// Works out where to connect and which bytes to send for one request, without touching the
// network. planHttpRequest takes one of three routes: straight to the site, through a CONNECT
// tunnel for https behind a proxy, or to the proxy with the whole address as target. siteOf and
// proxyEndpoint split the addresses and leave the port to parsePort; buildRequest and
// connectRequest write the bytes. An address that cannot be split gives no plan, except for the
// site behind a plain proxy, where only siteHost and sitePort stay unset.
const QString kApplicationTitle = QStringLiteral("Tarnic");

// True for "https" as well, so TLS is decided by beginsWithHttps alone.
bool beginsWithHttp(const QString& address)
{
    return address.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

bool beginsWithHttps(const QString& address)
{
    return address.left(8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0;
}

std::optional<int> parsePort(const QString& text)
{
    const QString digits = text.trimmed();
    // At most five digits means the sum below cannot pass 99999, so it never overflows before the
    // range test.
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const QChar c : digits) {
        // Checked digit by digit, so signs, inner blanks and digits of other scripts are refused.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        port = port * 10 + (c.unicode() - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// An IPv6 address goes into the Host line in brackets, as in an address.
QString hostLine(const QString& host)
{
    // Only a host taken out of brackets can still hold a colon, because other hosts are cut at
    // their first one.
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

QString proxyAuthorizationLine(const ProxyLogin& login)
{
    // User "a" with password "b" is joined to "a:b" and sent as "YTpi".
    const QByteArray credentials = (login.user + QLatin1Char(':') + login.password).toUtf8();
    return QLatin1String("Proxy-Authorization: Basic ")
        + QString::fromLatin1(credentials.toBase64()) + QLatin1String("\r\n");
}

QByteArray buildRequest(const QString& method, const QString& target, const QString& host,
    const QString& body, const ProxyLogin* login)
{
    QString head = method + QLatin1Char(' ') + target + QLatin1String(" HTTP/1.0\r\n")
        + QLatin1String("Accept: */*\r\n") + QLatin1String("User-Agent: ") + kApplicationTitle
        + QLatin1String("\r\n") + QLatin1String("Host: ") + hostLine(host) + QLatin1String("\r\n");
    if (login)
        head += proxyAuthorizationLine(*login);
    if (method == QLatin1String("POST")) {
        // Encoded once and used for both the length and the body, so the two agree: "ü" is one
        // character but counts as two bytes.
        const QByteArray bodyBytes = body.toUtf8();
        head += QLatin1String("Content-Type: application/x-www-form-urlencoded\r\n")
            + QLatin1String("Content-Length: ") + QString::number(bodyBytes.size())
            + QLatin1String("\r\n\r\n");
        return head.toUtf8() + bodyBytes;
    }
    // The empty line ends the header; without it the server would go on waiting for more lines. A
    // body given with another method is not sent.
    head += QLatin1String("\r\n");
    return head.toUtf8();
}

struct Endpoint {
    QString host;
    int port = 0;
};

// "host:port" or "[v6]:port" of a proxy.
std::optional<Endpoint> proxyEndpoint(const QString& proxy)
{
    // An IPv6 proxy comes in brackets ("[::1]:3128"); its own colons are not the port's.
    const bool bracketed = proxy.startsWith(QLatin1Char('['));
    const int close = bracketed ? proxy.indexOf(QLatin1String("]:")) : -1;
    // For "[::1]:3128" close is 4 and colon is 5, so the port text is "3128" and the host is the
    // three characters from position 1, "::1".
    const int colon = bracketed ? (close < 0 ? -1 : close + 1) : proxy.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const std::optional<int> port = parsePort(proxy.mid(colon + 1));
    if (!port)
        return std::nullopt;
    return Endpoint { bracketed ? proxy.mid(1, close - 1) : proxy.left(colon), *port };
}

// Splits an address without its scheme into the site's host and port and the target.
std::optional<Endpoint> siteOf(const QString& url, int defaultPort, QString& target)
{
    Endpoint site;
    QString rest = url;
    // "[::1]:8080/x" leaves host "::1" and rest ":8080/x", from which the code below takes port
    // 8080 and target "/x". After the bracket only a port, a path or the end may follow.
    if (url.startsWith(QLatin1Char('['))) {
        const int close = url.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        site.host = url.mid(1, close - 1);
        rest = url.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':'))
            && !rest.startsWith(QLatin1Char('/')))
            return std::nullopt;
    }
    const int colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        // A host that is no longer null came from the brackets and must not be overwritten by the
        // text before the colon.
        if (site.host.isNull())
            site.host = rest.left(colon);
        const int slash = rest.indexOf(QLatin1Char('/'), colon + 1);
        const std::optional<int> port
            = parsePort(slash < 0 ? rest.mid(colon + 1) : rest.mid(colon + 1, slash - colon - 1));
        if (!port)
            return std::nullopt;
        site.port = *port;
        target = slash < 0 ? QString() : rest.mid(slash);
    } else {
        const int slash = rest.indexOf(QLatin1Char('/'));
        if (site.host.isNull())
            site.host = slash < 0 ? rest : rest.left(slash);
        site.port = defaultPort;
        target = slash < 0 ? QString() : rest.mid(slash);
    }
    if (target.isEmpty())
        target = QStringLiteral("/");
    return site;
}

// The port is always written out, "example.com:443" for instance, since the proxy has no scheme to
// take a default from.
QByteArray connectRequest(const Endpoint& site, const ProxyLogin* login)
{
    const QString authority = hostLine(site.host) + QLatin1Char(':') + QString::number(site.port);
    QString head = QLatin1String("CONNECT ") + authority + QLatin1String(" HTTP/1.0\r\n")
        + QLatin1String("Host: ") + authority + QLatin1String("\r\n")
        + QLatin1String("User-Agent: ") + kApplicationTitle + QLatin1String("\r\n");
    if (login)
        head += proxyAuthorizationLine(*login);
    return (head + QLatin1String("\r\n")).toUtf8();
}

} // namespace

std::optional<HttpRequestPlan> planHttpRequest(const QString& address, const QString& method,
    const QString& proxy, const QString& body, const ProxyLogin& login, bool secureProxy)
{
    const bool secure = beginsWithHttps(address);
    // The login belongs to the proxy, so a direct request never carries one.
    const bool sendLogin = !proxy.isEmpty() && !login.isEmpty();
    QString url = address;
    if (beginsWithHttp(url) && (proxy.isEmpty() || secure)) {
        const int slashes = url.indexOf(QLatin1String("//"), 4);
        if (slashes >= 0)
            url = url.mid(slashes + 2);
    }

    HttpRequestPlan plan;
    plan.secure = secure;
    if (secure || proxy.isEmpty()) {
        const std::optional<Endpoint> site = siteOf(url, secure ? 443 : 80, plan.target);
        if (!site)
            return std::nullopt;
        plan.siteHost = site->host;
        plan.sitePort = site->port;
        // These bytes reach the site itself, directly or inside the tunnel, hence no login; the
        // proxy gets it in the CONNECT request instead.
        plan.request = buildRequest(method, plan.target, site->host, body, nullptr);
        if (proxy.isEmpty()) {
            plan.host = site->host;
            plan.port = site->port;
            return plan;
        }
        const std::optional<Endpoint> tunnel = proxyEndpoint(proxy);
        if (!tunnel)
            return std::nullopt;
        plan.host = tunnel->host;
        plan.port = tunnel->port;
        plan.secureProxy = secureProxy;
        plan.tunnelRequest = connectRequest(*site, sendLogin ? &login : nullptr);
        return plan;
    }

    if (!beginsWithHttp(url))
        url.prepend(QLatin1String("http://"));
    const std::optional<Endpoint> endpoint = proxyEndpoint(proxy);
    if (!endpoint)
        return std::nullopt;
    plan.host = endpoint->host;
    plan.port = endpoint->port;
    plan.secureProxy = secureProxy;
    if (beginsWithHttp(url) && url.indexOf(QLatin1Char('/'), 8) < 0)
        url += QLatin1Char('/');
    plan.target = url;
    QString ignored;
    // Only the host and port are wanted here, as the target stays the whole address. If the split
    // fails, the request still goes to the proxy.
    if (const std::optional<Endpoint> site
        = siteOf(url.mid(url.indexOf(QLatin1String("//")) + 2), 80, ignored)) {
        plan.siteHost = site->host;
        plan.sitePort = site->port;
    }
    plan.request = buildRequest(method, plan.target, plan.host, body, sendLogin ? &login : nullptr);
    return plan;
}

} // namespace LCWinsock

} // namespace lookup
