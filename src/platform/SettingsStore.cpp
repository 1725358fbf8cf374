// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"

#include <QSettings>

namespace platform {

// Reads and writes text settings through a QSettings opened anew for each call. Both functions
// build the same "section/key" name, so a saved value is found again; an absent one gives
// defaultValue.
QString GetSetting(const QString& application, const QString& section, const QString& key,
    const QString& defaultValue)
{
    QSettings settings(application, application);
    return settings.value(section + QLatin1Char('/') + key, defaultValue).toString();
}

void SaveSetting(
    const QString& application, const QString& section, const QString& key, const QString& value)
{
    QSettings settings(application, application);
    settings.setValue(section + QLatin1Char('/') + key, value);
    // Writes the change out now and picks up changes made by other processes.
    settings.sync();
}

} // namespace platform
