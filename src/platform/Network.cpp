// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Network.h"

#include <QByteArray>
#include <QtGlobal>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

namespace {

bool hasUsableInterface()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
        // An entry may carry no address at all, so the pointer is tested before its family is read
        // below.
        if (!it->ifa_addr || !(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const int family = it->ifa_addr->sa_family;
        // An interface has one entry per address; those of other families, such as link-layer
        // ones, do not count, and the first IPv4 or IPv6 one ends the loop.
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
}

bool proxyConfigured()
{
    // An unset variable and one set to nothing both read as empty, so neither counts as a proxy.
    return !qgetenv("http_proxy").isEmpty() || !qgetenv("HTTP_PROXY").isEmpty();
}

} // namespace

bool InternetGetConnectedState(std::uint32_t* flags)
{
    return connectedStateFor(hasUsableInterface(), flags);
}

bool connectedStateFor(bool online, std::uint32_t* flags)
{
    std::uint32_t kinds = 0;
    if (online) {
        kinds |= INTERNET_CONNECTION_LAN;
        if (proxyConfigured())
            kinds |= INTERNET_CONNECTION_PROXY;
    }
    // Written when offline too, as 0; online gives 2, or 6 with a proxy.
    if (flags)
        *flags = kinds;
    return online;
}

bool IsOnline()
{
    return InternetGetConnectedState(nullptr);
}

} // namespace platform
