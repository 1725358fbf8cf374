// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/ReplyTextBox.h"

#include <QString>

class QPlainTextEdit;

namespace app {

// The reply box of the page fetch over the window's DataArrival box. The reply is kept
// here, exactly as decoded (carriage returns included), and each received piece is added
// at its end in time proportional to the piece: a text box would lay out the whole page
// again and again while it arrives. The text box (covered by the list, never seen) is
// brought up to date once the search is over (showInBox). Every writer goes through this
// class, so the reply here is the one text of the page.
class DataArrivalBox : public lookup::ReplyTextBox {
public:
    explicit DataArrivalBox(QPlainTextEdit& box);

    QString text() const override { return text_; }
    void setText(const QString& text) override;
    void append(QStringView piece) override;
    void appendDecoded(platform::StreamTextDecoder& decoder, QByteArrayView bytes) override;
    void reserveMore(qsizetype characters) override;

    // Puts the reply into the text box (when it changed since) with the caret at its end;
    // of a very long reply the box shows only the last part.
    void showInBox();

private:
    QPlainTextEdit& box_;
    QString text_;
    bool shown_ = true;
};

} // namespace app
