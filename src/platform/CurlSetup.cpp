// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CurlSetup.h"

#include "platform/ProxySetting.h"

#include <mutex>
#include <optional>

namespace platform {

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlRoute routeFor(const QString& address)
{
    CurlRoute route;
    const bool secure
        = address.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QByteArray raw = proxyVariable(secure);
    if (raw.isEmpty())
        return route;
    route.noProxy = noProxyVariable().toStdString();
    const std::optional<ProxyServer> proxy = proxyFromEnvironment(secure);
    if (!proxy) {
        route.proxy = raw.toStdString();
        return route;
    }
    // The scheme stays: libcurl speaks TLS to a proxy named https://, and the login goes
    // inside that.
    route.proxy = (proxy->secure ? "https://" : "http://") + proxy->hostPort().toStdString();
    route.proxyUser = proxy->user.toStdString();
    route.proxyPassword = proxy->password.toStdString();
    return route;
}

namespace {

} // namespace

CURL* makeEasyHandle(const EasyHandleSetup& setup)
{
    initialiseCurl();
    CURL* easy = curl_easy_init();
    if (!easy)
        return nullptr;
    curl_easy_setopt(easy, CURLOPT_URL, setup.address.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tarnic");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A cancel must not wait for a name lookup still running on libcurl's resolver thread.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, setup.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kCurlReadBufferBytes);
    // A proxy's answer to CONNECT is not a head of the request.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    applyTrustedAuthorities(easy);
    applyRoute(easy, setup.route);
    if (setup.errorBuffer)
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, setup.errorBuffer);
    if (setup.headerLines)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, setup.headerLines);
    if (setup.onHeaderLine) {
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, setup.onHeaderLine);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, setup.headerReader);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, setup.onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, setup.bodyReader);
    if (setup.libcurlRedirects > 0) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, setup.libcurlRedirects);
    }
    if (setup.totalTimeoutMs > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, setup.totalTimeoutMs);
    return easy;
}

void applyTrustedAuthorities(CURL* easy)
{
    // OpenSSL's own variable names the authorities a program trusts instead of the system's
    // (a company's proxy with a certificate of its own, a test's authority); libcurl,
    // built with a fixed bundle, would not read it itself. Both the servers and an https://
    // proxy are checked against them.
    const QByteArray file = qgetenv("SSL_CERT_FILE");
    if (file.isEmpty())
        return;
    curl_easy_setopt(easy, CURLOPT_CAINFO, file.constData());
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, file.constData());
}

void applyRoute(CURL* easy, const CurlRoute& route)
{
    curl_easy_setopt(easy, CURLOPT_PROXY, route.proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, route.noProxy.c_str());
    const bool login = !route.proxyUser.empty() || !route.proxyPassword.empty();
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, login ? route.proxyUser.c_str() : nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, login ? route.proxyPassword.c_str() : nullptr);
}

} // namespace platform
