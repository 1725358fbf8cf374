// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Texts.h"

namespace platform {

// Builds the table of translated texts once, on the first call, and looks versions up in it.
// translated fetches a row's string through versionsOf, and itemOf cuts out the version wanted.
const std::vector<TextRow>& textRows()
{
    static const std::vector<TextRow> rows = {
#define TARNIC_CAPTION(name, control, versions) { Text::name, #name, versions },
#define TARNIC_FIELD(name, field, versions) { Text::name, #name, versions },
#define TARNIC_LIST_HEADER(name, versions) { Text::name, #name, versions },
#define TARNIC_TEXT(name, versions) { Text::name, #name, versions },
#include "platform/TextTable.inc"
    };
    return rows;
}

const char* versionsOf(Text text)
{
    // The rows stand in the order of the names.
    return textRows()[std::size_t(text)].versions;
}

QString itemOf(const QString& source, int index)
{
    // QString::section counts negative indexes from the right, so -1 would give the last item.
    if (index < 0)
        return QString();
    return source.section(QLatin1Char(','), index, index);
}

QString translated(Text text, int index)
{
    // Only the upper bound is checked here; itemOf turns away negative indexes.
    if (index >= kLanguageCount)
        return QString();
    return itemOf(QString::fromUtf8(versionsOf(text)), index);
}

} // namespace platform
