// The one reading of a proxy variable's value: which forms give which host and port, where
// the user name and password go, and which values are refused.

#include "platform/ProxySetting.h"

#include "support/EnvironmentGuard.h"

#include <gtest/gtest.h>

using platform::parseProxyAddress;

namespace {

TEST(ProxySetting, ReadsEveryFormOfTheVariable)
{
    struct Case {
        const char* value;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* hostPort;
    };
    const Case cases[] = {
        { "proxy.test:3128", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "http://proxy.test:3128", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "http://proxy.test:3128/", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "HTTP://proxy.test:3128/pac?x=1", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "http://proxy.test:3128?x=1", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "  http://proxy.test:3128\n", "proxy.test", 3128, "", "", "proxy.test:3128" },
        { "http://proxy.test", "proxy.test", 1080, "", "", "proxy.test:1080" },
        { "http://proxy.test/", "proxy.test", 1080, "", "", "proxy.test:1080" },
        { "proxy.test", "proxy.test", 1080, "", "", "proxy.test:1080" },
        { "http://10.0.0.1:65535", "10.0.0.1", 65535, "", "", "10.0.0.1:65535" },
        { "http://user:pass@proxy.test:3128", "proxy.test", 3128, "user", "pass",
            "proxy.test:3128" },
        { "http://user@proxy.test:3128", "proxy.test", 3128, "user", "", "proxy.test:3128" },
        { "http://us%40r:p%3A%2Fss@proxy.test:3128/", "proxy.test", 3128, "us@r", "p:/ss",
            "proxy.test:3128" },
        { "http://us@r:p@ss@proxy.test", "proxy.test", 1080, "us@r", "p@ss", "proxy.test:1080" },
        { "http://[::1]:3128", "::1", 3128, "", "", "[::1]:3128" },
        { "http://[::1]", "::1", 1080, "", "", "[::1]:1080" },
        { "[fe80::1]:8080/", "fe80::1", 8080, "", "", "[fe80::1]:8080" },
        { "http://user:pass@[::1]:3128", "::1", 3128, "user", "pass", "[::1]:3128" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto proxy = parseProxyAddress(c.value);
        ASSERT_TRUE(proxy.has_value());
        EXPECT_EQ(proxy->host, QString::fromUtf8(c.host));
        EXPECT_EQ(proxy->port, c.port);
        EXPECT_EQ(proxy->user, QString::fromUtf8(c.user));
        EXPECT_EQ(proxy->password, QString::fromUtf8(c.password));
        EXPECT_EQ(proxy->hostPort(), QString::fromUtf8(c.hostPort));
    }
}

TEST(ProxySetting, RefusesValuesWithoutAUsableHostAndPort)
{
    const char* const values[] = {
        "",
        "   ",
        "http://",
        "http:///",
        "http://user:pass@",
        "http://user:pass@:3128",
        "http://proxy.test:",
        "http://proxy.test:abc",
        "http://proxy.test:3128abc",
        "http://proxy.test:0",
        "http://proxy.test:65536",
        "http://proxy.test:-1",
        "http://[::1",
        "http://[::1]3128",
        "http://[]:3128",
    };
    for (const char* value : values)
        EXPECT_FALSE(parseProxyAddress(value).has_value()) << '"' << value << '"';
}

TEST(ProxySetting, LowerCaseVariableFirstThenUpperCase)
{
    struct Case {
        const char* what;
        const char* lower;
        const char* upper;
        const char* expected; // hostPort, or nullptr for no proxy
    };
    const Case cases[] = {
        { "neither", nullptr, nullptr, nullptr },
        { "lower only", "http://a.test:1", nullptr, "a.test:1" },
        { "upper only", nullptr, "http://b.test:2", "b.test:2" },
        { "both: lower wins", "http://a.test:1", "http://b.test:2", "a.test:1" },
        { "empty lower: upper", "", "http://b.test:2", "b.test:2" },
    };
    for (const bool secure : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (secure ? ", https" : ", http"));
            support::EnvironmentGuard environment { support::kProxyVariables };
            environment.setOrUnset(secure ? "https_proxy" : "http_proxy", c.lower);
            environment.setOrUnset(secure ? "HTTPS_PROXY" : "HTTP_PROXY", c.upper);
            // The other scheme's variable is not read.
            environment.setOrUnset(secure ? "http_proxy" : "https_proxy", "other.test:9");
            const auto proxy = platform::proxyFromEnvironment(secure);
            if (!c.expected) {
                EXPECT_FALSE(proxy.has_value());
                continue;
            }
            ASSERT_TRUE(proxy.has_value());
            EXPECT_EQ(proxy->hostPort(), QString::fromLatin1(c.expected));
        }
    }
}

} // namespace
