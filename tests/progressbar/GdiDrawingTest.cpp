// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pixels.h"

#include "progressbar/GdiDrawing.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

using namespace progressbar;
using pixels::at;
using pixels::blank;
using pixels::of;
using pixels::Rgb;

namespace {

// Paints on small white images and compares the exact set of changed pixels, so a pixel too many
// fails as surely as one too few. blank() makes the surface, a QPainter draws on it, and the
// painter is ended before any pixel is read. drawnPixels() collects positions only, so colours are
// compared separately through at(). The cases pin down which end of a line, rectangle or gradient
// run is left out, and coordinates up to the int limits check that drawing stays limited to the
// surface.
constexpr OleColor kRed = rgb(255, 0, 0);
constexpr OleColor kBlue = rgb(0, 0, 255);
const Rgb kWhite { 255, 255, 255 };

using PixelSet = std::set<std::pair<int, int>>;

// The pixels that are no longer white.
PixelSet drawnPixels(const QImage& image)
{
    // A pixel painted white would not show up here, so the tests that use this draw in other
    // colours.
    PixelSet drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (at(image, x, y) != kWhite)
                drawn.insert({ x, y });
    return drawn;
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    PixelSet expected;
};

TEST(DrawLine, LeavesOutTheEndPointInEveryDirection)
{
    // The start is drawn and the end is not, whichever way the line runs: 1 to 4 gives 1, 2, 3,
    // but 4 to 1 gives 4, 3, 2. Swapping the ends to draw in one fixed direction would shift the
    // line by a pixel.
    const LineCase cases[] = {
        { "to the right", 1, 2, 4, 2, { { 1, 2 }, { 2, 2 }, { 3, 2 } } },
        { "to the left", 4, 2, 1, 2, { { 4, 2 }, { 3, 2 }, { 2, 2 } } },
        { "downwards", 3, 1, 3, 4, { { 3, 1 }, { 3, 2 }, { 3, 3 } } },
        { "upwards", 3, 4, 3, 1, { { 3, 4 }, { 3, 3 }, { 3, 2 } } },
        { "to its own start: nothing", 2, 2, 2, 2, {} },
        { "diagonal", 0, 0, 3, 3, { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
        { "from outside the surface", -2, 5, 3, 5, { { 0, 5 }, { 1, 5 }, { 2, 5 } } },
    };
    for (const LineCase& c : cases) {
        QImage image = blank(8, 8);
        QPainter dc(&image);
        DrawLine(dc, c.x1, c.y1, c.x2, c.y2, kRed);
        dc.end();
        EXPECT_EQ(drawnPixels(image), c.expected) << c.name;
        for (const auto& p : c.expected)
            EXPECT_EQ(at(image, p.first, p.second), of(kRed)) << c.name;
    }
}

TEST(DrawLine, LeavesThePainterPenAsItWas)
{
    QImage image = blank(8, 8);
    QPainter dc(&image);
    const QPen pen(QColor(1, 2, 3), 3, Qt::DashLine);
    dc.setPen(pen);
    DrawLine(dc, 0, 0, 5, 0, kRed);
    EXPECT_EQ(dc.pen(), pen);
}

TEST(DrawLine, ReachingFarOutsideTheSurfaceDrawsOnlyWhatIsOnIt)
{
    QImage image = blank(8, 8);
    QPainter dc(&image);
    DrawLine(dc, 0, 0, INT_MAX, 0, kRed);
    DrawLine(dc, 0, 2, INT_MAX, 3, kRed);
    // The distance from INT_MIN to INT_MAX does not fit a 32-bit int, so a length computed by
    // plain int subtraction would overflow here.
    DrawLine(dc, INT_MIN, 7, INT_MAX, 7, kRed);
    dc.end();
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(at(image, x, 0), of(kRed)) << x;
        EXPECT_EQ(at(image, x, 2), of(kRed)) << x;
        EXPECT_EQ(at(image, x, 7), of(kRed)) << x;
    }
}

TEST(FillSolid, LeavesOutTheRightAndBottomEdges)
{
    QImage image = blank(6, 6);
    QPainter dc(&image);
    FillSolid(dc, { 1, 1, 4, 3 }, kRed);
    FillSolid(dc, { 5, 5, 2, 2 }, kBlue); // inverted: nothing
    dc.end();
    EXPECT_EQ(drawnPixels(image),
        (PixelSet { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 1, 2 }, { 2, 2 }, { 3, 2 } }));
}

TEST(FrameSolid, DrawsOnePixelInsideTheRectangle)
{
    QImage image = blank(6, 6);
    QPainter dc(&image);
    // Right 5 and bottom 4 are left out, so the outline covers columns 1 to 4 and rows 1 to 3 and
    // leaves (2, 2) and (3, 2) white.
    FrameSolid(dc, { 1, 1, 5, 4 }, kRed);
    dc.end();
    EXPECT_EQ(drawnPixels(image),
        (PixelSet { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 1, 2 }, { 4, 2 }, { 1, 3 }, { 2, 3 },
            { 3, 3 }, { 4, 3 } }));
}

// x2 and y2 swap roles with horizontalRun: across, x2 is the count n and y2 the end row of each
// line; down, y2 is the count and x2 the end column.
struct GradientCase {
    const char* name;
    OleColor first, second;
    int x, y, x2, y2;
    bool horizontalRun;
    // Every pixel the run draws, with its colour; all others stay white.
    std::vector<std::pair<std::pair<int, int>, Rgb>> expected;
};

TEST(DrawGradient, DrawsNPlusOneLinesFromTheFirstColour)
{
    const Rgb red { 255, 0, 0 };
    const Rgb mid { 2, 5, 0 };
    const Rgb end { 5, 10, 0 };
    const GradientCase cases[] = {
        { "n = 0 across: one column in the first colour", kRed, kBlue, 2, 1, 0, 4, true,
            { { { 2, 1 }, red }, { { 2, 2 }, red }, { { 2, 3 }, red } } },
        { "n = 0 down: one row in the first colour", kRed, kBlue, 1, 3, 4, 0, false,
            { { { 1, 3 }, red }, { { 2, 3 }, red }, { { 3, 3 }, red } } },
        { "n < 0 across: nothing", kRed, kBlue, 2, 1, -1, 4, true, {} },
        { "n < 0 down: nothing", kRed, kBlue, 1, 3, 4, -3, false, {} },
        { "n = 2 across: three columns, the middle one rounded half to even", 0, rgb(5, 10, 0), 1,
            0, 2, 2, true,
            { { { 1, 0 }, { 0, 0, 0 } }, { { 1, 1 }, { 0, 0, 0 } }, { { 2, 0 }, mid },
                { { 2, 1 }, mid }, { { 3, 0 }, end }, { { 3, 1 }, end } } },
        { "lines drawn upwards leave out their end too", kRed, kBlue, 1, 3, 1, 0, true,
            { { { 1, 1 }, red }, { { 1, 2 }, red }, { { 1, 3 }, red }, { { 2, 1 }, { 0, 0, 255 } },
                { { 2, 2 }, { 0, 0, 255 } }, { { 2, 3 }, { 0, 0, 255 } } } },
        { "a run starting left of the surface keeps its colours", 0, rgb(4, 0, 0), -1, 0, 2, 1,
            true, { { { 0, 0 }, { 2, 0, 0 } }, { { 1, 0 }, { 4, 0, 0 } } } },
        { "down: y2 is the count and x2 the end of each row", 0, rgb(5, 10, 0), 3, 1, 5, 2, false,
            { { { 3, 1 }, { 0, 0, 0 } }, { { 4, 1 }, { 0, 0, 0 } }, { { 3, 2 }, mid },
                { { 4, 2 }, mid }, { { 3, 3 }, end }, { { 4, 3 }, end } } },
    };
    const SystemColors classic;
    for (const GradientCase& c : cases) {
        QImage image = blank(8, 8);
        QPainter dc(&image);
        DrawGradient(dc, c.first, c.second, c.x, c.y, c.x2, c.y2, c.horizontalRun, classic);
        dc.end();
        PixelSet expectedPixels;
        for (const auto& p : c.expected) {
            expectedPixels.insert(p.first);
            EXPECT_EQ(at(image, p.first.first, p.first.second), p.second)
                << c.name << " at " << p.first.first << ',' << p.first.second;
        }
        EXPECT_EQ(drawnPixels(image), expectedPixels) << c.name;
    }
}

TEST(DrawGradient, AHugeCountDrawsOnlyTheLinesOnTheSurface)
{
    QImage image = blank(8, 4);
    QPainter dc(&image);
    // Here n + 1 does not fit an int, and visiting all the lines one by one would take far too
    // long. Both colours are red, so just the 8 × 4 = 32 covered pixels are counted.
    DrawGradient(dc, kRed, kRed, 0, 0, INT_MAX, 4, true, SystemColors());
    dc.end();
    EXPECT_EQ(drawnPixels(image).size(), 32u);
}

} // namespace
