// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// The per-user settings store: a text value by application, section and key. Stored with
// QSettings under organisation and application name `application`, so the program's entry
// lands in ~/.config/<application>/<application>.conf, group `section`.
QString GetSetting(const QString& application, const QString& section, const QString& key,
    const QString& defaultValue = {});
void SaveSetting(
    const QString& application, const QString& section, const QString& key, const QString& value);

} // namespace platform
