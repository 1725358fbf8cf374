#include "download/ResponseFields.h"

namespace download {

std::optional<qint64> contentLength(const QString& value)
{
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<qint64> contentRangeFirst(const QString& value)
{
    const QString unit = QStringLiteral("bytes ");
    if (!value.startsWith(unit, Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype dash = value.indexOf(QLatin1Char('-'), unit.size());
    if (dash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 first = value.mid(unit.size(), dash - unit.size()).trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return first;
}

} // namespace download
