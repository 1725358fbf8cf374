// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progressbar/GdiColor.h"

#include <QFont>
#include <QImage>

namespace progressbar {

// Everything a picture of the bar depends on besides its size.
struct ProgressBarLook {
    int scrolling = 0; // the drawing style; values outside 3 to 9 draw as 0, 1 and 2 do
    int orientation = 0; // 0 horizontal, anything else vertical (styles 0, 1 and 2 only)
    int position = 0; // the percentage drawn, at most 100 by the time it is drawn
    OleColor color = 0; // resolved
    int brushStyle = 0; // hatch pattern of style 7
    bool showText = false;
    QFont font;
    QImage image; // the pattern of style 8; none when null
    SystemColors system; // the edges of styles 4, 7 and 8 and any system colour
};

} // namespace progressbar
