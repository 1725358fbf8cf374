#include "platform/ProxySetting.h"

#include <QtGlobal>

namespace platform {

namespace {

QByteArray variable(const char* lower, const char* upper)
{
    const QByteArray value = qgetenv(lower);
    return value.isEmpty() ? qgetenv(upper) : value;
}

std::optional<int> portOf(const QByteArray& digits)
{
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

QString ProxyServer::hostPort() const
{
    const QString shownHost
        = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

std::optional<ProxyServer> parseProxyAddress(const QByteArray& value)
{
    QByteArray rest = value.trimmed();
    const int scheme = rest.indexOf("://");
    if (scheme >= 0)
        rest = rest.mid(scheme + 3);
    // The host part ends where a path, a query or a fragment begins.
    for (const char end : { '/', '?', '#' }) {
        const int found = rest.indexOf(end);
        if (found >= 0)
            rest.truncate(found);
    }

    ProxyServer proxy;
    // The last "@" ends the user part: a password may hold one of its own.
    const int at = rest.lastIndexOf('@');
    if (at >= 0) {
        const QByteArray credentials = rest.left(at);
        rest = rest.mid(at + 1);
        const int colon = credentials.indexOf(':');
        proxy.user = QString::fromUtf8(
            QByteArray::fromPercentEncoding(colon < 0 ? credentials : credentials.left(colon)));
        if (colon >= 0)
            proxy.password
                = QString::fromUtf8(QByteArray::fromPercentEncoding(credentials.mid(colon + 1)));
    }

    QByteArray host = rest;
    QByteArray port;
    if (rest.startsWith('[')) {
        const int close = rest.indexOf(']');
        if (close < 0)
            return std::nullopt;
        host = rest.mid(1, close - 1);
        const QByteArray after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(':'))
                return std::nullopt;
            port = after.mid(1);
        }
    } else {
        const int colon = rest.indexOf(':');
        if (colon >= 0) {
            host = rest.left(colon);
            port = rest.mid(colon + 1);
        }
    }
    if (host.isEmpty())
        return std::nullopt;
    proxy.host = QString::fromUtf8(host);
    if (port.isEmpty() && !rest.endsWith(':')) {
        proxy.port = kDefaultProxyPort;
    } else {
        const std::optional<int> number = portOf(port);
        if (!number)
            return std::nullopt;
        proxy.port = *number;
    }
    return proxy;
}

QByteArray proxyVariable(bool secure)
{
    return secure ? variable("https_proxy", "HTTPS_PROXY") : variable("http_proxy", "HTTP_PROXY");
}

std::optional<ProxyServer> proxyFromEnvironment(bool secure)
{
    return parseProxyAddress(proxyVariable(secure));
}

QByteArray noProxyVariable()
{
    return variable("no_proxy", "NO_PROXY");
}

} // namespace platform
