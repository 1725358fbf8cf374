// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TextDecoding.h"

#include <QString>
#include <QStringView>

namespace lookup {

// The reply box: the text a page fetch collects, which the search reads, the list entry
// cuts from and the link pick-up replaces whole. The window's hidden box implements it;
// ReplyText is the plain holder behind it. The text is kept exactly as decoded (carriage
// returns included) and appending costs time in proportion to the piece appended.
class ReplyTextBox {
public:
    virtual ~ReplyTextBox() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // Adds `piece` at the end (where the caret then stands).
    virtual void append(QStringView piece) = 0;
    // Adds the text `decoder` makes of `bytes` at the end. A box that keeps its text itself
    // may decode straight into its room, with no piece made and copied in between.
    virtual void appendDecoded(platform::StreamTextDecoder& decoder, QByteArrayView bytes)
    {
        const QString piece = decoder.decode(bytes);
        if (!piece.isEmpty())
            append(piece);
    }
    // Makes room for `characters` more at the end, so a long reply grows in place instead
    // of being moved to ever larger blocks (and held twice while it moves). Room that is
    // never written costs no memory.
    virtual void reserveMore(qsizetype characters) = 0;
};

class ReplyText : public ReplyTextBox {
public:
    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }
    void append(QStringView piece) override { text_.append(piece); }
    void reserveMore(qsizetype characters) override { text_.reserve(text_.size() + characters); }

private:
    QString text_;
};

} // namespace lookup
