// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Checks shared by the page-reply and the hand-over programs: what the text decoding must
// keep of the bytes, and what a row the list entry added must look like, whatever the page.

#include "FuzzSupport.h"

#include "lookup/FakeEntryHost.h"
#include "lookup/FileName.h"
#include "lookup/ListEntry.h"
#include "platform/Paths.h"
#include "platform/TextDecoding.h"
#include "queue/ListRow.h"

#include <QDir>
#include <QFileInfo>

namespace fuzz {

// The ASCII bytes of the bytes, and the ASCII units of a text, in their order.
inline QByteArray asciiBytes(const QByteArray& bytes)
{
    QByteArray ascii;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x80)
            ascii += c;
    return ascii;
}

inline QByteArray asciiUnits(const QString& text)
{
    QByteArray ascii;
    for (const QChar c : text)
        if (c.unicode() < 0x80)
            ascii += char(c.unicode());
    return ascii;
}

// Decoding never makes more characters than bytes, keeps every ASCII byte as it is and in its
// place among the others (UTF-8 and Windows-1254 agree on ASCII, and nothing else decodes to
// ASCII), reads valid UTF-8 as UTF-8, and does not depend on where the stream was cut.
inline QString checkedDecoding(const QByteArray& bytes, const std::vector<int>& cuts)
{
    const QString whole = platform::decodeSystemText(bytes);
    FUZZ_CHECK(whole.size() <= bytes.size());
    FUZZ_CHECK(asciiUnits(whole) == asciiBytes(bytes));
    if (QString::fromUtf8(bytes).toUtf8() == bytes) // valid UTF-8
        FUZZ_CHECK(whole == QString::fromUtf8(bytes));

    platform::StreamTextDecoder decoder;
    QString pieces;
    qsizetype at = 0;
    for (const int cut : cuts) {
        const qsizetype length = qMin<qsizetype>(cut, bytes.size() - at);
        pieces += decoder.decode(QByteArrayView(bytes.constData() + at, length));
        at += length;
    }
    pieces += decoder.decode(QByteArrayView(bytes.constData() + at, bytes.size() - at));
    pieces += decoder.finish();
    FUZZ_CHECK(pieces == whole);
    return whole;
}

// Every row the entry adds names a file inside the videos folder, with the twelve cells in
// their places and addresses without the characters that would break the row apart.
inline void checkAddedRow(const FakeEntryHost& host, int row)
{
    using namespace queue::downloadlist;
    const queue::DownloadList& list = host.list;
    const QString folder = list.TextMatrix(row, ColFolder);
    const QString fileName = list.TextMatrix(row, ColFileName);
    const QString format = list.TextMatrix(row, ColFormat);
    FUZZ_CHECK(folder == lookup::videosFolderWithSeparator());
    FUZZ_CHECK(!fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')));
    FUZZ_CHECK(!fileName.contains(QChar(0)));
    FUZZ_CHECK(fileName.endsWith(format));
    // The title's 60 characters, a time suffix "-hhmmss" when the name was taken, the format.
    FUZZ_CHECK(fileName.size() <= lookup::kBaseNameLimit + 7 + format.size());
    const QFileInfo target(platform::nativePath(folder + fileName));
    FUZZ_CHECK(QDir::cleanPath(target.absolutePath())
        == QDir::cleanPath(platform::nativePath(platform::videosFolder())));
    FUZZ_CHECK(target.fileName() != QLatin1String(".") && target.fileName() != QLatin1String(".."));
    FUZZ_CHECK(list.TextMatrix(row, ColIndex) == QString::number(row));
    FUZZ_CHECK(list.TextMatrix(row, ColDescription).count(QChar(13)) == 3);
    for (const int column : { ColPageAddress, ColStreamAddress }) {
        const QString address = list.TextMatrix(row, column);
        FUZZ_CHECK(!address.contains(QLatin1Char('\t')) && !address.contains(QLatin1Char('\r'))
            && !address.contains(QLatin1Char('\n')));
    }
    FUZZ_CHECK(!list.status(row).isEmpty());
}

// Receive sizes taken from the input, so the same bytes are tried cut in many places.
inline std::vector<int> cutsFrom(Input& input, int pieces, int largest)
{
    std::vector<int> cuts;
    for (int i = 0; i < pieces; ++i)
        cuts.push_back(1 + input.byte() % largest);
    return cuts;
}

} // namespace fuzz
