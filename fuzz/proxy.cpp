// The proxy variables, read once for the stream transfer (libcurl's route) and once through
// the registry view for the page fetch. The input is the value of http_proxy, then, after
// the first NUL (which no environment value can hold), that of https_proxy.

#include "FuzzSupport.h"

#include "lookup/GetProxy.h"
#include "lookup/HttpRequestPlan.h"
#include "platform/CurlSetup.h"
#include "platform/ProxySetting.h"
#include "platform/RegistryView.h"

namespace {

void setVariable(const char* name, const QByteArray& value)
{
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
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
    const QByteArray shown = platform::proxyHostPort(value);
    FUZZ_CHECK(!shown.contains('@'));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray http = nul < 0 ? bytes : bytes.left(nul);
    QByteArray https = nul < 0 ? QByteArray() : bytes.mid(nul + 1);
    https.truncate(https.indexOf('\0') < 0 ? https.size() : https.indexOf('\0'));

    const std::optional<platform::ProxyServer> proxy = platform::parseProxyAddress(http);
    if (proxy)
        checkParsed(*proxy);
    checkView(http);
    checkView(https);

    setVariable("http_proxy", http);
    setVariable("https_proxy", https);
    const platform::CurlRoute route = platform::routeFor(QStringLiteral("http://example.com/v"));
    const QString fetchProxy = lookup::GetProxy();
    // Without the variable the page fetch connects directly.
    FUZZ_CHECK(!http.isEmpty() || fetchProxy.isEmpty());
    FUZZ_CHECK(!fetchProxy.contains(QLatin1Char('@')));
    if (const std::optional<platform::ProxyServer> secure = platform::parseProxyAddress(https)) {
        const platform::CurlRoute secureRoute
            = platform::routeFor(QStringLiteral("https://example.com/v"));
        FUZZ_CHECK(secureRoute.proxy == "http://" + secure->hostPort().toStdString());
    }
    if (proxy) {
        FUZZ_CHECK(route.proxy == "http://" + proxy->hostPort().toStdString());
        FUZZ_CHECK(route.proxyUser == proxy->user.toStdString());
        FUZZ_CHECK(route.proxyPassword == proxy->password.toStdString());
        // The page fetch and the transfer reach the same host and port. A ";" would end the
        // entry of the registry's proxy list early: no host holds one.
        if (!proxy->host.contains(QLatin1Char(';'))) {
            const std::optional<LCWinsock::HttpRequestPlan> plan = LCWinsock::planHttpRequest(
                QStringLiteral("http://example.com/v"), QStringLiteral("GET"), fetchProxy, {});
            FUZZ_CHECK(plan && plan->host == proxy->host && plan->port == proxy->port);
        }
    }
    return 0;
}
