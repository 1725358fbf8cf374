// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progressbar/ProgressBarLook.h"

#include <QImage>
#include <QSize>

class QPainter;

namespace progressbar {

// Draws the bar from its look and its client size and nothing else. The picture covers the
// rectangle (0, 0)–(size) of the painter's device; whatever lies beyond it is left alone.
class ProgressBarRenderer {
public:
    static void paint(QPainter& dc, const ProgressBarLook& look, QSize size);

    // The picture on a surface of exactly the given size, in logical pixels. On a screen
    // whose device pixel ratio is above 1 the image holds that many device pixels per logical
    // one (rounded up) and carries the ratio, so the text is drawn at the screen's own
    // resolution; the frame and fill follow their pixel rules in logical pixels.
    static QImage render(const ProgressBarLook& look, QSize size, qreal devicePixelRatio = 1);

    // Device pixels for `logical` logical ones at `ratio`, rounded up; INT_MAX when that
    // many cannot be held.
    static int devicePixels(int logical, qreal ratio);

    // The text the bar shows for a look: "Searching.." for style 2, else the position and " %".
    static QString text(const ProgressBarLook& look);

private:
    static void paintStyle3(QPainter& dc, const ProgressBarLook& look, int w, int h);
    static void paintStyle4(QPainter& dc, const ProgressBarLook& look, int w, int h);
    static void paintStyle5(QPainter& dc, const ProgressBarLook& look, int w, int h);
    static void paintStyle6(QPainter& dc, const ProgressBarLook& look, int w, int h);
    static void paintStyle7(QPainter& dc, const ProgressBarLook& look, int w, int h);
    static void paintStyle8(QPainter& dc, const ProgressBarLook& look, int w, int h);
    static void paintStyle9(QPainter& dc, const ProgressBarLook& look, int w, int h);
    static void paintText(QPainter& dc, const ProgressBarLook& look, int w, int h);
};

} // namespace progressbar
