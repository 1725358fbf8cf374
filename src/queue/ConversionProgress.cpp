#include "queue/ConversionProgress.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr qint64 kMicrosecondsPerSecond = 1000 * 1000;

// "HH:MM:SS" with an optional fraction of any length, and an optional leading minus.
std::optional<qint64> clockTimeMicroseconds(const QByteArray& text)
{
    static const QRegularExpression clock(
        QStringLiteral("^(-?)(\\d+):(\\d{1,2}):(\\d{1,2})(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch match = clock.match(QString::fromLatin1(text.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 seconds = match.captured(2).toLongLong() * 3600
        + match.captured(3).toLongLong() * 60 + match.captured(4).toLongLong();
    // The fraction's digits are read as microseconds: ".5" is half a second.
    const QString fraction = (match.captured(5) + QStringLiteral("000000")).left(6);
    const qint64 total = seconds * kMicrosecondsPerSecond + fraction.toLongLong();
    return match.captured(1).isEmpty() ? total : -total;
}

std::optional<qint64> valueAfter(const QByteArray& line, const QByteArray& key, bool clockForm)
{
    if (!line.startsWith(key))
        return std::nullopt;
    const QByteArray value = line.mid(key.size()).trimmed();
    if (clockForm)
        return clockTimeMicroseconds(value);
    bool isNumber = false;
    const qint64 number = value.toLongLong(&isNumber);
    return isNumber ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

std::optional<qint64> durationFromLine(const QByteArray& line)
{
    const QByteArray key("Duration:");
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith(key))
        return std::nullopt;
    const QByteArray value = trimmed.mid(key.size()).split(',').first();
    const std::optional<qint64> length = clockTimeMicroseconds(value);
    if (!length || *length <= 0)
        return std::nullopt;
    return length;
}

std::optional<qint64> outTimeFromLine(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    std::optional<qint64> time = valueAfter(trimmed, "out_time_us=", false);
    if (!time)
        time = valueAfter(trimmed, "out_time_ms=", false);
    if (!time)
        time = valueAfter(trimmed, "out_time=", true);
    if (time && *time < 0)
        return qint64(0);
    return time;
}

void ConversionProgress::readErrorLine(const QByteArray& line)
{
    // The input's line comes first; an output's length, if any is written, is not the one
    // the time is measured against.
    if (durationMicroseconds_ > 0)
        return;
    if (const std::optional<qint64> length = durationFromLine(line))
        durationMicroseconds_ = *length;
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
    const qint64 share = writtenMicroseconds_ * 100 / durationMicroseconds_;
    return int(std::clamp<qint64>(share, 0, 100));
}

QString convertingStatus(const QString& convertingText, std::optional<int> percent)
{
    if (!percent)
        return convertingText;
    return convertingText + QStringLiteral(" %") + QString::number(*percent);
}
