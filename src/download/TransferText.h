// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace download {

// The download control's helpers that turn numbers and addresses into texts. They keep the
// control's historic arithmetic exactly (mixed rounding rules, negative times after
// midnight), because hosts show these texts as they come.

// A transfer rate in bytes per second: "512 Bytes/S" up to 1023, "1.5 KB/S" from 1024 to
// 1048575 (two decimals at most, the locale's decimal separator), and the empty text for
// anything else: negative rates, the gap between 1023 and 1024, faster than 1048575.
QString FormatRate(double bytesPerSecond, const QLocale& locale = QLocale());

// What FormatRate writes, before it becomes text: equal parts give equal texts.
struct RateParts {
    enum Form { None, Bytes, Kilobytes } form = None;
    long long value = 0; // bytes, or hundredths of a kilobyte
    bool operator==(const RateParts& other) const
    {
        return form == other.form && value == other.value;
    }
};
RateParts rateParts(double bytesPerSecond);
QString rateText(const RateParts& parts, const QLocale& locale);

// A remaining time in seconds, in the control's Turkish units: "42 saniye" up to 59,
// "2 dakika 5 saniye" from 60 to 3599, "1 saat 2 dakika" for everything else (negative
// times and the gap between 59 and 60 included).
QString FormatTimeLeft(float seconds);

// What FormatTimeLeft writes, before it becomes text.
struct TimeLeftParts {
    enum Form { None, Seconds, Minutes, Hours } form = None;
    double first = 0; // seconds, minutes or hours
    double second = 0; // seconds of the minute or minutes of the hour
    bool operator==(const TimeLeftParts& other) const
    {
        return form == other.form && first == other.first && second == other.second;
    }
};
TimeLeftParts timeLeftParts(float seconds);
QString timeLeftText(const TimeLeftParts& parts);

// Remembers the last rate and time-left texts of a transfer, so one that reports thousands
// of chunks a second builds a text only when what it shows changes.
class TransferTexts {
public:
    const QString& rate(double bytesPerSecond);
    const QString& timeLeft(float seconds);

private:
    QLocale locale_;
    RateParts rateParts_;
    QString rate_;
    TimeLeftParts timeParts_;
    QString timeLeft_;
};

// The target path with the file extension found at the end of the address: the text after
// the first dot among the address's last six characters replaces what follows the first dot
// among the path's last six. Nothing when either text is shorter than six characters or the
// extension would carry a "\", "/" or ":" (it would leave the path's folder).
std::optional<QString> KeepTypePath(const QString& address, const QString& path);

} // namespace download
