// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/GetProxy.h"

#include "FakeRegistry.h"
#include "support/EnvironmentGuard.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using lookup::GetProxy;

// Checks which proxy GetProxy finds, first from registry values a test makes up and then from
// environment variables read through EnvironmentRegistry. Both tables run the same function and
// differ only in the source handed to it. The expected text is the http proxy as host:port, or
// empty when none is to be used. The message boxes come from one shared recorder, so a test that
// looks at them has to empty it first.
struct RegistryCase {
    const char* what;
    std::optional<std::uint32_t> enable; // nullopt: no "ProxyEnable" value
    std::optional<QByteArray> server; // nullopt: no "ProxyServer" value
    const char* expected;
};

// Registry strings carry their terminator as data, while the one QByteArray keeps for itself is
// not in its size. "p:8080" becomes seven bytes.
QByteArray terminated(const char* text)
{
    return QByteArray(text).append('\0');
}

TEST(GetProxy, ReadsTheBrowserSettings)
{
    // A list without an http entry is returned whole, but an http entry that is there and empty
    // gives an empty result. In "https=b:443;http=a:3128" the name has to match a whole entry
    // name, so the second entry is taken.
    const RegistryCase cases[] = {
        { "switched off with a server present", 0, terminated("p:8080"), "" },
        { "one server for all protocols", 1, terminated("p:8080"), "p:8080" },
        { "http entry first", 1, terminated("http=a:3128;https=b:443"), "a:3128" },
        { "http entry after another", 1, terminated("ftp=f:21;http=a:3128"), "a:3128" },
        { "entry name in capitals", 1, terminated("HTTP=a:3128"), "a:3128" },
        { "no http entry is passed on whole", 1, terminated("https=b:443"), "https=b:443" },
        { "no server value at all", 1, std::nullopt, "" },
        { "no enable value at all", std::nullopt, terminated("p:8080"), "" },
        { "any non-zero number switches it on", 0xFFFFFFFFu, terminated("p:8080"), "p:8080" },
        { "not checked for host:port", 1, terminated("just-a-name"), "just-a-name" },
        { "https= is not mistaken for http=", 1, terminated("https=b:443;http=a:3128"), "a:3128" },
        { "empty http entry", 1, terminated("http=;https=b:443"), "" },
    };
    for (const RegistryCase& c : cases) {
        // A new registry for each row, so a value set by one row cannot answer for a row that
        // leaves it out.
        support::FakeRegistry registry;
        // A missing value is left out, not stored as 0, so the row tests the lookup that finds
        // nothing.
        if (c.enable)
            registry.setDword("ProxyEnable", *c.enable);
        if (c.server)
            registry.setString("ProxyServer", *c.server);
        EXPECT_EQ(GetProxy(registry, support::RecordingMessageBoxes::current()),
            QString::fromLatin1(c.expected))
            << c.what;
    }
}

struct EnvironmentCase {
    const char* what;
    const char* httpProxy; // nullptr: unset
    const char* httpsProxy; // nullptr: unset
    const char* expected;
};

TEST(GetProxy, FollowsTheEnvironment)
{
    // The recorder outlives a test, so boxes from an earlier one would fail the check at the end.
    support::RecordingMessageBoxes::current().boxes.clear();
    const EnvironmentCase cases[] = {
        { "unset", nullptr, nullptr, "" },
        { "empty", "", nullptr, "" },
        { "address with scheme and trailing slash", "http://a:3128/", nullptr, "a:3128" },
        { "user and password are dropped", "http://user:pw@a:3128", nullptr, "a:3128" },
        { "bare host and port", "a:3128", nullptr, "a:3128" },
        { "https_proxy only", nullptr, "http://b:443", "" },
        { "both set: the http entry is used", "http://a:3128", "http://b:443/", "a:3128" },
        { "a path after the port is dropped", "http://a:3128/proxy", nullptr, "a:3128" },
    };
    for (const EnvironmentCase& c : cases) {
        support::EnvironmentGuard environment { support::kProxyVariables };
        // Both variables are set or unset in each row, so none carries over from the row before.
        environment.setOrUnset("http_proxy", c.httpProxy);
        environment.setOrUnset("https_proxy", c.httpsProxy);
        EXPECT_EQ(
            GetProxy(platform::EnvironmentRegistry(), support::RecordingMessageBoxes::current()),
            QString::fromLatin1(c.expected))
            << c.what;
    }
    EXPECT_TRUE(support::RecordingMessageBoxes::current().boxes.empty());
}

TEST(GetProxy, UpperCaseVariableIsReadToo)
{
    support::EnvironmentGuard environment { support::kProxyVariables };
    // Only the upper-case name is set, and its value loses the scheme and slash just the same.
    environment.setOrUnset("HTTP_PROXY", "http://c:8080/");
    EXPECT_EQ(GetProxy(platform::EnvironmentRegistry(), support::RecordingMessageBoxes::current()),
        QStringLiteral("c:8080"));
}

} // namespace
