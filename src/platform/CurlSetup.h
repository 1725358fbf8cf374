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

// libcurl reads the socket in stretches of this size (and hands each on in deliveries of at
// most CURL_MAX_WRITE_SIZE); each pass of the loop brings at least one, so a larger one
// means fewer passes while a reader waits.
constexpr long kCurlReadBufferBytes = 256 * 1024;

// What a handle is made for. Everything else is the same for every handle of the program.
struct EasyHandleSetup {
    std::string address;
    CurlRoute route;
    long connectTimeoutMs = 0;
    // Where the body's bytes go, and the head's lines (none: not looked at).
    curl_write_callback onBody = nullptr;
    void* bodyReader = nullptr;
    curl_write_callback onHeaderLine = nullptr;
    void* headerReader = nullptr;
    // Extra request header lines; may be null. Must outlive the handle.
    curl_slist* headerLines = nullptr;
    // Receives libcurl's description of a failure; may be null. Must outlive the handle.
    char* errorBuffer = nullptr;
    // Redirects libcurl follows by itself, at most this many, each hop keeping the route of
    // the first; 0: none, the owner follows them hop by hop (see TransferRequest).
    long libcurlRedirects = 0;
    // The whole request, redirects included, in milliseconds; 0: no bound of libcurl's.
    long totalTimeoutMs = 0;
};

// Makes a handle of the program, set up as `setup` says: the one place where handles are
// made and where their options are chosen. Every handle is a GET over HTTP/1.1 (the status
// line always reads "HTTP/1.x"), says it is Tarnic, speaks http and https only (redirects
// too; an address without a scheme is http), raises no signals, never waits for a name
// lookup when it goes, has the connect bound, trusts the authorities below and takes the
// route. The proxy is always set, also when empty, since libcurl would otherwise read the
// proxy variables itself. Null when libcurl cannot make one.
CURL* makeEasyHandle(const EasyHandleSetup& setup);

// The certificate authorities the handle trusts, for servers and for an https:// proxy:
// those of the file SSL_CERT_FILE names when that is set, else the system's.
void applyTrustedAuthorities(CURL* easy);

// Sets the route alone, replacing the one a handle had (credentials too): for a handle that
// goes on to an address of another scheme or host.
void applyRoute(CURL* easy, const CurlRoute& route);

} // namespace platform
