// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace queue {

// The longest time read from the encoder, in hours (more than eleven years). A length or an
// output time beyond it is no reading at all, so every time kept fits the arithmetic with
// room to spare.
constexpr qint64 kConversionMaxHours = 100000;

// How far the encoder has got, read from its own output: the input's length from the
// "  Duration: HH:MM:SS.cc" line it writes on standard error for input #0, and the time
// written so far from the "out_time_us=", "out_time_ms=" or "out_time=" lines that
// "-progress pipe:1" writes on standard output. Lines are read one at a time and nothing
// else is kept. A "Duration:" that stands in the input's metadata or a stream's (indented
// deeper), before the "Input #0, ..." line or in an output's section does not count; the
// first line that counts and gives a length decides.
class ConversionProgress {
public:
    void readErrorLine(const QByteArray& line);
    void readOutputLine(const QByteArray& line);

    // 0 to 100 (100 once the encoder has said it is done), or nothing while the input's
    // length is unknown.
    std::optional<int> percent() const;
    // True once the encoder has said it is done ("progress=end").
    bool ended() const { return ended_; }

private:
    enum class Section { Before, InputZero, Done };
    Section section_ = Section::Before;
    qint64 durationMicroseconds_ = -1;
    qint64 writtenMicroseconds_ = 0;
    bool ended_ = false;
};

// The input's length in microseconds from an encoder's "  Duration:" line (exactly two
// blanks before it, as the encoder indents the input's own line); nothing for any other
// line, a length given as "N/A", zero, or one beyond kConversionMaxHours.
std::optional<qint64> durationFromLine(const QByteArray& line);

// The output time in microseconds from a progress line (out_time_us, out_time_ms — which the
// encoder also writes in microseconds — or out_time as HH:MM:SS.ffffff); nothing for other
// lines, "N/A" or a time beyond kConversionMaxHours. A negative time, written before the
// first frame, counts as 0.
std::optional<qint64> outTimeFromLine(const QByteArray& line);

// The row's status while the encoder runs: the converting text and, once known, the
// percentage ("çevriliyor.. %42").
QString convertingStatus(const QString& convertingText, std::optional<int> percent);

} // namespace queue
