// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DataArrivalBox.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_TRUE(edit.toPlainText().isEmpty());

    box.showInBox();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("HTTP/1.0 200 OK\n\n<title>Kedim</title>"));
    EXPECT_EQ(edit.textCursor().position(), edit.document()->characterCount() - 1);
    // Showing does not change the reply text.
    EXPECT_EQ(box.text(), QStringLiteral("HTTP/1.0 200 OK\r\n\r\n<title>Kedim</title>"));

    box.setText(QString());
    EXPECT_TRUE(box.text().isEmpty());
    box.showInBox();
    EXPECT_TRUE(edit.toPlainText().isEmpty());
}

} // namespace
