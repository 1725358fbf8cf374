// SPDX-License-Identifier: GPL-3.0-or-later
#include "progressbar/GdiColor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace progressbar {

namespace {

OleColor fromQColor(const QColor& c)
{
    return rgb(c.red(), c.green(), c.blue());
}

int channel(int value)
{
    return std::clamp(value, 0, 255);
}

struct PaletteSlot {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Where each system colour index comes from in a Qt palette. Index 25 is unused on Windows
// and reads as black there too.
constexpr PaletteSlot kNoSlot { QPalette::Active, QPalette::NColorRoles };
constexpr std::array<PaletteSlot, SystemColors::kCount> kSlots { {
    { QPalette::Active, QPalette::Button }, // 0 scroll bar
    { QPalette::Active, QPalette::Window }, // 1 desktop
    { QPalette::Active, QPalette::Highlight }, // 2 active caption
    { QPalette::Inactive, QPalette::Highlight }, // 3 inactive caption
    { QPalette::Active, QPalette::Window }, // 4 menu
    { QPalette::Active, QPalette::Base }, // 5 window
    { QPalette::Active, QPalette::Shadow }, // 6 window frame
    { QPalette::Active, QPalette::WindowText }, // 7 menu text
    { QPalette::Active, QPalette::Text }, // 8 window text
    { QPalette::Active, QPalette::HighlightedText }, // 9 caption text
    { QPalette::Active, QPalette::Button }, // 10 active border
    { QPalette::Inactive, QPalette::Button }, // 11 inactive border
    { QPalette::Active, QPalette::Mid }, // 12 application workspace
    { QPalette::Active, QPalette::Highlight }, // 13 highlight
    { QPalette::Active, QPalette::HighlightedText }, // 14 highlighted text
    { QPalette::Active, QPalette::Button }, // 15 button face
    { QPalette::Active, QPalette::Dark }, // 16 button shadow
    { QPalette::Disabled, QPalette::Text }, // 17 grey text
    { QPalette::Active, QPalette::ButtonText }, // 18 button text
    { QPalette::Inactive, QPalette::HighlightedText }, // 19 inactive caption text
    { QPalette::Active, QPalette::Light }, // 20 button highlight
    { QPalette::Active, QPalette::Shadow }, // 21 3-D dark shadow
    { QPalette::Active, QPalette::Midlight }, // 22 3-D light
    { QPalette::Active, QPalette::ToolTipText }, // 23 tooltip text
    { QPalette::Active, QPalette::ToolTipBase }, // 24 tooltip background
    kNoSlot, // 25 unused
    { QPalette::Active, QPalette::Link }, // 26 hot-tracked item
    { QPalette::Active, QPalette::Highlight }, // 27 active caption gradient
    { QPalette::Inactive, QPalette::Highlight }, // 28 inactive caption gradient
    { QPalette::Active, QPalette::Highlight }, // 29 menu highlight
    { QPalette::Active, QPalette::Window }, // 30 menu bar
} };

// Windows' classic scheme, in red-green-blue.
constexpr std::array<OleColor, SystemColors::kCount> kClassic { {
    rgb(212, 208, 200),
    rgb(58, 110, 165),
    rgb(10, 36, 106),
    rgb(128, 128, 128),
    rgb(212, 208, 200),
    rgb(255, 255, 255),
    rgb(0, 0, 0),
    rgb(0, 0, 0),
    rgb(0, 0, 0),
    rgb(255, 255, 255),
    rgb(212, 208, 200),
    rgb(212, 208, 200),
    rgb(128, 128, 128),
    rgb(10, 36, 106),
    rgb(255, 255, 255),
    rgb(212, 208, 200),
    rgb(128, 128, 128),
    rgb(128, 128, 128),
    rgb(0, 0, 0),
    rgb(212, 208, 200),
    rgb(255, 255, 255),
    rgb(64, 64, 64),
    rgb(212, 208, 200),
    rgb(0, 0, 0),
    rgb(255, 255, 225),
    rgb(0, 0, 0),
    rgb(0, 0, 128),
    rgb(166, 202, 240),
    rgb(192, 192, 192),
    rgb(10, 36, 106),
    rgb(212, 208, 200),
} };

} // namespace

int roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    // rint rounds by the current mode, which is to-nearest-even unless someone changed it.
    const double rounded = std::rint(value);
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

SystemColors::SystemColors()
    : table_(kClassic)
{
}

SystemColors::SystemColors(const QPalette& palette)
    : table_(kClassic)
{
    for (int i = 0; i < kCount; ++i) {
        if (kSlots[i].role != QPalette::NColorRoles)
            table_[i] = fromQColor(palette.color(kSlots[i].group, kSlots[i].role));
        else
            table_[i] = 0;
    }
}

OleColor SystemColors::at(quint32 index) const
{
    return index < quint32(kCount) ? table_[index] : 0;
}

OleColor ResolveColor(OleColor c, const SystemColors& system)
{
    if ((c & kSystemColorFlag) == 0)
        return c;
    return system.at(c & ~kSystemColorFlag);
}

OleColor LightenColor(OleColor c, int a)
{
    const auto lighten = [a](int ch) { return channel(a + ((255 - a) * ch) / 255); };
    return rgb(lighten(redOf(c)), lighten(greenOf(c)), lighten(blueOf(c)));
}

OleColor BlendColor(OleColor a, OleColor b, int alpha, const SystemColors& system)
{
    a = ResolveColor(a, system);
    b = ResolveColor(b, system);
    const auto blend = [alpha](int chA, int chB) {
        return channel(
            roundHalfEven((255 - alpha) * double(chB) / 255 + alpha * double(chA) / 255));
    };
    return rgb(
        blend(redOf(a), redOf(b)), blend(greenOf(a), greenOf(b)), blend(blueOf(a), blueOf(b)));
}

} // namespace progressbar
