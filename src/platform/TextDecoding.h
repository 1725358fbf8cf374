// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

// Text from outside (page replies, the hand-over file) arrives as bytes in whatever the
// sender used. On this system the ANSI code page is UTF-8, and Turkish pages that are not
// valid UTF-8 are Windows-1254; Qt has no codec for that without ICU, so it is here.

// The character of one Windows-1254 byte. Bytes the code page leaves undefined (0x81, 0x8D,
// 0x8E, 0x8F, 0x90, 0x9D, 0x9E) become the C1 control of the same value, as Windows' own
// conversion does.
char16_t windows1254Char(unsigned char byte);
QString fromWindows1254(QByteArrayView bytes);

// Decodes one byte stream that arrives in pieces (a reply in 8 KiB receives, a file) as
// text. The rule, per stream: it is read as UTF-8 for as long as it is valid UTF-8; at the
// first byte that cannot be part of valid UTF-8 (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a sequence cut short) the stream is taken
// to be Windows-1254 from the start of that sequence to its end. Text already handed out is
// never changed, and since ASCII reads the same in both, a Windows-1254 page switches at
// its first non-ASCII letter. A UTF-8 character split between two pieces is held back until
// its last byte arrives, so the result never depends on where the stream was cut.
class StreamTextDecoder {
public:
    enum class Encoding { Utf8, Windows1254 };

    // The text of the complete characters in `bytes` (with what was held back before).
    QString decode(QByteArrayView bytes);
    // The same text written at `out`, which has room for mostUnits(bytes.size()) units;
    // returns how many it wrote. For a reader that keeps the text in room of its own.
    qsizetype decodeInto(char16_t* out, QByteArrayView bytes);
    qsizetype mostUnits(qsizetype bytes) const { return bytes + heldCount_; }
    // Ends the stream: bytes held back (an unfinished UTF-8 character) are not UTF-8, so
    // they are read as Windows-1254. The decoder is then ready for a new stream.
    QString finish();
    void reset();

    Encoding encoding() const { return encoding_; }
    bool hasHeldBytes() const { return heldCount_ > 0; }

private:
    Encoding encoding_ = Encoding::Utf8;
    unsigned char held_[4] = {};
    int heldCount_ = 0;
};

// A whole text decoded by the same rule (one piece, then finish).
QString decodeSystemText(QByteArrayView bytes);

} // namespace platform
