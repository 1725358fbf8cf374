#include "download/TransferText.h"

#include <cmath>

namespace download {

namespace {

// Whole numbers as plain decimal text, "-0" written as "0".
QString plain(double wholeNumber)
{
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
    return static_cast<int>(text.indexOf(QLatin1Char('.'), start - 1)) + 1;
}

}  // namespace

QString FormatRate(double rate, const QLocale& locale)
{
    if (rate >= 0 && rate <= 1023)
        return plain(std::nearbyint(rate)) + QStringLiteral(" Bytes/S");
    if (rate >= 1024 && rate <= 1048575) {
        // Hundredths of a kilobyte, rounded halves to even, written without trailing zeros.
        const auto hundredths = static_cast<long long>(std::nearbyint(rate / 1024 * 100));
        QString text = QString::number(hundredths / 100);
        const long long fraction = hundredths % 100;
        if (fraction != 0) {
            text += locale.decimalPoint();
            text += fraction % 10 == 0 ? QString::number(fraction / 10)
                                       : QString::number(fraction).rightJustified(2, QLatin1Char('0'));
        }
        return text + QStringLiteral(" KB/S");
    }
    return {};
}

QString FormatTimeLeft(float seconds)
{
    const double s = seconds;
    if (!std::isfinite(s))
        return {};
    if (s >= 0 && s <= 59)
        return plain(std::round(s)) + QStringLiteral(" saniye");
    if (s >= 60 && s <= 3599) {
        return plain(std::floor(s / 60)) + QStringLiteral(" dakika ")
               + plain(std::fmod(std::nearbyint(s), 60)) + QStringLiteral(" saniye");
    }
    return plain(std::floor(s / 3600)) + QStringLiteral(" saat ")
           + plain(std::fmod(std::nearbyint(s / 60), 60)) + QStringLiteral(" dakika");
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

}  // namespace download
