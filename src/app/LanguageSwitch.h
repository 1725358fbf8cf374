// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the language switch needs of the window: a place for each translated text, the
// address box and the list. The window implements it over its controls.
class LanguageHost {
public:
    // Where a translated text goes: the caption of a control (named after the control), the
    // list's header, or one of the window's status texts.
    enum class Place {
        Label3,
        Label1,
        Label4,
        Label2,
        cmdGet,
        Label9,
        Command1,
        Check1,
        ListHeader,
        FinishedText,
        WaitingText,
        ConvertingText,
        EnterAddressText,
        BadAddressText,
        FoundText,
        SearchingText,
        NotFoundText,
        FailedText,
    };

    virtual ~LanguageHost() = default;

    virtual void setTranslatedText(Place place, const QString& text) = 0;
    // The language the window's texts come from (0 Turkish ... 4 English).
    virtual void setLanguageIndex(int index) = 0;
    // The address box (txtURL): what leaving it does (an empty box shows the placeholder in
    // grey), its text, and what an edit does (the add button is disabled).
    virtual void leaveAddressBox() = 0;
    virtual void setAddressText(const QString& text) = 0;
    virtual void addressEdited() = 0;
    // The list takes the focus, and is laid out again.
    virtual void focusList() = 0;
    virtual void layOutList() = 0;
};

// Switches the window to language `index` (0 Turkish ... 4 English): every translated caption,
// the eight text fields and the list header; the address box shows the new placeholder (which
// disables the add button); the index is remembered in the settings store; the list is laid
// out again. Texts already in the list and the status line are left as they are.
void switchLanguage(LanguageHost& window, int index);
