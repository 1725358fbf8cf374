// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding of outside text: UTF-8 while valid, Windows-1254 after the first invalid byte,
// with characters split across pieces kept whole.

#include "platform/TextDecoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using platform::decodeSystemText;
using platform::StreamTextDecoder;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

QString decodeInPieces(const QByteArray& data, const std::vector<int>& cuts)
{
    StreamTextDecoder decoder;
    QString text;
    int from = 0;
    for (int cut : cuts) {
        text += decoder.decode(QByteArrayView(data).sliced(from, cut - from));
        from = cut;
    }
    text += decoder.decode(QByteArrayView(data).sliced(from));
    text += decoder.finish();
    return text;
}

} // namespace

TEST(Windows1254, MapsTheTurkishLettersAndTheHighHalf)
{
    struct Row {
        int byte;
        char16_t expected;
    };
    const Row rows[] = {
        { 0x41, u'A' },
        { 0x80, u'\u20AC' },
        { 0x82, u'\u201A' },
        { 0x8A, u'\u0160' },
        { 0x8C, u'\u0152' },
        { 0x91, u'\u2018' },
        { 0x96, u'\u2013' },
        { 0x99, u'\u2122' },
        { 0x9F, u'\u0178' },
        { 0xA0, u'\u00A0' },
        { 0xC7, u'\u00C7' },
        { 0xD0, u'\u011E' },
        { 0xD6, u'\u00D6' },
        { 0xDC, u'\u00DC' },
        { 0xDD, u'\u0130' },
        { 0xDE, u'\u015E' },
        { 0xE7, u'\u00E7' },
        { 0xF0, u'\u011F' },
        { 0xF6, u'\u00F6' },
        { 0xFC, u'\u00FC' },
        { 0xFD, u'\u0131' },
        { 0xFE, u'\u015F' },
        { 0xFF, u'\u00FF' },
        // Undefined in the code page: their C1 control.
        { 0x81, u'\u0081' },
        { 0x8D, u'\u008D' },
        { 0x8E, u'\u008E' },
        { 0x8F, u'\u008F' },
        { 0x90, u'\u0090' },
        { 0x9D, u'\u009D' },
        { 0x9E, u'\u009E' },
    };
    for (const Row& row : rows)
        EXPECT_EQ(platform::windows1254Char(static_cast<unsigned char>(row.byte)), row.expected)
            << std::hex << row.byte;
    EXPECT_EQ(platform::fromWindows1254(bytes({ 0xDD, 0x73, 0x74, 0x61, 0x6E, 0x62, 0x75, 0x6C })),
        QStringLiteral("İstanbul"));
}

TEST(StreamTextDecoder, DecidesPerStream)
{
    struct Case {
        const char* name;
        QByteArray input;
        QString expected;
        StreamTextDecoder::Encoding encoding;
    };
    const auto utf8 = StreamTextDecoder::Encoding::Utf8;
    const auto turkish = StreamTextDecoder::Encoding::Windows1254;
    const Case cases[] = {
        { "ASCII with carriage returns kept", "a\r\nb\rc\n", QStringLiteral("a\r\nb\rc\n"), utf8 },
        { "UTF-8 of every length", QByteArray("ş€😀"), QStringLiteral("ş€😀"), utf8 },
        { "a Windows-1254 page",
            bytes({ 0x3C, 0x62, 0x3E, 0xC7, 0x61, 0x6C, 0xFD, 0xFE, 0x6D, 0x61, 0x20, 0xF0, 0xFC,
                0xE7 }),
            QStringLiteral("<b>Çalışma ğüç"), turkish },
        { "valid UTF-8 before the first invalid byte stays UTF-8",
            QByteArray("ğ") + bytes({ 0xFD }), QStringLiteral("ğı"), turkish },
        { "a sequence cut short switches from its lead byte", bytes({ 0xE2, 0x82, 0x41 }),
            QStringLiteral("â‚A"), turkish },
        { "overlong form is not UTF-8", bytes({ 0xC0, 0xAF }), QStringLiteral("À¯"), turkish },
        { "surrogate is not UTF-8", bytes({ 0xED, 0xA0, 0x80 }), QStringLiteral("í\u00A0€"),
            turkish },
        { "above U+10FFFF is not UTF-8", bytes({ 0xF4, 0x90, 0x80, 0x80 }),
            QStringLiteral("ô\u0090€€"), turkish },
        { "unfinished character at the end", QByteArray("ab") + bytes({ 0xC5 }),
            QStringLiteral("abÅ"), turkish },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamTextDecoder decoder;
        QString text = decoder.decode(c.input);
        const auto encoding = decoder.encoding();
        text += decoder.finish();
        EXPECT_EQ(text, c.expected);
        if (c.encoding == utf8) {
            EXPECT_EQ(encoding, utf8);
        }
        EXPECT_EQ(decodeSystemText(c.input), c.expected);
    }
}

TEST(StreamTextDecoder, KeepsACharacterSplitBetweenPiecesWhole)
{
    const QByteArray data = QByteArray("x😀y"); // 78 F0 9F 98 80 79
    for (int cut = 1; cut < data.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(decodeInPieces(data, { cut }), QStringLiteral("x😀y"));
    }
    // One byte at a time, and nothing handed out before the character is complete.
    StreamTextDecoder decoder;
    EXPECT_EQ(decoder.decode(QByteArrayView("\xC4", 1)), QString());
    EXPECT_TRUE(decoder.hasHeldBytes());
    EXPECT_EQ(decoder.decode(QByteArrayView("\x9F", 1)), QStringLiteral("ğ"));
    EXPECT_EQ(decoder.encoding(), StreamTextDecoder::Encoding::Utf8);
}

TEST(StreamTextDecoder, RandomPiecesDecodeLikeTheWhole)
{
    std::mt19937 random(20240611);
    // Pieces to build streams from: valid characters of each length, Turkish bytes and
    // loose continuation or lead bytes, so the switch happens anywhere; and ASCII runs longer
    // than a block of eight, which are widened a block at a time.
    const std::vector<QByteArray> parts = {
        "a",
        "<p>Kedim top</p>",
        "\r\n",
        "ş",
        "€",
        "😀",
        "İ",
        bytes({ 0xFD }),
        bytes({ 0xD0 }),
        bytes({ 0x80 }),
        bytes({ 0xE2, 0x82 }),
        bytes({ 0xF0, 0x9F }),
        bytes({ 0xC3 }),
        bytes({ 0xED, 0xA0 }),
    };
    std::uniform_int_distribution<int> pickPart(0, static_cast<int>(parts.size()) - 1);
    std::uniform_int_distribution<int> pickByte(0, 255);
    std::uniform_int_distribution<int> pickMode(0, 3);
    for (int round = 0; round < 3000; ++round) {
        QByteArray data;
        const int length = std::uniform_int_distribution<int>(0, 40)(random);
        const bool bytesOnly = pickMode(random) == 0;
        for (int i = 0; i < length; ++i) {
            if (bytesOnly)
                data.append(static_cast<char>(pickByte(random)));
            else
                data.append(parts[pickPart(random)]);
        }
        std::vector<int> cuts;
        if (!data.isEmpty()) {
            std::uniform_int_distribution<int> pickCut(0, static_cast<int>(data.size()));
            const int count = std::uniform_int_distribution<int>(0, 6)(random);
            for (int i = 0; i < count; ++i)
                cuts.push_back(pickCut(random));
            std::sort(cuts.begin(), cuts.end());
        }
        const QString whole = decodeSystemText(data);
        ASSERT_EQ(decodeInPieces(data, cuts), whole) << data.toHex().constData();
        // Valid UTF-8 decodes as Qt decodes it; anything else has one character per byte
        // from the switch on, so no byte is lost.
        if (QString::fromUtf8(data).toUtf8() == data) {
            ASSERT_EQ(whole, QString::fromUtf8(data)) << data.toHex().constData();
        }
    }
}
