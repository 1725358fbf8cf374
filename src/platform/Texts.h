// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace platform {

// The translated texts of the program: one table (TextTable.inc) of every text the user
// reads in the interface language, each as one string of five versions separated by commas,
// Turkish, Italian, Spanish, German and English, numbered 0 to 4 by the language index. The
// window, the list entry and the queue read their texts here; adding a text is one row of
// the table.

inline constexpr int kLanguageCount = 5;

// A name for every row of the table.
enum class Text {
#define TARNIC_CAPTION(name, control, versions) name,
#define TARNIC_FIELD(name, field, versions) name,
#define TARNIC_LIST_HEADER(name, versions) name,
#define TARNIC_TEXT(name, versions) name,
#include "platform/TextTable.inc"
};

// The stored string of a text: its five versions separated by commas.
const char* versionsOf(Text text);

// Item `index` of `source` split at every comma, numbered from 0, blanks left in place. An
// index past the last item, or below 0, gives the empty text.
QString itemOf(const QString& source, int index);

// Version `index` (0 Turkish ... 4 English) of a text; empty for an index outside 0 to 4.
QString translated(Text text, int index);

struct TextRow {
    Text text;
    const char* name; // as the table writes it
    const char* versions;
};

// Every row, in the order of the table.
const std::vector<TextRow>& textRows();

} // namespace platform
