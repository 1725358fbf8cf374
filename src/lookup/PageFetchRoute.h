// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/HttpRequestPlan.h"

#include <QString>

namespace platform {
class MessageBoxes;
class RegistrySource;
} // namespace platform

// How the search's page fetch reaches a page: through the proxy GetProxy names, unless the
// no_proxy list names the page's host, and with the proxy's login. The login and the
// no_proxy list are taken from the environment, as the stream transfer takes them, so a
// search goes where a download goes.
namespace lookup {

struct PageFetchRoute {
    QString proxy; // "host:port", or empty: direct
    LCWinsock::ProxyLogin login; // empty unless the proxy asks for one
    // The proxy was named https://: the page fetch speaks no TLS, so it must not go there
    // at all (a login would travel in clear). The search refuses it.
    bool secureProxy = false;
};

// The status line's word for a search refused because its proxy is an https:// one, in
// language `index` (0 Turkish ... 4 English).
QString secureProxyRefusedText(int languageIndex);

// The route for a page address as the search has it (with or without a scheme), with the
// proxy read from `settings` (see GetProxy). A fault while it is read is shown in `boxes`.
PageFetchRoute pageFetchRoute(const QString& address, const platform::RegistrySource& settings,
    platform::MessageBoxes& boxes);

// The host a page address names: what stands after the scheme (when there is one) and
// before the port, path, query or fragment, without a user part; an IPv6 address without
// its brackets, and a numeric IPv4 address in its dotted form ("127.1" is 127.0.0.1), as
// libcurl reads an address. Empty when there is none.
QString pageHost(const QString& address);

// The user name and password of the proxy variable (http_proxy, else HTTP_PROXY), when that
// variable names `proxy` ("host:port" as GetProxy gives it); else empty, so a login is
// never sent to a host it was not given for.
LCWinsock::ProxyLogin proxyLoginFor(const QString& proxy);

} // namespace lookup
