// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/TransferText.h"

#include <cmath>

namespace download {

namespace {

// Whole numbers as plain decimal text, "-0" written as "0".
QString plain(double wholeNumber)
{
    // Negative zero compares equal to 0 and is caught here too. It does occur: for -20 seconds,
    // nearbyint(-20 / 60.0) in timeLeftParts gives -0.
    if (wholeNumber == 0)
        return QStringLiteral("0");
    return QString::number(wholeNumber, 'f', 0);
}

// Position (from 1) of the first "." at or after `start`, 0 when there is none; nothing when
// the start lies before the text (a text shorter than six characters).
std::optional<int> dotFrom(const QString& text, int start)
{
    if (start < 1)
        return std::nullopt;
    // The result counts from 1 while indexOf counts from 0, so its -1 for "not found" becomes 0.
    return static_cast<int>(text.indexOf(QLatin1Char('.'), start - 1)) + 1;
}

} // namespace

RateParts rateParts(double rate)
{
    if (rate >= 0 && rate <= 1023)
        return { RateParts::Bytes, static_cast<long long>(std::nearbyint(rate)) };
    // Rounding to whole hundredths here lets rates that look the same compare equal: 1536 gives
    // 150, shown as 1.5. The top of the range, 1048575, rounds up to 102400 and shows as 1024. A
    // NaN fails both range tests and ends as None.
    if (rate >= 1024 && rate <= 1048575)
        return { RateParts::Kilobytes, static_cast<long long>(std::nearbyint(rate / 1024 * 100)) };
    return {};
}

QString rateText(const RateParts& parts, const QLocale& locale)
{
    switch (parts.form) {
    case RateParts::Bytes:
        return QString::number(parts.value) + QStringLiteral(" Bytes/S");
    case RateParts::Kilobytes: {
        // Hundredths of a kilobyte written without trailing zeros.
        QString text = QString::number(parts.value / 100);
        const long long fraction = parts.value % 100;
        if (fraction != 0) {
            text += locale.decimalPoint();
            // 150 hundredths leave 50, shortened to "5"; 105 leave 5, which needs the padding to
            // "05", or 1.05 would read as 1.5.
            text += fraction % 10 == 0
                ? QString::number(fraction / 10)
                : QString::number(fraction).rightJustified(2, QLatin1Char('0'));
        }
        return text + QStringLiteral(" KB/S");
    }
    case RateParts::None:
        break;
    }
    return {};
}

QString FormatRate(double rate, const QLocale& locale)
{
    return rateText(rateParts(rate), locale);
}

TimeLeftParts timeLeftParts(float seconds)
{
    const double s = seconds;
    // The hours form below takes whatever the other ranges leave, so infinity and NaN must be
    // stopped first.
    if (!std::isfinite(s))
        return {};
    if (s >= 0 && s <= 59)
        return { TimeLeftParts::Seconds, std::round(s), 0 }; // halves away from zero
    // Minutes are cut down, but seconds are rounded before the remainder is taken: 119.6 gives 1
    // and 0.
    if (s >= 60 && s <= 3599)
        return { TimeLeftParts::Minutes, std::floor(s / 60), std::fmod(std::nearbyint(s), 60) };
    // For negative times floor goes down and fmod keeps the sign: -90 gives -1 hours and -2
    // minutes. 59.5 lands here as 0 hours and 1 minute.
    return { TimeLeftParts::Hours, std::floor(s / 3600), std::fmod(std::nearbyint(s / 60), 60) };
}

QString timeLeftText(const TimeLeftParts& parts)
{
    switch (parts.form) {
    case TimeLeftParts::Seconds:
        return plain(parts.first) + QStringLiteral(" saniye");
    case TimeLeftParts::Minutes:
        return plain(parts.first) + QStringLiteral(" dakika ") + plain(parts.second)
            + QStringLiteral(" saniye");
    case TimeLeftParts::Hours:
        return plain(parts.first) + QStringLiteral(" saat ") + plain(parts.second)
            + QStringLiteral(" dakika");
    case TimeLeftParts::None:
        break;
    }
    return {};
}

QString FormatTimeLeft(float seconds)
{
    return timeLeftText(timeLeftParts(seconds));
}

const QString& TransferTexts::rate(double bytesPerSecond)
{
    const RateParts parts = rateParts(bytesPerSecond);
    // The remembered parts start as None and the text as empty, which belong together, so no first
    // build is needed for None. Callers get a reference to the member, whose content a later call
    // may replace.
    if (!(parts == rateParts_)) {
        rateParts_ = parts;
        rate_ = rateText(parts, locale_);
    }
    return rate_;
}

const QString& TransferTexts::timeLeft(float seconds)
{
    const TimeLeftParts parts = timeLeftParts(seconds);
    if (!(parts == timeParts_)) {
        timeParts_ = parts;
        timeLeft_ = timeLeftText(parts);
    }
    return timeLeft_;
}

std::optional<QString> KeepTypePath(const QString& address, const QString& path)
{
    const std::optional<int> p = dotFrom(address, static_cast<int>(address.size()) - 5);
    const std::optional<int> q = dotFrom(path, static_cast<int>(path.size()) - 5);
    if (!p || !q)
        return std::nullopt;
    const QString extension = address.right(address.size() - *p);
    if (extension.contains(QLatin1Char('\\')) || extension.contains(QLatin1Char('/'))
        || extension.contains(QLatin1Char(':')))
        return std::nullopt;
    return path.left(*q) + extension;
}

} // namespace download
