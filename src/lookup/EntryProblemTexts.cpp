// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/ListEntry.h"

#include "platform/Texts.h"

#include <optional>

namespace lookup {

namespace {

// Turns the result of adding a list entry into a message in two steps: the result is matched to a
// text, then that text is fetched in the wanted language.
std::optional<platform::Text> problemText(EntryResult result)
{
    switch (result) {
    case EntryResult::TitleMissing:
        return platform::Text::TitleMissing;
    case EntryResult::PageAddressMissing:
        return platform::Text::PageAddressMissing;
    case EntryResult::UnknownSite:
        return platform::Text::UnknownSite;
    case EntryResult::StreamMissing:
        return platform::Text::StreamMissing;
    // These two have no message; entryProblemText answers them with a null QString.
    case EntryResult::Added:
    case EntryResult::EmptyName:
        break;
    }
    return std::nullopt;
}

} // namespace

QString entryProblemText(EntryResult result, int languageIndex)
{
    const std::optional<platform::Text> text = problemText(result);
    if (!text)
        return QString();
    // An index outside the table, such as -1 or kLanguageCount, falls back to language 0.
    const bool known = languageIndex >= 0 && languageIndex < platform::kLanguageCount;
    return platform::translated(*text, known ? languageIndex : 0);
}

} // namespace lookup
