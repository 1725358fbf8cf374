// SPDX-License-Identifier: GPL-3.0-or-later
#include "progressbar/TubeStyles.h"

#include "progressbar/GdiDrawing.h"

#include <algorithm>

namespace progressbar {

namespace {

constexpr OleColor kWhite = rgb(255, 255, 255);
constexpr int kGap = 2;
constexpr int kLeftEdge = 3;

// Together with kGap this gives a stride of 8 pixels for style 0 and 2 for the others.
int segmentOf(int style)
{
    return style == 0 ? 6 : 0;
}

// The ratio runs to 98, so the bar is full from position 98 on.
double ratioOf(int position)
{
    // Only the lower end is bounded: position 100 gives about 1.02, so the results below can pass
    // the end of the bar.
    return position < 0 ? 0.0 : position / 98.0;
}

// The end of the filled part, moved back onto the stride of segment and gap.
int horizontalFillEnd(const ProgressBarLook& look, int w)
{
    // With w = 200, style 0 and position 50, the end rounds to 104; 101 % 8 is 5, so it moves back
    // to 99, twelve whole strides from the left edge.
    const int stride = segmentOf(look.scrolling) + kGap;
    int x = roundHalfEven(ratioOf(look.position) * (w - kLeftEdge) + kLeftEdge);
    x -= (x - kLeftEdge) % stride;
    return std::max(x, kLeftEdge);
}

// The top of the filled part; the remainder takes the sign of its left operand.
int verticalFillTop(const ProgressBarLook& look, int h)
{
    const int stride = segmentOf(look.scrolling) + kGap;
    int y = roundHalfEven((1.0 - ratioOf(look.position)) * h);
    // y - h is negative inside the bar, so subtracting the remainder moves the top down. With h =
    // 100, style 0 and position 50, y is 49, the remainder of -51 by 8 is -3, and the top becomes
    // 52, six strides above the bottom.
    y -= (y - h) % stride;
    return std::min(y, h);
}

void paintHorizontal(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    const OleColor c = look.color;
    const SystemColors& system = look.system;
    int xf = horizontalFillEnd(look, w);
    // Low positions, 0 included, share one short fill that ends at 12.
    if (xf <= 14)
        xf = 12;
    // An end within 4 pixels of the right side is pulled back: with w = 200, an xf of 199 gives
    // 195.
    const int xb = xf + 4 > w ? xf - 4 : xf;

    if (look.scrolling == 2) {
        for (int k = 0; k < 3; ++k) {
            // Blocks start 12 pixels apart and are 10 columns wide, as 9 steps make 10 lines. The
            // group trails xf by 45 pixels at position 0 and by none at 100.
            const int left = roundHalfEven(xf + 12 * k - (100 - look.position) / 100.0 * 45);
            DrawGradient(dc, LightenColor(c, 220 - 40 * k), LightenColor(c, 200 - 40 * k), left, 3,
                9, h - 2, true, system);
        }
    } else {
        // The three bands overlap, so their order counts: the upper run covers rows 3 to 9, the
        // solid middle takes over from row 8, and the lower run starts at h - 10, over the
        // middle's last two rows.
        DrawGradient(dc, LightenColor(c, 150), c, 4, 3, xb, 6, false, system);
        FillSolid(dc, { 4, 8, xb, h - 8 }, c);
        DrawGradient(dc, c, LightenColor(c, 150), 4, h - 10, xb, 6, false, system);
    }

    // Gaps are cut out of the finished fill: the first segment is columns 4 to 9, the gap 10 and
    // 11, and the next segment starts at 12. They run the full height, across the frame's rows,
    // which paintTube() draws afterwards.
    if (look.scrolling == 0)
        for (int g = kLeftEdge + 6; g <= xf; g += 8)
            FillSolid(dc, { g + 1, 0, g + 3, h }, kWhite);
}

void paintVertical(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    const OleColor c = look.color;
    const SystemColors& system = look.system;
    const int top = verticalFillTop(look, h);

    if (look.scrolling == 2) {
        // The span is given from right to left, which leaves out its left end: columns 3 to w - 2
        // are drawn, in blocks of ten rows.
        for (int k = 0; k < 3; ++k)
            DrawGradient(dc, LightenColor(c, 220 - 40 * k), LightenColor(c, 200 - 40 * k), w - 2,
                top + 12 * k, 2, 9, false, system);
    } else {
        DrawGradient(dc, LightenColor(c, 150), c, 4, top, 4, h, true, system);
        FillSolid(dc, { 9, top, w - 8, h }, c);
        DrawGradient(dc, c, LightenColor(c, 150), w - 8, top, 4, h, true, system);
    }

    // Gaps are counted from the bottom, matching the stride verticalFillTop() keeps. With h = 100
    // and top = 52 the last is at rows 58 and 59, which leaves six rows of fill above it.
    if (look.scrolling == 0)
        for (int d = h; d >= top + 6; d -= 8)
            FillSolid(dc, { kLeftEdge, d - 2, w, d }, kWhite);
}

} // namespace

void paintTube(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    if (look.orientation == 0)
        paintHorizontal(dc, look, w, h);
    else
        paintVertical(dc, look, w, h);
    // The frame goes last because the fill and the gaps reach into its pixels.
    paintXpFrame(dc, w, h);
}

void paintXpFrame(QPainter& dc, int w, int h)
{
    constexpr OleColor kOuterGrey = rgb(190, 190, 190);
    constexpr OleColor kInnerLight = rgb(239, 239, 239);
    constexpr OleColor kBorder = rgb(104, 104, 104);

    // Lines leave out their end point, so these stop before w - 2 or h - 2. The border is drawn
    // after them and the corner pixels after the border, since each step replaces pixels of the
    // one before.
    DrawLine(dc, 2, 1, w - 2, 1, kOuterGrey);
    DrawLine(dc, 2, h - 2, w - 2, h - 2, kInnerLight);
    DrawLine(dc, 2, 2, 2, h - 2, kInnerLight);
    DrawLine(dc, 2, 2, w - 2, 2, kInnerLight);
    DrawLine(dc, w - 2, 2, w - 2, h - 2, kInnerLight);
    DrawLine(dc, 1, 2, 1, h - 2, kOuterGrey);
    FrameSolid(dc, { 0, 0, w, h }, kBorder);

    // Rounded-looking corners, pixel by pixel.
    struct CornerPixel {
        int x, y;
        OleColor color;
    };
    // Both lie one past the last pixel, so r - 1 is the last column and b - 1 the last row.
    const int r = w;
    const int b = h;
    const CornerPixel corners[] = {
        { 0, 0, rgb(255, 255, 255) },
        { 0, 1, rgb(172, 171, 166) },
        { 0, 2, rgb(127, 126, 125) },
        { 1, 0, rgb(172, 171, 167) },
        { 1, 1, rgb(119, 119, 119) },
        { 2, 0, rgb(127, 126, 125) },
        { 2, 2, rgb(190, 190, 190) },
        { 0, b - 1, rgb(255, 255, 255) },
        { 1, b - 1, rgb(172, 171, 166) },
        { 2, b - 1, rgb(127, 126, 125) },
        { 0, b - 3, rgb(127, 126, 125) },
        { 0, b - 2, rgb(172, 171, 167) },
        { 1, b - 2, rgb(119, 119, 119) },
        { r - 1, 0, rgb(255, 255, 255) },
        { r - 1, 1, rgb(190, 190, 190) },
        { r - 1, 2, rgb(127, 126, 125) },
        { r - 2, 2, rgb(190, 190, 190) },
        { r - 2, 1, rgb(104, 104, 104) },
        { r - 1, b - 1, rgb(255, 255, 255) },
        { r - 1, b - 2, rgb(190, 190, 190) },
        { r - 1, b - 3, rgb(127, 126, 125) },
        { r - 2, b - 2, rgb(119, 119, 119) },
        { r - 2, b - 1, rgb(190, 190, 190) },
        { r - 3, b - 1, rgb(127, 126, 125) },
    };
    for (const CornerPixel& p : corners)
        SetPixel(dc, p.x, p.y, p.color);
}

} // namespace progressbar
