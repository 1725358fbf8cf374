// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/HttpRequestPlan.h"

#include <QString>

namespace platform {
class MessageBoxes;
class RegistrySource;
} // namespace platform

namespace lookup {

// How the search's page fetch reaches a page: an http page through the proxy GetProxy names,
// an https page through the proxy of https_proxy (or HTTPS_PROXY), as curl chooses it,
// unless the no_proxy list names the page's host; with the proxy's login, and over TLS to a
// proxy written "https://". The https proxy, the login and the no_proxy list are taken from
// the environment, as the stream transfer takes them, so a search goes where a download
// goes.

struct PageFetchRoute {
    QString proxy; // "host:port", or empty: direct
    LCWinsock::ProxyLogin login; // empty unless the proxy asks for one
    bool secureProxy = false; // the proxy is spoken to over TLS
};

// True for an "https://" address (the scheme in any letter case).
bool isSecureAddress(const QString& address);

// The route for a page address as the search has it (with or without a scheme), with the
// proxy of an http page read from `settings` (see GetProxy). A fault while it is read is
// shown in `boxes`.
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
