// SPDX-License-Identifier: GPL-3.0-or-later
// The proxy variables, read once for the stream transfer (libcurl's route) and once through
// the registry view for the page fetch, and the no_proxy list both honour. The input holds,
// separated by NULs (which no environment value can hold), the values of http_proxy,
// https_proxy and no_proxy and the host of a page.

#include "FuzzSupport.h"

#include "lookup/GetProxy.h"
#include "lookup/HttpRequestPlan.h"
#include "lookup/PageFetchRoute.h"
#include "platform/CurlSetup.h"
#include "platform/ProxySetting.h"
#include "platform/RegistryView.h"

#include <QList>

#include <map>
#include <memory>
#include <string>

namespace {

// glibc's setenv keeps every value it was ever given, so millions of runs would fill the
// memory; putenv uses the caller's string, which is freed once another has replaced it.
void setVariable(const char* name, const QByteArray& value)
{
    static std::map<std::string, std::unique_ptr<QByteArray>> strings;
    std::unique_ptr<QByteArray>& kept = strings[name];
    if (value.isEmpty()) {
        unsetenv(name);
        kept.reset();
        return;
    }
    auto entry = std::make_unique<QByteArray>(QByteArray(name) + '=' + value);
    putenv(entry->data());
    kept = std::move(entry);
}

// A value read as a proxy has a host and a port in range, and its host and port written out
// read back the same.
void checkParsed(const platform::ProxyServer& proxy)
{
    FUZZ_CHECK(!proxy.host.isEmpty());
    FUZZ_CHECK(proxy.port >= 1 && proxy.port <= 65535);
    const bool plainHost = !proxy.host.contains(QLatin1Char('@'))
        && proxy.host == proxy.host.trimmed() && !proxy.host.contains(QLatin1Char('/'))
        && !proxy.host.contains(QLatin1Char('?')) && !proxy.host.contains(QLatin1Char('#'));
    if (plainHost) {
        const std::optional<platform::ProxyServer> again
            = platform::parseProxyAddress(proxy.hostPort().toUtf8());
        FUZZ_CHECK(again && again->host == proxy.host && again->port == proxy.port);
    }
}

// The registry view, and so every text the page fetch may show, never carries what stands
// before the last "@": a user name or a password.
void checkView(const QByteArray& value)
{
    FUZZ_CHECK(!platform::proxyHostPort(value).contains('@'));
}

QString asciiUpper(QString text)
{
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

// The no_proxy list: letter case does not matter, and one more entry never takes a host
// off the list (except after a lone "*", which only counts alone, as libcurl reads it).
void checkBypass(const QString& host, const QByteArray& noProxy)
{
    const bool bypassed = platform::bypassesProxy(host, noProxy);
    FUZZ_CHECK(bypassed == platform::bypassesProxy(asciiUpper(host), noProxy.toLower()));
    if (noProxy != "*") {
        FUZZ_CHECK(!bypassed || platform::bypassesProxy(host, noProxy + ",example.org"));
        FUZZ_CHECK(!bypassed || platform::bypassesProxy(host, "example.org " + noProxy));
    }
    FUZZ_CHECK(platform::bypassesProxy(host, "*") == !host.isEmpty());
}

// The scheme libcurl is handed: a proxy named https:// keeps it.
std::string schemeOf(const platform::ProxyServer& proxy)
{
    return proxy.secure ? "https://" : "http://";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QList<QByteArray> fields
        = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    fields.resize(4);
    const QByteArray& http = fields[0];
    const QByteArray& https = fields[1];
    const QByteArray& noProxy = fields[2];
    const QString host = QString::fromUtf8(fields[3]);

    const std::optional<platform::ProxyServer> proxy = platform::parseProxyAddress(http);
    if (proxy)
        checkParsed(*proxy);
    checkView(http);
    checkView(https);
    checkBypass(host, noProxy);

    setVariable("http_proxy", http);
    setVariable("https_proxy", https);
    setVariable("no_proxy", noProxy);
    const platform::CurlRoute route = platform::routeFor(QStringLiteral("http://example.com/v"));
    const QString fetchProxy
        = lookup::GetProxy(platform::EnvironmentRegistry(), fuzz::silentBoxes());
    // Without the variable the page fetch connects directly.
    FUZZ_CHECK(!http.isEmpty() || fetchProxy.isEmpty());
    FUZZ_CHECK(!fetchProxy.contains(QLatin1Char('@')));
    if (const std::optional<platform::ProxyServer> secure = platform::parseProxyAddress(https)) {
        const platform::CurlRoute secureRoute
            = platform::routeFor(QStringLiteral("https://example.com/v"));
        FUZZ_CHECK(secureRoute.proxy == schemeOf(*secure) + secure->hostPort().toStdString());
        // An https page goes through the same proxy, spoken to the same way, unless the
        // exception list names its host.
        const lookup::PageFetchRoute securePage
            = lookup::pageFetchRoute(QStringLiteral("https://") + host + QStringLiteral("/v"),
                platform::EnvironmentRegistry(), fuzz::silentBoxes());
        FUZZ_CHECK(securePage.proxy.isEmpty()
            || (securePage.proxy == secure->hostPort() && securePage.secureProxy == secure->secure
                && securePage.login.user == secure->user
                && securePage.login.password == secure->password));
    }

    // A login goes only to the proxy it was given for.
    const lookup::LCWinsock::ProxyLogin login = lookup::proxyLoginFor(fetchProxy);
    FUZZ_CHECK(login.isEmpty()
        || (proxy && fetchProxy == proxy->hostPort() && login.user == proxy->user
            && login.password == proxy->password));
    // A page whose host the list names is fetched directly, as the transfer fetches it.
    const lookup::PageFetchRoute pageRoute
        = lookup::pageFetchRoute(QStringLiteral("http://") + host + QStringLiteral("/v"),
            platform::EnvironmentRegistry(), fuzz::silentBoxes());
    FUZZ_CHECK(pageRoute.proxy.isEmpty() || pageRoute.proxy == fetchProxy);
    FUZZ_CHECK(pageRoute.login.isEmpty() || !pageRoute.proxy.isEmpty());
    // A proxy named https:// is spoken to over TLS only (its login inside), any other never.
    if (http.trimmed().toLower().startsWith("https://"))
        FUZZ_CHECK(pageRoute.proxy.isEmpty() || pageRoute.secureProxy);
    else
        FUZZ_CHECK(!pageRoute.secureProxy);

    if (proxy) {
        FUZZ_CHECK(route.proxy == schemeOf(*proxy) + proxy->hostPort().toStdString());
        FUZZ_CHECK(proxy->secure == http.trimmed().toLower().startsWith("https://"));
        FUZZ_CHECK(route.proxyUser == proxy->user.toStdString());
        FUZZ_CHECK(route.proxyPassword == proxy->password.toStdString());
        // The page fetch and the transfer reach the same host and port. A ";" would end the
        // entry of the registry's proxy list early: no host holds one.
        if (!proxy->host.contains(QLatin1Char(';'))) {
            const std::optional<lookup::LCWinsock::HttpRequestPlan> plan
                = lookup::LCWinsock::planHttpRequest(
                    QStringLiteral("http://example.com/v"), QStringLiteral("GET"), fetchProxy, {});
            FUZZ_CHECK(plan && plan->host == proxy->host && plan->port == proxy->port);
        }
    }
    return 0;
}
