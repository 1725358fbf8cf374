// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WindowFields.h"

#include <QString>

#include <vector>

namespace app {

// One row of the language switch: a translated text and where it goes.
struct SwitchedText {
    enum class Target {
        Caption, // the text of the control named `control`
        Field, // the window-level field `field`
        ListHeader, // the download list's header
    };
    Target target;
    const char* control; // the control's objectName, for a caption
    QString WindowFields::*field; // for a field
    const char* versions; // the five versions, separated by commas
};

// The switch's rows of the program's text table (platform/TextTable.inc), in its order.
const std::vector<SwitchedText>& languageSwitchRows();

// What the language switch needs of the window: its controls by name, its fields, the
// address box and the list. The window implements it over its controls.
class LanguageHost {
public:
    virtual ~LanguageHost() = default;

    // Writes `text` into the text of the control of that objectName.
    virtual void setCaption(const char* control, const QString& text) = 0;
    virtual WindowFields& fields() = 0;
    virtual void setListHeader(const QString& text) = 0;
    // The address box (txtURL): what leaving it does (an empty box shows the placeholder in
    // grey), its text, and what an edit does (the add button is disabled).
    virtual void leaveAddressBox() = 0;
    virtual void setAddressText(const QString& text) = 0;
    virtual void addressEdited() = 0;
    // The list takes the focus, and is laid out again.
    virtual void focusList() = 0;
    virtual void layOutList() = 0;
};

// Switches the window to language `index` (0 Turkish ... 4 English): every row of `rows`, in
// their order, then the language index; the address box shows the new placeholder (which
// disables the add button); the index is remembered in the settings store; the list is laid
// out again. Texts already in the list and the status line are left as they are.
void switchLanguage(LanguageHost& window, const std::vector<SwitchedText>& rows, int index);

} // namespace app
