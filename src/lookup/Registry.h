// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RegistryView.h"

#include <QString>
#include <QVariant>

namespace platform {
class MessageBoxes;
}

namespace lookup {

// Reads single registry values by a type name. Results are variants: invalid when the
// value could not be read (missing key, missing value, value of another type), otherwise
// a QString for "String", an int (32-bit, signed) for "Dword" and a QByteArray for
// "Binary". Any other type name reads nothing.
namespace Registry {

// Opens the key in `registry`, runs QueryValue on it and closes it. A key that cannot be
// opened gives an invalid result, as the query then runs on no key.
QVariant GetRegValue(platform::RegistryView& registry, platform::MessageBoxes& boxes,
    platform::HKEY root, const QString& keyPath, const QString& valueName, const QString& typeName);

// A result that, taken as text, ends in a NUL loses that last character: stored strings
// carry their terminator. An unexpected fault shows a warning box in `boxes` ("<description>
// (QueryValue)", title "Error number <n>") and gives what was read so far.
QVariant QueryValue(platform::RegistryView& registry, platform::MessageBoxes& boxes,
    platform::HKEY key, const QString& valueName, const QString& typeName);

} // namespace Registry

} // namespace lookup
