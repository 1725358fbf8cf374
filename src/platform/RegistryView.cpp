// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegistryView.h"

#include "platform/ProxySetting.h"

#include <QtGlobal>

#include <cstring>

namespace platform {

QByteArray proxyHostPort(const QByteArray& proxyAddress)
{
    // One reading of the variable for every path; a value it cannot read is passed on as
    // it stands, so the fetch that uses it fails visibly instead of going direct.
    if (const std::optional<ProxyServer> proxy = parseProxyAddress(proxyAddress))
        return proxy->hostPort().toUtf8();
    // Whatever stands before the last "@" may be a user name or password, also when a "/"
    // in it made the value unreadable: it goes before the host part is looked for.
    return hostPartOf(proxyAddress.mid(proxyAddress.lastIndexOf('@') + 1)).hostPort;
}

bool EnvironmentRegistry::hasKey(HKEY root, const QString& path) const
{
    return root == HKEY_CURRENT_USER
        && path.compare(internetSettingsKey(), Qt::CaseInsensitive) == 0;
}

std::optional<RegistryValue> EnvironmentRegistry::value(
    HKEY root, const QString& path, const QString& name) const
{
    if (!hasKey(root, path))
        return std::nullopt;
    const QByteArray http = proxyVariable(false);
    if (name.compare(QLatin1String("ProxyEnable"), Qt::CaseInsensitive) == 0) {
        const std::uint32_t enabled = http.isEmpty() ? 0 : 1;
        QByteArray data(sizeof enabled, '\0');
        std::memcpy(data.data(), &enabled, sizeof enabled);
        return RegistryValue { REG_DWORD, data };
    }
    if (name.compare(QLatin1String("ProxyServer"), Qt::CaseInsensitive) == 0 && !http.isEmpty()) {
        QByteArray server = "http=" + proxyHostPort(http);
        const QByteArray https = proxyVariable(true);
        if (!https.isEmpty())
            server += ";https=" + proxyHostPort(https);
        server.append('\0');
        return RegistryValue { REG_SZ, server };
    }
    return std::nullopt;
}

long RegistryView::RegOpenKeyExA(
    HKEY root, const QString& subKey, std::uint32_t /*access*/, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_HANDLE;
    *result = 0;
    if (!source_.hasKey(root, subKey))
        return ERROR_FILE_NOT_FOUND;
    const HKEY handle = nextHandle_++;
    openKeys_[handle] = OpenKey { root, subKey };
    *result = handle;
    return ERROR_SUCCESS;
}

long RegistryView::RegQueryValueExA(HKEY key, const QString& valueName, std::uint32_t* type,
    unsigned char* data, std::uint32_t* dataSize)
{
    const auto open = openKeys_.find(key);
    if (open == openKeys_.end())
        return ERROR_INVALID_HANDLE;
    const std::optional<RegistryValue> value
        = source_.value(open->second.root, open->second.path, valueName);
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value->type;
    const auto size = static_cast<std::uint32_t>(value->data.size());
    if (!data) {
        if (dataSize)
            *dataSize = size;
        return ERROR_SUCCESS;
    }
    if (!dataSize)
        return ERROR_INVALID_PARAMETER;
    const std::uint32_t room = *dataSize;
    *dataSize = size;
    if (room < size)
        return ERROR_MORE_DATA;
    if (size > 0)
        std::memcpy(data, value->data.constData(), size);
    return ERROR_SUCCESS;
}

long RegistryView::RegCloseKey(HKEY key)
{
    return openKeys_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // namespace platform
