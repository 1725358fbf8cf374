// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>

namespace platform {

// A read-only view of the one registry key the program reads: the current user's
// Internet settings. On this platform the proxy lives in the environment, so the key
// holds just two values made from it (see EnvironmentRegistry below); nothing else exists.
// The calls (RegistryView below) have the shape of registry calls (a key handle, a value's
// type and size, error codes), so the registry module above them reads a value the usual way:
// it learns the value's type and size (from a call without a buffer, or with one too small),
// then reads the value into a buffer of that size.

using HKEY = std::uintptr_t;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_INVALID_PARAMETER = 87;
constexpr long ERROR_MORE_DATA = 234;

inline QString internetSettingsKey()
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
}

struct RegistryValue {
    std::uint32_t type = 0;
    QByteArray data;
};

// A fault inside the registry layer that is neither "missing" nor "too small": the
// registry module reports it in a warning box with its number.
class RegistryError : public std::runtime_error {
public:
    RegistryError(int number, const QString& description)
        : std::runtime_error(description.toStdString())
        , number(number)
    {
    }
    int number;
};

// Where the view's values come from. Asked on every query, so a change of the
// environment is seen by the next fetch.
class RegistrySource {
public:
    virtual ~RegistrySource() = default;
    virtual bool hasKey(HKEY root, const QString& path) const = 0;
    virtual std::optional<RegistryValue> value(
        HKEY root, const QString& path, const QString& name) const = 0;
};

// HKCU\...\Internet Settings made from the environment:
//   "ProxyEnable" (Dword) 1 when http_proxy (or HTTP_PROXY) is set and not empty, else 0;
//   "ProxyServer" (String) "http=HOST:PORT" from it, followed by ";https=HOST:PORT" when
//   https_proxy (or HTTPS_PROXY) is set too; absent without http_proxy.
class EnvironmentRegistry : public RegistrySource {
public:
    bool hasKey(HKEY root, const QString& path) const override;
    std::optional<RegistryValue> value(
        HKEY root, const QString& path, const QString& name) const override;
};

// The registry calls over one source of values. Handles are this view's own; everything
// runs on the window's thread.
class RegistryView {
public:
    explicit RegistryView(const RegistrySource& source)
        : source_(source)
    {
    }

    // Opens a key (key names compared without letter case). The access mask is accepted and
    // ignored: nothing can be written through the view.
    long RegOpenKeyExA(HKEY root, const QString& subKey, std::uint32_t access, HKEY* result);

    // With data null: reports the value's type and size in bytes. With a buffer: copies the
    // value when *dataSize is large enough, else reports the size needed and ERROR_MORE_DATA.
    // Strings are stored with their terminating NUL, counted in the size, as the system does.
    long RegQueryValueExA(HKEY key, const QString& valueName, std::uint32_t* type,
        unsigned char* data, std::uint32_t* dataSize);

    long RegCloseKey(HKEY key);

private:
    struct OpenKey {
        HKEY root;
        QString path;
    };

    const RegistrySource& source_;
    std::map<HKEY, OpenKey> openKeys_;
    HKEY nextHandle_ = 0x100;
};

// HOST:PORT of a proxy address as the environment gives it, read as parseProxyAddress
// reads it (port 1080 when none is named, an IPv6 address in brackets). A value it cannot
// read is passed on without its scheme, what stands before its last "@" and its path, so
// the fetch that uses it fails and a password never reaches the view.
QByteArray proxyHostPort(const QByteArray& proxyAddress);

} // namespace platform
