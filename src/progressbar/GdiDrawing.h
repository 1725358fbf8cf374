// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progressbar/GdiColor.h"

class QImage;
class QPainter;

namespace progressbar {

// The handful of drawing operations the bar is made of, with the pixel rules of the Windows
// GDI functions its looks were made with: a line leaves out its end point, a filled rectangle
// leaves out its right and bottom edges. Everything is drawn with whole pixels, so no
// antialiasing can creep in whatever the painter's hints say.

// A rectangle given by its edges; the right and bottom edges lie outside it.
struct GdiRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool isEmpty() const { return right <= left || bottom <= top; }
};

// The parts of a three-dimensional edge (Windows' BDR_* bits) and the edges made of them.
enum EdgeBits : unsigned {
    kRaisedOuter = 0x1,
    kSunkenOuter = 0x2,
    kRaisedInner = 0x4,
    kSunkenInner = 0x8,
    kEdgeEtched = kSunkenOuter | kRaisedInner,
    kEdgeBump = kRaisedOuter | kSunkenInner,
};

// Windows' hatch patterns, by their numbers.
enum HatchStyle : int {
    kHatchHorizontal = 0,
    kHatchVertical = 1,
    kHatchForwardDiagonal = 2,
    kHatchBackwardDiagonal = 3,
    kHatchCross = 4,
    kHatchDiagonalCross = 5,
};

// Colours below are resolved ones: only their low three bytes count.
void SetPixel(QPainter& dc, int x, int y, OleColor color);

// Nothing is drawn for an empty or inverted rectangle.
void FillSolid(QPainter& dc, const GdiRect& rect, OleColor color);

// A one-pixel border just inside the rectangle.
void FrameSolid(QPainter& dc, const GdiRect& rect, OleColor color);

// From (x1, y1) up to, not including, (x2, y2). The painter's pen is not touched.
void DrawLine(QPainter& dc, int x1, int y1, int x2, int y2, OleColor color);

// A colour run of n + 1 lines, n = x2 when horizontalRun, else y2: line i is a column at
// x + i from y to y2 (horizontalRun) or a row at y + i from x to x2, in startColor moved i
// steps towards endColor. n = 0 draws one line in startColor, n < 0 nothing.
void DrawGradient(QPainter& dc, OleColor startColor, OleColor endColor, int x, int y, int x2,
    int y2, bool horizontalRun, const SystemColors& system);

// A three-dimensional edge on all four sides of the rectangle: the outer part on its outermost
// pixels, the inner part one pixel further in.
void DrawEdge(QPainter& dc, const GdiRect& rect, unsigned edge, const SystemColors& system);

// An 8 × 8 hatch in foreColor on backColor, aligned to the surface's origin. A style outside
// the six hatch patterns makes no brush, so nothing is drawn.
void FillHatch(
    QPainter& dc, const GdiRect& rect, int style, OleColor foreColor, OleColor backColor);

// The picture repeated from the surface's origin, painting the block at (x, y) of the given
// size; a null picture or an empty block draws nothing.
void FillPattern(QPainter& dc, int x, int y, int width, int height, const QImage& picture);

} // namespace progressbar
