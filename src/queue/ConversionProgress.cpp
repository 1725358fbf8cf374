// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/ConversionProgress.h"

#include <QByteArrayView>

#include <algorithm>
#include <limits>

namespace queue {

namespace {

constexpr qint64 kMicrosecondsPerSecond = 1000 * 1000;
// The longest time read: kConversionMaxHours hours, 59 minutes and 59.999999 seconds.
constexpr qint64 kMaxMicroseconds = (kConversionMaxHours + 1) * 3600 * kMicrosecondsPerSecond - 1;
// The percentage multiplies a time by 100; every time read stays far enough below the limit.
static_assert(kMaxMicroseconds <= std::numeric_limits<qint64>::max() / 100);

bool isDigits(QByteArrayView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A run of decimal digits worth at most limit; nothing for an empty run, any other character
// or a larger number. The limit is checked before each step, so nothing can overflow.
std::optional<qint64> boundedNumber(QByteArrayView digits, qint64 limit)
{
    if (!isDigits(digits))
        return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        const int digit = c - '0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Minutes or seconds of a clock time: one or two digits, at most 59.
std::optional<qint64> clockPart(QByteArrayView digits)
{
    return digits.size() <= 2 ? boundedNumber(digits, 59) : std::nullopt;
}

// The digits after a clock time's point as microseconds: ".5" is half a second; digits past
// the sixth are dropped.
std::optional<qint64> fractionMicroseconds(QByteArrayView digits)
{
    if (!isDigits(digits))
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < 6; ++i)
        value = value * 10 + (i < digits.size() ? digits.at(i) - '0' : 0);
    return value;
}

// A time that may carry a minus sign; its size is always within kMaxMicroseconds.
struct SignedTime {
    bool negative = false;
    qint64 microseconds = 0;
};

QByteArrayView stripMinus(QByteArrayView text, bool& negative)
{
    negative = text.startsWith('-');
    return negative ? text.sliced(1) : text;
}

// "HH:MM:SS" with an optional fraction of any length and an optional leading minus.
std::optional<SignedTime> clockTime(QByteArrayView text)
{
    SignedTime time;
    text = stripMinus(text, time.negative);
    const qsizetype firstColon = text.indexOf(':');
    const qsizetype secondColon = firstColon < 0 ? -1 : text.indexOf(':', firstColon + 1);
    if (secondColon < 0)
        return std::nullopt;
    QByteArrayView secondsText = text.sliced(secondColon + 1);
    std::optional<qint64> fraction = 0;
    if (const qsizetype point = secondsText.indexOf('.'); point >= 0) {
        fraction = fractionMicroseconds(secondsText.sliced(point + 1));
        secondsText = secondsText.first(point);
    }
    const std::optional<qint64> hours = boundedNumber(text.first(firstColon), kConversionMaxHours);
    const std::optional<qint64> minutes
        = clockPart(text.sliced(firstColon + 1, secondColon - firstColon - 1));
    const std::optional<qint64> seconds = clockPart(secondsText);
    if (!hours || !minutes || !seconds || !fraction)
        return std::nullopt;
    time.microseconds
        = ((*hours * 60 + *minutes) * 60 + *seconds) * kMicrosecondsPerSecond + *fraction;
    return time;
}

// A whole number of microseconds, with an optional leading minus.
std::optional<SignedTime> microsecondCount(QByteArrayView text)
{
    SignedTime time;
    const std::optional<qint64> size
        = boundedNumber(stripMinus(text, time.negative), kMaxMicroseconds);
    if (!size)
        return std::nullopt;
    time.microseconds = *size;
    return time;
}

std::optional<SignedTime> valueAfter(QByteArrayView line, QByteArrayView key, bool clockForm)
{
    if (!line.startsWith(key))
        return std::nullopt;
    const QByteArrayView value = line.sliced(key.size()).trimmed();
    return clockForm ? clockTime(value) : microsecondCount(value);
}

// The input's own line: two blanks, then "Duration:". The lines of the input's metadata and
// of its streams are indented deeper.
constexpr char kInputDurationKey[] = "  Duration:";

} // namespace

std::optional<qint64> durationFromLine(const QByteArray& line)
{
    if (!line.startsWith(kInputDurationKey))
        return std::nullopt;
    QByteArrayView value = QByteArrayView(line).sliced(qsizetype(sizeof(kInputDurationKey) - 1));
    if (const qsizetype comma = value.indexOf(','); comma >= 0)
        value = value.first(comma);
    const std::optional<SignedTime> length = clockTime(value.trimmed());
    if (!length || length->negative || length->microseconds <= 0)
        return std::nullopt;
    return length->microseconds;
}

std::optional<qint64> outTimeFromLine(const QByteArray& line)
{
    const QByteArrayView trimmed = QByteArrayView(line).trimmed();
    std::optional<SignedTime> time = valueAfter(trimmed, "out_time_us=", false);
    if (!time)
        time = valueAfter(trimmed, "out_time_ms=", false);
    if (!time)
        time = valueAfter(trimmed, "out_time=", true);
    if (!time)
        return std::nullopt;
    return time->negative ? qint64(0) : time->microseconds;
}

void ConversionProgress::readErrorLine(const QByteArray& line)
{
    // Only input #0's own Duration line counts: the encoder writes it after "Input #0, ..."
    // and before any "Output #..." section, whose length is not the one the time is measured
    // against. The first that gives a length decides.
    if (section_ == Section::Done)
        return;
    if (line.startsWith("Input #0,")) {
        section_ = Section::InputZero;
    } else if (line.startsWith("Input #") || line.startsWith("Output #")) {
        section_ = Section::Done;
    } else if (section_ == Section::InputZero) {
        if (const std::optional<qint64> length = durationFromLine(line)) {
            durationMicroseconds_ = *length;
            section_ = Section::Done;
        }
    }
}

void ConversionProgress::readOutputLine(const QByteArray& line)
{
    if (const std::optional<qint64> time = outTimeFromLine(line))
        writtenMicroseconds_ = *time;
    else if (line.trimmed() == "progress=end")
        ended_ = true;
}

std::optional<int> ConversionProgress::percent() const
{
    if (durationMicroseconds_ <= 0)
        return std::nullopt;
    // The encoder's word that it is done counts more than a last time that stops short of
    // the length (the share is rounded down).
    if (ended_)
        return 100;
    // Both times are at most kMaxMicroseconds, so the product cannot overflow.
    if (writtenMicroseconds_ >= durationMicroseconds_)
        return 100;
    return int(writtenMicroseconds_ * 100 / durationMicroseconds_);
}

QString convertingStatus(const QString& convertingText, std::optional<int> percent)
{
    if (!percent)
        return convertingText;
    return convertingText + QStringLiteral(" %") + QString::number(*percent);
}

} // namespace queue
