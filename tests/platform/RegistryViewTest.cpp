// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegistryView.h"
#include "support/EnvironmentGuard.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace platform;

namespace {

// Clears the proxy variables for one test and restores them afterwards.
class RegistryViewTest : public ::testing::Test {
protected:
    EnvironmentRegistry settings;
    RegistryView view { settings };

    void SetUp() override
    {
        ASSERT_EQ(view.RegOpenKeyExA(HKEY_CURRENT_USER, internetSettingsKey(), 0x3F, &key),
            ERROR_SUCCESS);
    }
    void TearDown() override { view.RegCloseKey(key); }

    // The whole stored value, or nullopt with the error code in `error`.
    std::optional<QByteArray> raw(const QString& name, std::uint32_t* type = nullptr)
    {
        std::uint32_t size = 0;
        std::uint32_t kind = 0;
        error = view.RegQueryValueExA(key, name, &kind, nullptr, &size);
        if (error != ERROR_SUCCESS)
            return std::nullopt;
        QByteArray data(size, '\0');
        error = view.RegQueryValueExA(
            key, name, &kind, reinterpret_cast<unsigned char*>(data.data()), &size);
        if (error != ERROR_SUCCESS)
            return std::nullopt;
        if (type)
            *type = kind;
        return data;
    }

    std::uint32_t enableValue()
    {
        std::uint32_t type = 0;
        const auto data = raw("ProxyEnable", &type);
        EXPECT_TRUE(data && data->size() == 4 && type == REG_DWORD);
        std::uint32_t number = 0xDEAD;
        if (data && data->size() == 4)
            std::memcpy(&number, data->constData(), 4);
        return number;
    }

    HKEY key = 0;
    long error = 0;
    support::EnvironmentGuard environment { support::kProxyVariables };
};

TEST_F(RegistryViewTest, NoProxyVariables)
{
    EXPECT_EQ(enableValue(), 0u);
    EXPECT_FALSE(raw("ProxyServer"));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryViewTest, EnvironmentMapsToEnableAndServer)
{
    struct Case {
        const char* what;
        const char* httpProxy;
        const char* upperHttpProxy;
        const char* httpsProxy;
        std::uint32_t enable;
        const char* server; // nullptr: no ProxyServer value
    } const cases[] = {
        { "empty variable", "", nullptr, nullptr, 0, nullptr },
        { "scheme and trailing slash dropped", "http://a:3128/", nullptr, nullptr, 1,
            "http=a:3128" },
        { "user and password dropped", "http://user:pw@a:3128", nullptr, nullptr, 1,
            "http=a:3128" },
        { "password with @ in it", "http://us@r:p@ss@a:3128/", nullptr, nullptr, 1, "http=a:3128" },
        { "https too", "http://a:3128", nullptr, "https://u:secret@b:443/", 1,
            "http=a:3128;https=b:443" },
        { "https only", nullptr, nullptr, "http://b:443", 0, nullptr },
        { "upper-case name", nullptr, "http://c:8080/", nullptr, 1, "http=c:8080" },
        { "lower-case name wins", "http://a:1", "http://c:2", nullptr, 1, "http=a:1" },
        { "no port: 1080", "http://a", nullptr, nullptr, 1, "http=a:1080" },
        { "IPv6 address in brackets", "http://[::1]:3128/", nullptr, nullptr, 1,
            "http=[::1]:3128" },
        // Unreadable: passed on so the fetch fails, but without what stands before the "@".
        { "password with a / in it", "http://user:p/w@a:3128", nullptr, nullptr, 1, "http=a:3128" },
        { "password and a port with letters", "http://user:pw@a:31x", nullptr, nullptr, 1,
            "http=a:31x" },
    };
    for (const Case& c : cases) {
        for (const char* name : support::kProxyVariables)
            environment.unset(name);
        environment.setOrUnset("http_proxy", c.httpProxy);
        environment.setOrUnset("HTTP_PROXY", c.upperHttpProxy);
        environment.setOrUnset("https_proxy", c.httpsProxy);

        EXPECT_EQ(enableValue(), c.enable) << c.what;
        std::uint32_t type = 0;
        const auto server = raw("ProxyServer", &type);
        if (!c.server) {
            EXPECT_FALSE(server) << c.what;
            continue;
        }
        ASSERT_TRUE(server) << c.what;
        EXPECT_EQ(type, REG_SZ) << c.what;
        // Stored with its terminator, as the system stores strings.
        EXPECT_EQ(*server, QByteArray(c.server).append('\0')) << c.what;
        EXPECT_FALSE(server->contains("pw") || server->contains("secret") || server->contains("@")
            || server->contains("user") || server->contains("p/w"))
            << c.what;
    }
}

TEST_F(RegistryViewTest, NothingElseExists)
{
    qputenv("http_proxy", "http://a:3128");
    EXPECT_FALSE(raw("ProxyOverride"));
    EXPECT_FALSE(raw("AutoConfigURL"));
    HKEY other = 0;
    EXPECT_EQ(view.RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft", 0x3F, &other),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(view.RegOpenKeyExA(HKEY_CURRENT_USER + 1, internetSettingsKey(), 0x3F, &other),
        ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryViewTest, SmallBufferReportsTheSizeNeeded)
{
    qputenv("http_proxy", "http://a:3128");
    unsigned char one = 0;
    std::uint32_t size = 1;
    std::uint32_t type = 0;
    EXPECT_EQ(view.RegQueryValueExA(key, "ProxyServer", &type, &one, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u); // "http=a:3128" and its NUL
    EXPECT_EQ(type, REG_SZ);
}

TEST_F(RegistryViewTest, ClosedKeyCannotBeRead)
{
    HKEY second = 0;
    ASSERT_EQ(
        view.RegOpenKeyExA(HKEY_CURRENT_USER, internetSettingsKey(), 0x3F, &second), ERROR_SUCCESS);
    EXPECT_NE(second, key);
    EXPECT_EQ(view.RegCloseKey(second), ERROR_SUCCESS);
    std::uint32_t size = 0;
    EXPECT_EQ(view.RegQueryValueExA(second, "ProxyEnable", nullptr, nullptr, &size),
        ERROR_INVALID_HANDLE);
    EXPECT_EQ(view.RegCloseKey(second), ERROR_INVALID_HANDLE);
}

} // namespace
