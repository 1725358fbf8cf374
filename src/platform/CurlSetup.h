// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <curl/curl.h>

#include <string>

namespace platform {

// The one libcurl set-up of the program, shared by the stream transfer and the advertising
// pane's page fetch, so both reach the same proxy, speak the same protocols and bound their
// connects the same way.

// libcurl's global initialisation, done once for the whole program; call it before making a
// handle.
void initialiseCurl();

// Where a request goes: the proxy (empty: direct) and the hosts that bypass it.
struct CurlRoute {
    std::string proxy;
    std::string proxyUser;
    std::string proxyPassword;
    std::string noProxy;
};

// The route for this address, from the one reading of the proxy variables. A value that
// reading cannot make sense of goes to libcurl as it stands: the request then fails in plain
// sight rather than quietly going direct.
CurlRoute routeFor(const QString& address);

// The options every handle of the program gets: http and https only (redirects too), no
// signals, no wait for a name lookup when the handle goes, the connect bound, the trusted
// authorities and the route. The
// proxy is always set, also when empty, since libcurl would otherwise read the proxy variables
// itself.
void applyCommonOptions(CURL* easy, const CurlRoute& route, long connectTimeoutMs);

// The certificate authorities the handle trusts, for servers and for an https:// proxy:
// those of the file SSL_CERT_FILE names when that is set, else the system's.
void applyTrustedAuthorities(CURL* easy);

// Sets the route alone, replacing the one a handle had (credentials too): for a handle that
// goes on to an address of another scheme or host.
void applyRoute(CURL* easy, const CurlRoute& route);

} // namespace platform
