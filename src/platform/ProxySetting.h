// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// The proxy named by the environment, read in one place for the registry view (and so the
// page fetch) and for the stream transfer, so both reach the same host and port.
struct ProxyServer {
    QString host; // a name or an address; an IPv6 address without its brackets
    int port = 0;
    // Sent to the proxy by the transfer only; never shown, written or put into a text.
    QString user;
    QString password;
    // Named "https://": spoken to over TLS, so a login never travels in clear to it.
    bool secure = false;

    // "host:port", with an IPv6 address in brackets: "[::1]:3128".
    QString hostPort() const;
};

// The part of an address that names its host, read alike for a proxy variable's value and
// for a page address: the blanks around it, a scheme ("http://") and whatever follows the
// host (a path, a query or a fragment) are dropped, and the rest is split at its last "@" (a
// password may hold one of its own).
struct HostPart {
    QByteArray userInfo; // before that "@", as written; empty without one
    QByteArray hostPort; // after it: "host", "host:port", "[v6]:port"
};
HostPart hostPartOf(const QByteArray& address);

// The port a proxy address without one gets, as libcurl assumes: 1080, and 443 for a proxy
// named "https://".
constexpr int kDefaultProxyPort = 1080;
constexpr int kDefaultSecureProxyPort = 443;

// Reads one proxy variable's value. Accepted forms: "h:p", "http://h:p", "http://h:p/",
// "http://user:pass@h:p", "http://h" (port 1080) and "http://[::1]:p", each also with
// "https://" (then secure, and port 443 when none is given); a path, query or fragment after
// the host is ignored. Nothing for an empty value or host, a host in brackets
// that holds another "[", and one whose port is not a decimal number from 1 to 65535.
std::optional<ProxyServer> parseProxyAddress(const QByteArray& value);

// The raw value of the proxy variable for http (secure: https) addresses: the lower-case
// name first, the upper-case one when that is unset or empty.
QByteArray proxyVariable(bool secure);

// The proxy for http (secure: https) addresses, when the variable is set and readable.
std::optional<ProxyServer> proxyFromEnvironment(bool secure);

// The hosts that bypass the proxy (no_proxy, else NO_PROXY), as the variable holds them.
QByteArray noProxyVariable();

// True when `noProxy` names `host` by libcurl's rules for CURLOPT_NOPROXY, so the page fetch
// goes direct for exactly the hosts the stream transfer does:
// - "*" alone names every host; the entries are separated by commas or blanks;
// - a name matches itself and every name under it ("example.com" and ".example.com" both
//   match example.com and www.example.com, not notexample.com), letters compared without
//   case, one trailing dot of either ignored; an entry with a port or a path matches nothing;
// - an IPv4 or IPv6 address (given without brackets) matches the same address, or with
//   "/bits" the network it lies in; a name never matches an address, nor the reverse.
// `host` is a name, a dotted IPv4 address, or an IPv6 address with or without brackets.
bool bypassesProxy(const QString& host, const QByteArray& noProxy);

} // namespace platform
