// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/PageFetchRoute.h"

#include "lookup/GetProxy.h"
#include "platform/ProxySetting.h"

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

PageFetchRoute pageFetchRoute(
    const QString& address, const platform::RegistrySource& settings, platform::MessageBoxes& boxes)
{
    const QString proxy = GetProxy(settings, boxes);
    if (proxy.isEmpty() || platform::bypassesProxy(pageHost(address), platform::noProxyVariable()))
        return {};
    // Told by the variable's scheme, whatever else in it can be read.
    const bool secure = platform::proxyVariable(false).trimmed().toLower().startsWith("https://");
    if (secure)
        return { proxy, {}, true };
    return { proxy, proxyLoginFor(proxy) };
}

QString secureProxyRefusedText(int languageIndex)
{
    // Five versions, separated by commas, in the order of the language index.
    static const char* const texts
        = "Arama https:// vekil sunucusunu kullanamaz (http_proxy),"
          "La ricerca non pu\xC3\xB2 usare un proxy https:// (http_proxy),"
          "La b\xC3\xBAsqueda no puede usar un proxy https:// (http_proxy),"
          "Die Suche kann keinen https://-Proxy nutzen (http_proxy),"
          "The search cannot use an https:// proxy (http_proxy)";
    const int index = languageIndex >= 0 && languageIndex <= 4 ? languageIndex : 0;
    return QString::fromUtf8(texts).section(QLatin1Char(','), index, index);
}

} // namespace lookup
