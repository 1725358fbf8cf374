// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/ListRow.h"

#include "platform/Texts.h"

namespace queue {

namespace downloadlist {

// Turns a row's record fields into the texts the grid holds, and recognises status texts again. A
// ListRow goes through cells(), which builds the description, and then rowText(), which joins the
// cells into one line for the grid. No state is kept between calls.
QString description(const ListRow& row)
{
    const QChar cr(13);
    return QStringLiteral("Dosya ismi: ") + row.fileName + cr + QStringLiteral("Kay\u0131t yeri: ")
        + row.folder + cr + QStringLiteral("Kaynak ba\u011flant\u0131:") + row.pageAddress + cr
        + QStringLiteral("Bi\u00e7im: ") + row.format + QStringLiteral(" Boyut: ") + row.frameSize
        + QStringLiteral(" Ses: ") + row.sound;
}

QString descriptionWithFileName(const QString& description, const QString& fileName)
{
    const int end = int(description.indexOf(QChar(13)));
    // `rest` begins with the carriage return itself, so the new first line stays separated; a
    // one-line description is replaced whole.
    const QString rest = end < 0 ? QString() : description.mid(end);
    return QStringLiteral("Dosya ismi: ") + fileName + rest;
}

QString descriptionWithKeptFile(const QString& description, const QString& keptFile)
{
    return description + QChar(13) + QStringLiteral("D\u00f6n\u00fc\u015ft\u00fcr\u00fclen dosya: ")
        + keptFile;
}

QStringList cells(const ListRow& row)
{
    return { QString(), description(row), QString(), row.fileName, row.folder, row.pageAddress,
        row.streamAddress, row.format, row.stamp, row.index, row.frameSize, row.sound };
}

QString rowText(const QStringList& cells)
{
    QStringList fields;
    fields.reserve(kColumnCount);
    for (int column = 0; column < kColumnCount; ++column) {
        // A short list is padded with empty cells and surplus cells are ignored, which keeps the
        // field count fixed.
        QString cell = column < cells.size() ? cells.at(column) : QString();
        cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
        fields.append(cell);
    }
    return fields.join(QLatin1Char('\t'));
}

QString rowText(const ListRow& row)
{
    return rowText(cells(row));
}

QString readyText()
{
    return QStringLiteral("haz\u0131r");
}

QString percentText(int percent)
{
    return QLatin1Char('%') + QString::number(percent);
}

qint64 receivedTenths(qint64 bytes)
{
    constexpr qint64 kBytesPerTenth = 100 * 1000;
    return bytes > 0 ? bytes / kBytesPerTenth : 0;
}

QString receivedText(qint64 bytes, QChar decimalSign)
{
    const qint64 tenths = receivedTenths(bytes);
    // 4250000 bytes are 42 tenths, giving "4", the sign and "2".
    return QString::number(tenths / 10) + decimalSign + QString::number(tenths % 10)
        + QStringLiteral(" MB");
}

bool isFinishedStatus(const QString& status)
{
    // The texts are split at commas and compared whole, so a mere part of one does not match.
    return !status.isEmpty()
        && QString::fromUtf8(platform::versionsOf(platform::Text::Finished))
               .split(QLatin1Char(','))
               .contains(status);
}

bool isWaitingStatus(const QString& status)
{
    // A substring search in the joined texts; it finds an empty status too, as every string
    // contains the empty one.
    return QString::fromUtf8(platform::versionsOf(platform::Text::Waiting))
        .contains(status, Qt::CaseSensitive);
}

} // namespace downloadlist

} // namespace queue
