// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DataArrivalBox.h"

#include <QList>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace app;

namespace {

// The body is 3,145,728 characters, so the size check on the widget proves that it holds only an
// end portion, while text() still returns all three pieces joined.
TEST(DataArrivalBox, LongReplyStaysWholeWhileTheBoxShowsItsEnd)
{
    QPlainTextEdit edit;
    DataArrivalBox box(edit);
    const QString head = QStringLiteral("<title>Uzun</title>");
    const QString body(3 * 1024 * 1024, QLatin1Char('x'));
    const QString tail = QStringLiteral("<embed src=\"player.swf\">");
    box.setText(head);
    box.append(body);
    box.append(tail);
    box.showInBox();

    EXPECT_EQ(box.text(), head + body + tail);
    EXPECT_TRUE(edit.toPlainText().endsWith(tail));
    EXPECT_LT(edit.toPlainText().size(), body.size());
    EXPECT_EQ(box.text().size(), head.size() + body.size() + tail.size());
}

TEST(DataArrivalBox, KeepsTheReplyExactlyAndShowsItWhenAsked)
{
    QPlainTextEdit edit;
    DataArrivalBox box(edit);

    box.append(u"HTTP/1.0 200 OK\r\n");
    box.append(u"\r\n<title>Kedim</title>");
    EXPECT_EQ(box.text(), QStringLiteral("HTTP/1.0 200 OK\r\n\r\n<title>Kedim</title>"));
    // Appending changes only the stored reply; the widget stays empty until showInBox() is called.
    EXPECT_TRUE(edit.toPlainText().isEmpty());

    box.showInBox();
    // The widget turns each CRLF into one block break, which toPlainText() gives back as a single
    // newline.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("HTTP/1.0 200 OK\n\n<title>Kedim</title>"));
    // characterCount() includes the document's final block separator, so the last cursor position
    // is one less: showing leaves the cursor at the end.
    EXPECT_EQ(edit.textCursor().position(), edit.document()->characterCount() - 1);
    // Showing does not change the reply text.
    EXPECT_EQ(box.text(), QStringLiteral("HTTP/1.0 200 OK\r\n\r\n<title>Kedim</title>"));

    box.setText(QString());
    EXPECT_TRUE(box.text().isEmpty());
    box.showInBox();
    EXPECT_TRUE(edit.toPlainText().isEmpty());
}

// Bytes decoded straight into the box give the text the decoder gives, however the stream is
// cut (a character across two pieces, a switch to Windows-1254, a piece that is all held
// back), after text that was there, with room made or not; what the box shows follows.
TEST(DataArrivalBox, BytesDecodedIntoTheBoxGiveTheDecodersText)
{
    // The literal is split because the "ede" after \xa7 would otherwise be read as more hex digits
    // of that escape.
    const QByteArray utf8 = QByteArray("<p>Kedim bah\xc3\xa7") + "ede \xf0\x9f\x98\x80 top</p>";
    const QByteArray turkish = QByteArray("<b>\xc3\xa7") + "\xfd\xfe</b>";
    const struct {
        const char* name;
        QByteArray stream;
        // Byte offsets where a new piece starts. In the UTF-8 stream, 13 falls between the two
        // bytes of the ç at 12, and 19, 20 and 21 fall inside the four-byte character at 18.
        QList<int> cuts;
        bool reserve;
    } cases[] = {
        { "UTF-8 in one piece", utf8, {}, true },
        { "UTF-8 cut inside two characters", utf8, { 13, 19, 20 }, false },
        { "a piece that is only the start of a character", utf8, { 19, 20, 21 }, true },
        { "Windows-1254 after a UTF-8 letter", turkish, { 4, 5 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit edit;
        DataArrivalBox box(edit);
        box.setText(QStringLiteral("before "));
        if (c.reserve)
            box.reserveMore(1024);
        // A decoder carries an unfinished character over to the next piece, so the box and the
        // reference each need their own, fed the same pieces in the same order.
        platform::StreamTextDecoder intoBox;
        platform::StreamTextDecoder alone;
        QString expected = QStringLiteral("before ");
        int start = 0;
        QList<int> ends = c.cuts;
        // The stream's end closes the last piece, so an empty cut list gives the whole stream at
        // once.
        ends << c.stream.size();
        for (const int end : ends) {
            const QByteArrayView piece(c.stream.constData() + start, end - start);
            box.appendDecoded(intoBox, piece);
            expected += alone.decode(piece);
            start = end;
        }
        EXPECT_EQ(box.text(), expected);
        EXPECT_EQ(intoBox.encoding(), alone.encoding());
        box.showInBox();
        EXPECT_EQ(edit.toPlainText(), expected);
    }
}

} // namespace
