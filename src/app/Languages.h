// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The interface languages: Turkish, Italian, Spanish, German and English, numbered 0 to 4.
// Every translated text is one string holding the five versions separated by commas, in
// that order; the language index picks one through itemgetir. Some versions end in a blank
// that belongs to the text, and foundText and notFoundText carry an unused sixth, empty item.
namespace languages {

constexpr int kLanguageCount = 5;

// Item `index` of `source` split at every comma, numbered from 0, blanks left in place.
// An index past the last item gives the empty text.
QString itemgetir(const QString& source, int index);

// The translated texts, in the order the language switch applies them.
extern const char* const kLabel3Caption;
extern const char* const kLabel1Caption;
extern const char* const kLabel4Caption;
extern const char* const kLabel2Caption;
extern const char* const kCmdGetCaption;
extern const char* const kLabel9Caption;
extern const char* const kCommand1Caption;
extern const char* const kCheck1Caption;
extern const char* const kFinishedTexts;
extern const char* const kListHeaders; // naming columns 0 to 9 of the download list
extern const char* const kWaitingTexts;
extern const char* const kConvertingTexts;
extern const char* const kEnterAddressTexts;
extern const char* const kBadAddressTexts;
extern const char* const kFoundTexts;
extern const char* const kSearchingTexts;
extern const char* const kNotFoundTexts;
// Status of a list row whose download or conversion failed; none of these occurs in the
// waiting texts, so a failed row is taken again only when the user tries it again.
extern const char* const kFailedTexts;
// The status line's word when no encoder is found: rows fail instead of downloading. Read
// where it is shown, not applied by the language switch.
extern const char* const kEncoderMissingTexts;

// The status line's word when the desktop could not open a link's target (no program
// opens it there); read where it is shown.
extern const char* const kLinkNotOpenedTexts;

// Status of a row the user cancelled. None of these occurs in the waiting texts, so the
// queue never takes a cancelled row again unless the user tries it again.
extern const char* const kCancelledTexts;
// The items of the menu on a row of the download list, read when the menu opens.
extern const char* const kCancelRowTexts;
extern const char* const kTryRowAgainTexts;
extern const char* const kOpenVideoTexts;
extern const char* const kShowInFolderTexts;
extern const char* const kCopyPageAddressTexts;
// The status line's word when a finished row's video is no longer in the videos folder.
extern const char* const kVideoMissingTexts;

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
