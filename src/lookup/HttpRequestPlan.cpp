// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/HttpRequestPlan.h"

namespace LCWinsock {

namespace {

const QString kApplicationTitle = QStringLiteral("Tarnic");

bool beginsWithHttp(const QString& address)
{
    return address.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

std::optional<int> parsePort(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const QChar c : digits) {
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
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

QString proxyAuthorizationLine(const ProxyLogin& login)
{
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
        const QByteArray bodyBytes = body.toUtf8();
        head += QLatin1String("Content-Type: application/x-www-form-urlencoded\r\n")
            + QLatin1String("Content-Length: ") + QString::number(bodyBytes.size())
            + QLatin1String("\r\n\r\n");
        return head.toUtf8() + bodyBytes;
    }
    head += QLatin1String("\r\n");
    return head.toUtf8();
}

} // namespace

std::optional<HttpRequestPlan> planHttpRequest(const QString& address, const QString& method,
    const QString& proxy, const QString& body, const ProxyLogin& login)
{
    QString url = address;
    if (beginsWithHttp(url) && proxy.isEmpty()) {
        const int slashes = url.indexOf(QLatin1String("//"), 4);
        if (slashes >= 0)
            url = url.mid(slashes + 2);
    }
    if (!proxy.isEmpty() && !beginsWithHttp(url))
        url.prepend(QLatin1String("http://"));

    HttpRequestPlan plan;
    if (!proxy.isEmpty()) {
        // An IPv6 proxy comes in brackets ("[::1]:3128"); its own colons are not the port's.
        const bool bracketed = proxy.startsWith(QLatin1Char('['));
        const int close = bracketed ? proxy.indexOf(QLatin1String("]:")) : -1;
        const int colon
            = bracketed ? (close < 0 ? -1 : close + 1) : proxy.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        plan.host = bracketed ? proxy.mid(1, close - 1) : proxy.left(colon);
        const std::optional<int> port = parsePort(proxy.mid(colon + 1));
        if (!port)
            return std::nullopt;
        plan.port = *port;
        if (beginsWithHttp(url) && url.indexOf(QLatin1Char('/'), 8) < 0)
            url += QLatin1Char('/');
        plan.target = url;
    } else {
        const int colon = url.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            plan.host = url.left(colon);
            const int slash = url.indexOf(QLatin1Char('/'), colon + 1);
            const std::optional<int> port
                = parsePort(slash < 0 ? url.mid(colon + 1) : url.mid(colon + 1, slash - colon - 1));
            if (!port)
                return std::nullopt;
            plan.port = *port;
            plan.target = slash < 0 ? QString() : url.mid(slash);
        } else {
            const int slash = url.indexOf(QLatin1Char('/'));
            plan.host = slash < 0 ? url : url.left(slash);
            plan.port = 80;
            plan.target = slash < 0 ? QString() : url.mid(slash);
        }
        if (plan.target.isEmpty())
            plan.target = QStringLiteral("/");
    }
    const bool sendLogin = !proxy.isEmpty() && !login.isEmpty();
    plan.request = buildRequest(method, plan.target, plan.host, body, sendLogin ? &login : nullptr);
    return plan;
}

} // namespace LCWinsock
