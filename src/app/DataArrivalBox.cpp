// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DataArrivalBox.h"

#include "platform/LargeBuffer.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace app {

DataArrivalBox::DataArrivalBox(QPlainTextEdit& box)
    : box_(box)
    , text_(box.toPlainText())
{
}

void DataArrivalBox::setText(const QString& text)
{
    // Shown with the rest: emptying a text box that holds a large page costs as much as
    // filling it, and nobody sees the box in between.
    if (text.isEmpty()) {
        // Emptied for the next reply: the room of the last one stays. Its pages are already
        // in memory, while fresh room would be touched page by page as the reply arrives,
        // which costs a large page more than receiving it.
        text_.resize(0);
    } else {
        text_ = text;
    }
    shown_ = false;
}

void DataArrivalBox::append(QStringView piece)
{
    text_.append(piece);
    shown_ = false;
}

void DataArrivalBox::appendDecoded(platform::StreamTextDecoder& decoder, QByteArrayView bytes)
{
    // Decoded where it stays: the room made for the reply is used as it is, with no piece
    // made and copied in between. Growing the size only sets it; shrinking to what was
    // written keeps the room.
    const qsizetype at = text_.size();
    text_.resize(at + decoder.mostUnits(bytes.size()));
    const qsizetype written
        = decoder.decodeInto(reinterpret_cast<char16_t*>(text_.data()) + at, bytes);
    text_.resize(at + written);
    shown_ = false;
}

void DataArrivalBox::reserveMore(qsizetype characters)
{
    const qsizetype wanted = text_.size() + characters;
    if (text_.capacity() >= wanted)
        return;
    text_.reserve(wanted);
    // The first reply in a fresh window would otherwise be written into room faulted in
    // 4 KiB at a time, which costs a large page more than receiving it.
    platform::adviseLargeWrites(text_.data(), std::size_t(text_.capacity()) * sizeof(QChar));
}

void DataArrivalBox::showInBox()
{
    if (shown_)
        return;
    // The box lies under the list and is never seen, yet laying a page of megabytes out in
    // it costs most of a search: it shows the end of the reply (where its caret stands),
    // while the reply itself stays whole here.
    constexpr qsizetype kShownCharacters = 64 * 1024;
    box_.setPlainText(text_.size() <= kShownCharacters ? text_ : text_.right(kShownCharacters));
    box_.moveCursor(QTextCursor::End);
    shown_ = true;
}

} // namespace app
