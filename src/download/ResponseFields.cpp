// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/ResponseFields.h"

namespace download {

namespace {

// A whole decimal number, a sign and blanks around it allowed. Qt's reader stops at a NUL and
// takes what stands before it for the whole text, so a NUL is refused here.
std::optional<qint64> decimal(const QString& text)
{
    if (text.contains(QChar(0)))
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

std::optional<qint64> contentLength(const QString& value)
{
    return decimal(value);
}

std::optional<qint64> contentRangeFirst(const QString& value)
{
    const QString unit = QStringLiteral("bytes ");
    if (!value.startsWith(unit, Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype dash = value.indexOf(QLatin1Char('-'), unit.size());
    if (dash < 0)
        return std::nullopt;
    return decimal(value.mid(unit.size(), dash - unit.size()));
}

} // namespace download
