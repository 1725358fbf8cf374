// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Languages.h"

#include "platform/SettingsStore.h"
#include "platform/Texts.h"

#include <QStringList>

namespace app {

namespace languages {

// Maps a language index to the text and decimal sign that go with it, and keeps the index in the
// settings store as decimal text. Loading and saving use the same three names, so a saved choice
// is found again, and a loaded value is checked before it is returned.
const char* const kSettingsApplication = "dedividizorariri";
const char* const kSettingsSection = "Settings";
const char* const kSettingsKey = "Language";

QString itemgetir(const QString& source, int index)
{
    return platform::itemOf(source, index);
}

QChar decimalSign(int index)
{
    constexpr int kEnglish = 4;
    return index == kEnglish ? QLatin1Char('.') : QLatin1Char(',');
}

int languageIndexFromSetting(const QString& stored)
{
    static const QStringList valid = { QStringLiteral("0"), QStringLiteral("1"),
        QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4") };
    // Position equals value here, so the list must stay in numeric order. "3" gives 3, while "7"
    // or "03" is not found, gives -1 and becomes 0.
    const int index = int(valid.indexOf(stored));
    return index < 0 ? 0 : index;
}

int savedLanguageIndex()
{
    return languageIndexFromSetting(platform::GetSetting(QString::fromLatin1(kSettingsApplication),
        QString::fromLatin1(kSettingsSection), QString::fromLatin1(kSettingsKey),
        QStringLiteral("0")));
}

void saveLanguageIndex(int index)
{
    platform::SaveSetting(QString::fromLatin1(kSettingsApplication),
        QString::fromLatin1(kSettingsSection), QString::fromLatin1(kSettingsKey),
        QString::number(index));
}

} // namespace languages

} // namespace app
