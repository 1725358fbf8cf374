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

    // The picture on a surface of exactly the given size.
    static QImage render(const ProgressBarLook& look, QSize size);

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
