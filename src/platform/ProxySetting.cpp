// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProxySetting.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <sys/socket.h>

namespace platform {

namespace {

// Turns the proxy variables into a host, port and login, and decides which hosts go around the
// proxy. A proxy value is first cut down to its host part, then split into login, host and port,
// and any unreadable piece makes the whole result empty. The bypass test classifies the host once,
// as an IPv6 address, an IPv4 address or a name, and then compares it with each list entry by the
// rule for that class. The environment is read anew on each call and nothing is cached.
QByteArray variable(const char* lower, const char* upper)
{
    const QByteArray value = qgetenv(lower);
    return value.isEmpty() ? qgetenv(upper) : value;
}

std::optional<int> portOf(const QByteArray& digits)
{
    // At most five digits reach the loop, so the number stays below 100000 and cannot overflow.
    // Leading zeros count towards the five: "00080" gives 80, "000080" nothing.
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

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<QByteArray> noProxyEntries(const QByteArray& list)
{
    std::vector<QByteArray> entries;
    QByteArray entry;
    for (const char c : list) {
        if (c != ',' && !isBlank(c)) {
            entry.append(c);
            continue;
        }
        // Adjacent separators leave an empty entry, which is skipped: "a, b,,c" gives a, b and c.
        if (!entry.isEmpty())
            entries.push_back(entry);
        entry.clear();
    }
    if (!entry.isEmpty())
        entries.push_back(entry);
    return entries;
}

// `name` has lost its trailing dot already.
bool nameMatches(const QString& name, QByteArray entry)
{
    // Both dots go before the lengths are compared. An entry of "." alone ends up empty and
    // matches nothing.
    if (entry.endsWith('.'))
        entry.chop(1);
    if (entry.startsWith('.'))
        entry.remove(0, 1);
    const QString domain = QString::fromUtf8(entry);
    if (domain.isEmpty() || domain.size() > name.size())
        return false;
    if (domain.size() == name.size())
        return name.compare(domain, Qt::CaseInsensitive) == 0;
    return name.at(name.size() - domain.size() - 1) == QLatin1Char('.')
        && name.endsWith(domain, Qt::CaseInsensitive);
}

// The network bits after an entry's "/", read as C's atoi reads them; nothing for a
// negative number, which libcurl turns into a size it rejects.
std::optional<int> networkBits(const QByteArray& text)
{
    if (text.startsWith('-'))
        return std::nullopt;
    long long bits = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        // Capping at 1000 keeps a long run of digits from overflowing, yet stays above 128, so the
        // caller still rejects it as too large.
        bits = std::min<long long>(bits * 10 + (c - '0'), 1000);
    }
    return static_cast<int>(bits);
}

// `address` is `size` bytes (4 or 16) of the host's address in network order.
bool addressMatches(int family, const unsigned char* address, const QByteArray& entry)
{
    QByteArray network = entry;
    int bits = 0;
    const int slash = entry.indexOf('/');
    if (slash >= 0) {
        const std::optional<int> read = networkBits(entry.mid(slash + 1));
        if (!read)
            return false;
        bits = *read;
        network.truncate(slash);
    }
    unsigned char check[16] = {};
    // Fails for a name and for an address of the other family, so such entries never match.
    if (inet_pton(family, network.constData(), check) != 1)
        return false;
    const int size = family == AF_INET ? 4 : 16;
    if (bits == 0)
        bits = size * 8; // no bits, or none that count: the whole address
    if (bits > size * 8)
        return false;
    const int whole = bits / 8;
    const int rest = bits % 8;
    if (std::memcmp(address, check, whole) != 0)
        return false;
    const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    // The test for no remaining bits must come first: with /128 the index would be 16, one past
    // the end of both arrays.
    return rest == 0 || ((address[whole] ^ check[whole]) & mask) == 0;
}

} // namespace

bool bypassesProxy(const QString& host, const QByteArray& noProxy)
{
    if (host.isEmpty() || noProxy.isEmpty())
        return false;
    // Only the whole value counts here; a "*" within a longer list is compared like an ordinary
    // name.
    if (noProxy == "*")
        return true;
    QString name = host;
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    const QByteArray bytes = name.toUtf8();
    unsigned char address[16] = {};
    int family = 0;
    if (inet_pton(AF_INET6, bytes.constData(), address) == 1)
        family = AF_INET6;
    else if (inet_pton(AF_INET, bytes.constData(), address) == 1)
        family = AF_INET;
    else if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    for (const QByteArray& entry : noProxyEntries(noProxy)) {
        const bool matches
            = family == 0 ? nameMatches(name, entry) : addressMatches(family, address, entry);
        if (matches)
            return true;
    }
    return false;
}

QString ProxyServer::hostPort() const
{
    const QString shownHost
        = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

HostPart hostPartOf(const QByteArray& address)
{
    QByteArray rest = address.trimmed();
    const int scheme = rest.indexOf("://");
    if (scheme >= 0)
        rest = rest.mid(scheme + 3);
    // The host part ends where a path, a query or a fragment begins.
    for (const char end : { '/', '?', '#' }) {
        // Each search runs on what the previous cut left, so the text ends at the earliest of the
        // three characters.
        const int found = rest.indexOf(end);
        if (found >= 0)
            rest.truncate(found);
    }
    const int at = rest.lastIndexOf('@');
    if (at < 0)
        return { QByteArray(), rest };
    return { rest.left(at), rest.mid(at + 1) };
}

std::optional<ProxyServer> parseProxyAddress(const QByteArray& value)
{
    const HostPart part = hostPartOf(value);
    const QByteArray& rest = part.hostPort;
    ProxyServer proxy;
    proxy.secure = value.trimmed().toLower().startsWith("https://");
    if (!part.userInfo.isEmpty()) {
        const QByteArray& credentials = part.userInfo;
        // Split before percent-decoding, so an encoded colon stays in the user name: "a%3Ab:c"
        // gives user "a:b" and password "c".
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
        // An address in brackets holds no bracket of its own: "[[]" would be written back as
        // "[:1080", which neither the transfer nor the page fetch can read.
        if (host.contains('['))
            return std::nullopt;
        const QByteArray after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(':'))
                return std::nullopt;
            port = after.mid(1);
        }
    } else {
        // An IPv6 address without brackets is refused: "::1" leaves an empty host, and "fe80::1"
        // leaves ":1" as its port.
        const int colon = rest.indexOf(':');
        if (colon >= 0) {
            host = rest.left(colon);
            port = rest.mid(colon + 1);
        }
    }
    if (host.isEmpty())
        return std::nullopt;
    proxy.host = QString::fromUtf8(host);
    // A missing port gets the default, but a colon with nothing after it, as in "h:", goes on to
    // portOf and is refused.
    if (port.isEmpty() && !rest.endsWith(':')) {
        proxy.port = proxy.secure ? kDefaultSecureProxyPort : kDefaultProxyPort;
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
    // An unset variable arrives as an empty value, so the caller gets the same empty result for it
    // as for an unreadable one.
    return parseProxyAddress(proxyVariable(secure));
}

QByteArray noProxyVariable()
{
    return variable("no_proxy", "NO_PROXY");
}

} // namespace platform
