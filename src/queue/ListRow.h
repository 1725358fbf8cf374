// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace queue {

// One row of the download list as text: the twelve cells, the description shown in column 1,
// the status texts of column 2 and the test that tells a waiting row. Nothing here needs the
// table widget, so the queue, the list entry and the tests use it alike.
namespace downloadlist {

// Columns of the list. Columns 3 to 11 are hidden and serve as the row's record fields.
enum Column {
    ColFixed = 0,
    ColDescription = 1,
    ColStatus = 2,
    ColFileName = 3,
    ColFolder = 4,
    ColPageAddress = 5,
    ColStreamAddress = 6,
    ColFormat = 7,
    ColStamp = 8,
    ColIndex = 9,
    ColFrameSize = 10,
    ColSound = 11,
};
constexpr int kColumnCount = 12;

// What a new row records. The description and the status are derived or written later.
struct ListRow {
    QString fileName; // target file name with extension, no folder
    QString folder; // target folder, ending in a backslash
    QString pageAddress; // the video's web page
    QString streamAddress; // the FLV stream to download
    QString format; // ".mpeg", ".avi", ".wmv" or ".swf"
    QString stamp; // "yyyymmdd-hhmmss", stem of the row's temporary files
    QString index; // the row's own number in decimal
    QString frameSize; // "160x120" ... "800x600"
    QString sound; // "1" or "0"
};

// Four lines separated by a carriage return alone, with Turkish labels in every language.
QString description(const ListRow& row);

// A description whose first line names `fileName` instead; the other lines stay.
QString descriptionWithFileName(const QString& description, const QString& fileName);

// The twelve cells in column order: column 0 and the status empty, the description built
// from the record fields.
QStringList cells(const ListRow& row);

// The cells joined by TAB, ready for the grid's AddItem. A TAB inside a cell would shift every
// later field into the wrong column, so it becomes a blank: the text always holds twelve fields.
QString rowText(const ListRow& row);
QString rowText(const QStringList& cells);

// Written once the converted file is in place, the same in every language.
QString readyText();

// The downloading status: "%" and the percentage without blanks or leading zeros.
QString percentText(int percent);

// How much of a stream of unknown length has arrived, in whole tenths of a megabyte of
// 10^6 bytes, rounded down: what has not arrived is never shown.
qint64 receivedTenths(qint64 bytes);
// The downloading status while the length is unknown: megabytes of 10^6 bytes with one
// decimal and the language's decimal sign ("4,2 MB", "4.2 MB").
QString receivedText(qint64 bytes, QChar decimalSign);

// A description with a further line that names where the converted video stayed after its
// move into the videos folder failed; its label is Turkish in every language, as the others.
QString descriptionWithKeptFile(const QString& description, const QString& keptFile);

// True when `status` is the finished text of one of the five languages.
bool isFinishedStatus(const QString& status);

// True when `status` occurs, case-sensitively, in the waiting texts of every language (a
// row queued before a language switch still waits). The empty status (a row
// between its append and its waiting text) counts as waiting.
bool isWaitingStatus(const QString& status);

} // namespace downloadlist

} // namespace queue
