// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/FileName.h"

#include "lookup/TextCut.h"

namespace lookup {

namespace {

bool isRemovedFromTitle(QChar c)
{
    static const QString ten = QStringLiteral("/\\:?*<>|.\"");
    if (ten.contains(c))
        return true;
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Blanks only, as the name test has always trimmed: tabs and line breaks are gone already.
QString trimBlanks(const QString& text)
{
    int first = 0;
    int last = int(text.size());
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

} // namespace

std::optional<QString> pageTitle(const QString& page)
{
    const int open = positionOfIgnoringAsciiCase(page, QStringLiteral("<title>"));
    if (open < 0)
        return std::nullopt;
    const int start = open + 7;
    return between(
        page, start, positionOfIgnoringAsciiCase(page, QStringLiteral("</title>"), start));
}

QString baseNameFromTitle(const QString& title)
{
    QString kept;
    kept.reserve(title.size());
    for (int i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        if (c.isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate()) {
            kept.append(c);
            kept.append(title.at(++i));
            continue;
        }
        if (c.isSurrogate() || isRemovedFromTitle(c))
            continue;
        kept.append(c);
    }
    if (kept.size() <= kBaseNameLimit)
        return kept;
    // A pair cut in half would leave a character no file name can hold.
    int length = kBaseNameLimit;
    if (kept.at(length - 1).isHighSurrogate())
        --length;
    return kept.left(length);
}

bool isEmptyBaseName(const QString& baseName)
{
    // White space of any kind counts as blanks here: the file name is trimmed of it too.
    return baseName.trimmed().isEmpty();
}

QString filenamexx(QString& path, const QString& fvalue)
{
    path = trimBlanks(path);
    path.remove(QChar(0));
    for (int i = int(path.size()) - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return fvalue == QLatin1String("dosya") ? path.mid(i + 1) : path.left(i + 1);
    }
    return QString();
}

} // namespace lookup
