// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/Registry.h"

#include "platform/MessageBoxes.h"
#include "platform/TextDecoding.h"

#include <new>

namespace lookup {

namespace Registry {

using namespace platform;

namespace {

QVariant readString(RegistryView& registry, HKEY key, const QString& valueName)
{
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (registry.RegQueryValueExA(key, valueName, &type, nullptr, &size) != ERROR_SUCCESS
        || type != REG_SZ)
        return {};
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    if (registry.RegQueryValueExA(
            key, valueName, &type, reinterpret_cast<unsigned char*>(buffer.data()), &size)
        != ERROR_SUCCESS)
        return {};
    return platform::decodeSystemText(buffer.left(size));
}

QVariant readDword(RegistryView& registry, HKEY key, const QString& valueName)
{
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (registry.RegQueryValueExA(key, valueName, &type, nullptr, &size) != ERROR_SUCCESS
        || type != REG_DWORD)
        return {};
    std::uint32_t number = 0;
    size = sizeof number;
    if (registry.RegQueryValueExA(
            key, valueName, &type, reinterpret_cast<unsigned char*>(&number), &size)
        != ERROR_SUCCESS)
        return {};
    return static_cast<int>(static_cast<std::int32_t>(number));
}

QVariant readBinary(RegistryView& registry, HKEY key, const QString& valueName)
{
    std::uint32_t type = 0;
    QByteArray buffer(1, '\0');
    std::uint32_t size = 1;
    const long first = registry.RegQueryValueExA(
        key, valueName, &type, reinterpret_cast<unsigned char*>(buffer.data()), &size);
    if ((first != ERROR_SUCCESS && first != ERROR_MORE_DATA) || type != REG_BINARY)
        return {};
    buffer.resize(static_cast<qsizetype>(size));
    if (registry.RegQueryValueExA(
            key, valueName, &type, reinterpret_cast<unsigned char*>(buffer.data()), &size)
        != ERROR_SUCCESS)
        return {};
    buffer.truncate(static_cast<qsizetype>(size));
    return buffer;
}

void dropTrailingNul(QVariant& result)
{
    if (result.typeId() == QMetaType::QString) {
        QString text = result.toString();
        if (text.endsWith(QChar(0))) {
            text.chop(1);
            result = text;
        }
    } else if (result.typeId() == QMetaType::QByteArray) {
        QByteArray bytes = result.toByteArray();
        if (bytes.endsWith('\0')) {
            bytes.chop(1);
            result = bytes;
        }
    }
}

void reportFault(MessageBoxes& boxes, int number, const QString& description)
{
    MsgBox(boxes, description + QStringLiteral(" (QueryValue)"), BoxIcon::Warning,
        QStringLiteral("Error number %1").arg(number));
}

} // namespace

QVariant QueryValue(RegistryView& registry, MessageBoxes& boxes, HKEY key, const QString& valueName,
    const QString& typeName)
{
    QVariant result;
    try {
        if (typeName == QLatin1String("String"))
            result = readString(registry, key, valueName);
        else if (typeName == QLatin1String("Dword"))
            result = readDword(registry, key, valueName);
        else if (typeName == QLatin1String("Binary"))
            result = readBinary(registry, key, valueName);
        dropTrailingNul(result);
    } catch (const RegistryError& error) {
        reportFault(boxes, error.number, QString::fromStdString(error.what()));
    } catch (const std::bad_alloc&) {
        reportFault(boxes, 7, QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        reportFault(boxes, 51, QString::fromStdString(error.what()));
    }
    return result;
}

QVariant GetRegValue(RegistryView& registry, MessageBoxes& boxes, HKEY root, const QString& keyPath,
    const QString& valueName, const QString& typeName)
{
    // The access asked for is the one the program always asked for (query, set, create
    // sub-key, enumerate, notify, create link); the view only reads.
    constexpr std::uint32_t access = 0x3F;
    HKEY key = 0;
    registry.RegOpenKeyExA(root, keyPath, access, &key);
    const QVariant result = QueryValue(registry, boxes, key, valueName, typeName);
    registry.RegCloseKey(key);
    return result;
}

} // namespace Registry

} // namespace lookup
