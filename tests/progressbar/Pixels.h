// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progressbar/GdiColor.h"

#include <QFont>
#include <QImage>

#include <ostream>

namespace pixels {

// A pixel as (red, green, blue), printed that way when a comparison fails.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;

    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

inline Rgb at(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return { qRed(p), qGreen(p), qBlue(p) };
}

inline Rgb of(progressbar::OleColor c)
{
    return { progressbar::redOf(c), progressbar::greenOf(c), progressbar::blueOf(c) };
}

// A surface of a known colour, so that what a drawing leaves alone can be seen.
inline QImage blank(int w, int h, Qt::GlobalColor fill = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// The main window's bar: colour RGB FF 80 00 and Arial 6.75.
constexpr progressbar::OleColor kOrange = 33023;
inline QFont mainBarFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(6.75);
    return font;
}

} // namespace pixels
