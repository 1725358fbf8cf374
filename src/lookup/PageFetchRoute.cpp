// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/PageFetchRoute.h"

#include "lookup/GetProxy.h"
#include "platform/ProxySetting.h"
#include "platform/RegistryView.h"

#include <arpa/inet.h>

namespace lookup {

QString pageHost(const QString& address)
{
    const QString rest
        = QString::fromUtf8(platform::hostPartOf(address.trimmed().toUtf8()).hostPort);
    if (rest.startsWith(QLatin1Char('['))) {
        const int close = rest.indexOf(QLatin1Char(']'));
        return close < 0 ? QString() : rest.mid(1, close - 1);
    }
    const QString host = rest.left(rest.indexOf(QLatin1Char(':')));
    in_addr ipv4 {};
    if (!host.isEmpty() && inet_aton(host.toLatin1().constData(), &ipv4) != 0) {
        char dotted[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &ipv4, dotted, sizeof dotted))
            return QString::fromLatin1(dotted);
    }
    return host;
}

LCWinsock::ProxyLogin proxyLoginFor(const QString& proxy)
{
    const std::optional<platform::ProxyServer> server = platform::proxyFromEnvironment(false);
    if (proxy.isEmpty() || !server || server->hostPort() != proxy)
        return {};
    return { server->user, server->password };
}

bool isSecureAddress(const QString& address)
{
    return address.trimmed().left(8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0;
}

namespace {

bool bypassed(const QString& address)
{
    return platform::bypassesProxy(pageHost(address), platform::noProxyVariable());
}

PageFetchRoute secureRoute(const QString& address)
{
    const QByteArray variable = platform::proxyVariable(true);
    if (variable.isEmpty() || bypassed(address))
        return {};
    const std::optional<platform::ProxyServer> server = platform::parseProxyAddress(variable);
    // A value that cannot be read goes on as it stands, so the fetch fails visibly instead
    // of going direct; a proxy named https:// is never spoken to in clear.
    if (!server)
        return { QString::fromUtf8(platform::proxyHostPort(variable)), {},
            variable.trimmed().toLower().startsWith("https://") };
    return { server->hostPort(), { server->user, server->password }, server->secure };
}

} // namespace

PageFetchRoute pageFetchRoute(
    const QString& address, const platform::RegistrySource& settings, platform::MessageBoxes& boxes)
{
    if (isSecureAddress(address))
        return secureRoute(address);
    const QString proxy = GetProxy(settings, boxes);
    if (proxy.isEmpty() || bypassed(address))
        return {};
    // Told by the variable's scheme, whatever else in it can be read: a proxy named https://
    // is never spoken to in clear.
    const bool secure = platform::proxyVariable(false).trimmed().toLower().startsWith("https://");
    return { proxy, proxyLoginFor(proxy), secure };
}

} // namespace lookup
