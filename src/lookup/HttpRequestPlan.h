// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lookup {

namespace LCWinsock {

// The user name and password a proxy asks for, as the proxy variable gives them (percent
// escapes decoded). Sent to the proxy only; never shown, written or kept.
struct ProxyLogin {
    QString user;
    QString password;

    bool isEmpty() const { return user.isEmpty() && password.isEmpty(); }
};

// Where SendHttpRequest connects and what it sends, worked out from the address before any
// connection is made.
struct HttpRequestPlan {
    QString host; // the server's, or with a proxy the proxy's host name
    int port = 80;
    QString target; // "/x", or through a plain proxy the whole address "http://h/x"
    QByteArray request; // the request bytes, lines ended by CR LF

    // An https address: the site is spoken to over TLS, its certificate checked against
    // siteHost.
    bool secure = false;
    QString siteHost; // the host the address names (the same as host without a proxy)
    int sitePort = 80;
    // The proxy is itself spoken to over TLS (an https:// proxy), checked against host.
    bool secureProxy = false;
    // Through a proxy, an https site is reached through a tunnel: this CONNECT request goes
    // to the proxy first (with the proxy's login), and `request` goes through the tunnel.
    QByteArray tunnelRequest;
};

// Splits `address` by the client's rules:
// - Without a proxy, "http..." addresses lose everything up to the first "//";
//   "host:port/path" gives that port, else port 80 (443 for an "https://" address, which is
//   fetched over TLS); the target is the text from the first "/" after the host (or the
//   port), "/" when there is none. A host in brackets is an IPv6 address.
// - With a proxy ("host:port"), an http request goes to the proxy with the whole address as
//   target; "http://" is put in front of an address without it, and "/" is appended when
//   nothing follows the host. The Host line names the proxy's host.
// - With a proxy, an "https://" address is reached through a tunnel: "CONNECT host:port
//   HTTP/1.0" goes to the proxy, and inside the tunnel the request is the one sent
//   directly (the target from the path, the site's Host line, no login).
// A port must be a decimal number from 1 to 65535 (blanks around it are allowed):
// "Q", "Q:", "Q:abc" and "Q:8080abc" give nothing, and so does a port above 65535.
// Text is sent as UTF-8; a POST's Content-Length counts the body's bytes. Through a proxy, a
// login that is not empty adds "Proxy-Authorization: Basic " and the Base64 of the UTF-8
// "user:password" after the Host line of what the proxy reads, as curl sends it; the site
// never gets it.
std::optional<HttpRequestPlan> planHttpRequest(const QString& address, const QString& method,
    const QString& proxy, const QString& body, const ProxyLogin& login = {},
    bool secureProxy = false);

} // namespace LCWinsock

} // namespace lookup
