// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RegistryView.h"

#include <QMap>
#include <QString>

#include <cstring>

namespace support {

// Registry values a test chooses, for a test to hand to what reads them. Only
// HKCU\...\Internet Settings exists; a value named in `faulty` throws when read.
class FakeRegistry : public platform::RegistrySource {
public:
    // The bytes are stored as given, so the caller adds the terminator. Names are kept in lower
    // case because registry names ignore case; setting a name again replaces its value and type.
    void setString(const QString& name, const QByteArray& textWithTerminator)
    {
        values[name.toLower()] = { platform::REG_SZ, textWithTerminator };
    }
    void setDword(const QString& name, std::uint32_t number)
    {
        QByteArray data(4, '\0');
        // Copies the number in the machine's own byte order, always four bytes long.
        std::memcpy(data.data(), &number, 4);
        values[name.toLower()] = { platform::REG_DWORD, data };
    }
    void setBinary(const QString& name, const QByteArray& bytes)
    {
        values[name.toLower()] = { platform::REG_BINARY, bytes };
    }

    bool hasKey(platform::HKEY root, const QString& path) const override
    {
        return root == platform::HKEY_CURRENT_USER
            && path.compare(platform::internetSettingsKey(), Qt::CaseInsensitive) == 0;
    }
    std::optional<platform::RegistryValue> value(
        platform::HKEY root, const QString& path, const QString& name) const override
    {
        // The key is checked first, then the faulty name, then the table. A faulty name therefore
        // throws even when no value was set for it, while a value that is merely absent gives
        // nullopt.
        if (!hasKey(root, path))
            return std::nullopt;
        if (name.compare(faulty, Qt::CaseInsensitive) == 0)
            throw platform::RegistryError(5, QStringLiteral("Access is denied."));
        const auto it = values.find(name.toLower());
        if (it == values.end())
            return std::nullopt;
        return *it;
    }

    QMap<QString, platform::RegistryValue> values;
    QString faulty;
};

} // namespace support
