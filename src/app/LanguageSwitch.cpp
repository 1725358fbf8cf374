// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LanguageSwitch.h"

#include "app/Languages.h"

using languages::itemgetir;
using Place = LanguageHost::Place;

namespace {

struct TranslatedTarget {
    const char* const* texts;
    Place place;
};

// In the order the texts are applied; the list header has its place among them.
const TranslatedTarget kTargets[] = {
    { &languages::kLabel3Caption, Place::Label3 },
    { &languages::kLabel1Caption, Place::Label1 },
    { &languages::kLabel4Caption, Place::Label4 },
    { &languages::kLabel2Caption, Place::Label2 },
    { &languages::kCmdGetCaption, Place::cmdGet },
    { &languages::kLabel9Caption, Place::Label9 },
    { &languages::kCommand1Caption, Place::Command1 },
    { &languages::kCheck1Caption, Place::Check1 },
    { &languages::kFinishedTexts, Place::FinishedText },
    { &languages::kListHeaders, Place::ListHeader },
    { &languages::kWaitingTexts, Place::WaitingText },
    { &languages::kConvertingTexts, Place::ConvertingText },
    { &languages::kEnterAddressTexts, Place::EnterAddressText },
    { &languages::kBadAddressTexts, Place::BadAddressText },
    { &languages::kFoundTexts, Place::FoundText },
    { &languages::kSearchingTexts, Place::SearchingText },
    { &languages::kNotFoundTexts, Place::NotFoundText },
    { &languages::kFailedTexts, Place::FailedText },
};

} // namespace

void switchLanguage(LanguageHost& window, int index)
{
    window.setLanguageIndex(index);
    for (const TranslatedTarget& target : kTargets)
        window.setTranslatedText(target.place, itemgetir(QString::fromUtf8(*target.texts), index));

    // An empty box turns grey with the new placeholder; then the placeholder replaces
    // whatever the box held, without touching its colour. Setting the text counts as an edit
    // even when it is unchanged, so the add button always ends disabled.
    window.leaveAddressBox();
    window.setAddressText(itemgetir(QString::fromUtf8(languages::kEnterAddressTexts), index));
    window.addressEdited();

    languages::saveLanguageIndex(index);

    // Harmless while the window is not shown yet: the focus request is simply not granted.
    window.focusList();
    window.layOutList();
}
