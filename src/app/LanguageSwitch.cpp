// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LanguageSwitch.h"

#include "app/Languages.h"
#include "platform/Texts.h"

namespace app {

using languages::itemgetir;
using Target = SwitchedText::Target;

const std::vector<SwitchedText>& languageSwitchRows()
{
    using platform::Text;
    using platform::versionsOf;
    static const std::vector<SwitchedText> rows = {
#define TARNIC_CAPTION(name, control, versions)                                                    \
    { Target::Caption, #control, nullptr, versionsOf(Text::name) },
#define TARNIC_FIELD(name, field, versions)                                                        \
    { Target::Field, nullptr, &WindowFields::field, versionsOf(Text::name) },
#define TARNIC_LIST_HEADER(name, versions)                                                         \
    { Target::ListHeader, nullptr, nullptr, versionsOf(Text::name) },
#define TARNIC_TEXT(name, versions)
#include "platform/TextTable.inc"
    };
    return rows;
}

namespace {

void apply(LanguageHost& window, const SwitchedText& row, const QString& text)
{
    switch (row.target) {
    case Target::Caption:
        return window.setCaption(row.control, text);
    case Target::Field:
        window.fields().*row.field = text;
        return;
    case Target::ListHeader:
        return window.setListHeader(text);
    }
}

} // namespace

void switchLanguage(LanguageHost& window, const std::vector<SwitchedText>& rows, int index)
{
    for (const SwitchedText& row : rows)
        apply(window, row, itemgetir(QString::fromUtf8(row.versions), index));
    window.fields().languageIndex = index;

    // An empty box turns grey with the new placeholder; then the placeholder replaces
    // whatever the box held, without touching its colour. Setting the text counts as an edit
    // even when it is unchanged, so the add button always ends disabled.
    window.leaveAddressBox();
    window.setAddressText(window.fields().enterAddressText);
    window.addressEdited();

    languages::saveLanguageIndex(index);

    // Harmless while the window is not shown yet: the focus request is simply not granted.
    window.focusList();
    window.layOutList();
}

} // namespace app
