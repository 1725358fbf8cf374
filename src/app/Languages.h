// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace app {

// The interface languages: Turkish, Italian, Spanish, German and English, numbered 0 to 4.
// Every translated text is one string holding the five versions separated by commas, in
// that order (the program's table of them is platform/Texts.h); the language index picks
// one through itemgetir. The choice is remembered in the per-user settings store.
namespace languages {

// Item `index` of `source` split at every comma, numbered from 0, blanks left in place.
// An index past the last item gives the empty text.
QString itemgetir(const QString& source, int index);

// The decimal sign of language `index`: a comma in Turkish, Italian, Spanish and German, a
// point in English.
QChar decimalSign(int index);

// The per-user settings store entry that remembers the language.
extern const char* const kSettingsApplication; // "dedividizorariri"
extern const char* const kSettingsSection; // "Settings"
extern const char* const kSettingsKey; // "Language"

// The index a stored value names: "0" to "4". Anything else (an entry edited from outside)
// falls back to Turkish, 0.
int languageIndexFromSetting(const QString& stored);

// The remembered language, Turkish when nothing is stored.
int savedLanguageIndex();
void saveLanguageIndex(int index);

} // namespace languages

} // namespace app
