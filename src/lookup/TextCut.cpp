// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/TextCut.h"

namespace lookup {

namespace {

QChar asciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + (u'a' - u'A'))) : c;
}

} // namespace

int positionOf(const QString& text, const QString& marker, int from)
{
    // A negative index would make indexOf count back from the end of the text.
    if (from < 0 || from > text.size())
        return -1;
    return int(text.indexOf(marker, from, Qt::CaseSensitive));
}

int positionAfter(const QString& text, const QString& marker, int from)
{
    const int at = positionOf(text, marker, from);
    return at < 0 ? -1 : at + int(marker.size());
}

int positionOfIgnoringAsciiCase(const QString& text, const QString& marker, int from)
{
    if (from < 0 || marker.isEmpty())
        return positionOf(text, marker, from);
    // Last index where the whole marker still fits, 7 for 3 characters in 10, which keeps text.at
    // in range; negative for a marker longer than the text, so the loop never runs.
    const int last = int(text.size()) - int(marker.size());
    for (int at = from; at <= last; ++at) {
        int i = 0;
        while (i < marker.size() && asciiLower(text.at(at + i)) == asciiLower(marker.at(i)))
            ++i;
        if (i == marker.size())
            return at;
    }
    return -1;
}

std::optional<QString> between(const QString& text, int start, int end)
{
    // An end of -1 fails as less than start; start equal to end passes and gives an empty string,
    // not nullopt.
    if (start < 0 || end < start || end > text.size())
        return std::nullopt;
    return text.mid(start, end - start);
}

std::optional<QString> cut(
    const QString& text, const QString& startMarker, const QString& endMarker)
{
    const int start = positionAfter(text, startMarker);
    if (start < 0)
        return std::nullopt;
    // Searching from start skips end markers before or inside the start marker; between turns a -1
    // into nullopt.
    return between(text, start, positionOf(text, endMarker, start));
}

} // namespace lookup
