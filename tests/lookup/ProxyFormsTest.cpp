// SPDX-License-Identifier: GPL-3.0-or-later
// Every form of the proxy variable reaches the same host and port on both roads: the page
// fetch's (registry view, GetProxy, the request plan) and the stream transfer's
// (platform::proxyFromEnvironment); both send the same login, which the page fetch puts
// into the proxy's header only and the registry view never holds.

#include "lookup/GetProxy.h"
#include "lookup/HttpRequestPlan.h"
#include "lookup/PageFetchRoute.h"
#include "lookup/Registry.h"
#include "platform/ProxySetting.h"
#include "support/EnvironmentGuard.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

namespace {

TEST(ProxyForms, PageFetchAndTransferReachTheSameProxy)
{
    struct Form {
        const char* value;
        const char* host;
        int port;
    };
    const Form forms[] = {
        { "http://proxy.test:3128", "proxy.test", 3128 },
        { "http://proxy.test:3128/", "proxy.test", 3128 },
        { "proxy.test:3128", "proxy.test", 3128 },
        { "http://kullanici:gizli@proxy.test:3128", "proxy.test", 3128 },
        { "http://proxy.test", "proxy.test", 1080 },
        { "http://[::1]:3128", "::1", 3128 },
        { "http://kullanici:gizli@[::1]", "::1", 1080 },
    };
    support::RecordingMessageBoxes::current().boxes.clear();
    for (const char* variable : { "http_proxy", "HTTP_PROXY" }) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(variable) + "=" + form.value);
            support::EnvironmentGuard environment { support::kProxyVariables };
            environment.setOrUnset(variable, form.value);

            const auto transfer = platform::proxyFromEnvironment(false);
            ASSERT_TRUE(transfer.has_value());
            EXPECT_EQ(transfer->host, QString::fromLatin1(form.host));
            EXPECT_EQ(transfer->port, form.port);

            const platform::EnvironmentRegistry settings;
            platform::RegistryView view(settings);
            const QString server
                = lookup::Registry::GetRegValue(view, support::RecordingMessageBoxes::current(),
                    platform::HKEY_CURRENT_USER, platform::internetSettingsKey(),
                    QStringLiteral("ProxyServer"), QStringLiteral("String"))
                      .toString();
            const QString proxy
                = lookup::GetProxy(settings, support::RecordingMessageBoxes::current());
            EXPECT_EQ(server, QLatin1String("http=") + proxy);
            const auto plan
                = lookup::LCWinsock::planHttpRequest(QStringLiteral("www.youtube.com/watch?v=1"),
                    QStringLiteral("GET"), proxy, QString());
            ASSERT_TRUE(plan.has_value());
            EXPECT_EQ(plan->host, transfer->host);
            EXPECT_EQ(plan->port, transfer->port);
            EXPECT_EQ(plan->target, QStringLiteral("http://www.youtube.com/watch?v=1"));

            const lookup::PageFetchRoute route
                = lookup::pageFetchRoute(QStringLiteral("www.youtube.com/watch?v=1"), settings,
                    support::RecordingMessageBoxes::current());
            EXPECT_EQ(route.proxy, proxy);
            EXPECT_EQ(route.login.user, transfer->user);
            EXPECT_EQ(route.login.password, transfer->password);
            const auto sent
                = lookup::LCWinsock::planHttpRequest(QStringLiteral("www.youtube.com/watch?v=1"),
                    QStringLiteral("GET"), route.proxy, QString(), route.login);
            ASSERT_TRUE(sent.has_value());
            EXPECT_EQ(sent->request.contains("\r\nProxy-Authorization: Basic "),
                !transfer->user.isEmpty());

            for (const char* secret : { "kullanici", "gizli", "@" }) {
                EXPECT_FALSE(server.contains(QLatin1String(secret))) << secret;
                EXPECT_FALSE(plan->request.contains(secret)) << secret;
                EXPECT_FALSE(sent->request.contains(secret)) << secret;
            }
        }
    }
    EXPECT_TRUE(support::RecordingMessageBoxes::current().boxes.empty());
}

} // namespace
