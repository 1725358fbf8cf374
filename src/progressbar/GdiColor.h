// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

#include <array>

namespace progressbar {

// A colour as the bar's properties hold it: 0x00BBGGRR, red in the low byte. A value with the
// high bit set names a system colour by its index instead.
using OleColor = quint32;

constexpr OleColor kSystemColorFlag = 0x80000000u;
constexpr OleColor kSystemHighlight = kSystemColorFlag | 13u;

constexpr OleColor rgb(int red, int green, int blue)
{
    return OleColor(red & 0xFF) | (OleColor(green & 0xFF) << 8) | (OleColor(blue & 0xFF) << 16);
}
constexpr int redOf(OleColor c)
{
    return int(c & 0xFF);
}
constexpr int greenOf(OleColor c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int blueOf(OleColor c)
{
    return int((c & 0xFF0000) / 65536);
}

// Only the low three bytes count once a colour is resolved.
inline QColor toQColor(OleColor c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

// Nearest integer with halves going to the even neighbour, saturated to the 32-bit range: the
// rounding every conversion of the bar uses.
int roundHalfEven(double value);

// The table of system colours, filled from a widget's palette (highlight is index 13).
class SystemColors {
public:
    static constexpr int kCount = 31;

    // The classic grey scheme, for drawing without a widget.
    SystemColors();
    explicit SystemColors(const QPalette& palette);

    // An index the table does not hold gives black.
    OleColor at(quint32 index) const;

    bool operator==(const SystemColors& other) const { return table_ == other.table_; }
    bool operator!=(const SystemColors& other) const { return !(*this == other); }

private:
    std::array<OleColor, kCount> table_;
};

// Indices of the system colours the three-dimensional edges use.
enum SystemColorIndex : quint32 {
    kButtonShadow = 16,
    kButtonHighlight = 20,
    kDarkShadow3D = 21,
    kLight3D = 22,
};

OleColor ResolveColor(OleColor c, const SystemColors& system);

// Mixes c with white: a = 0 keeps c, a = 255 gives white.
OleColor LightenColor(OleColor c, int a);

// Mixes a into b by alpha: 255 gives a, 0 gives b.
OleColor BlendColor(OleColor a, OleColor b, int alpha, const SystemColors& system);

} // namespace progressbar
