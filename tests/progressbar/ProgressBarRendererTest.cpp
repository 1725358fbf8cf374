// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pixels.h"

#include "progressbar/ProgressBarRenderer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace progressbar;
using pixels::at;
using pixels::kOrange;
using pixels::Rgb;

namespace {

// Renders whole progress bars, one drawing style at a time, and compares chosen pixels with fixed
// colours. lookOf() builds the look for a style and position, with() adds brush, picture and
// orientation, ProgressBarRenderer::render() returns the image, and expectPixels() or a loop
// checks it. Glyph shapes depend on the font in use, so the text tests count pixels of the text
// colours with splitText() or compare a bar with and without its text. Many cases sit just inside
// and just outside an edge, so a fill end that is off by one column fails.
const Rgb kBlack { 0, 0, 0 };
const Rgb kWhite { 255, 255, 255 };
const Rgb kSilver { 192, 192, 192 };
// Orange mixed into black with alpha 200: green is 128 × 200 / 255 = 100.4, rounded to 100.
const Rgb kFrame6 { 200, 100, 0 };
// Orange mixed into black with alpha 100 gives (100, 50, 0), and lightening that by 10 gives this
// colour.
const Rgb kFillEnd6 { 106, 58, 10 };
const Rgb kTextOverFill6 { 255, 167, 80 };

// The style number goes into the field called scrolling. Fields not set here keep their defaults
// until a test changes them, as the text tests do with showText.
ProgressBarLook lookOf(int style, int position, OleColor color = kOrange)
{
    ProgressBarLook look;
    look.scrolling = style;
    look.position = position;
    look.color = color;
    look.font = pixels::mainBarFont();
    return look;
}

struct PixelCase {
    const char* name;
    int x, y;
    Rgb expected;
};

void expectPixels(const QImage& image, const std::vector<PixelCase>& cases, const char* what)
{
    // EXPECT lets the loop go on after a failure, so one run reports every wrong pixel of the
    // table.
    for (const PixelCase& c : cases)
        EXPECT_EQ(at(image, c.x, c.y), c.expected)
            << what << ": " << c.name << " at (" << c.x << ", " << c.y << ")";
}

// The main window's bar is 544 × 14 pixels.
const QSize kMainBar(544, 14);

struct Style6Case {
    int position;
    std::vector<PixelCase> pixels;
};

TEST(Style6, FillsColumnsTwoToTwoPlusGFromBlackToTheDarkColourInsideItsFrame)
{
    const Style6Case cases[] = {
        { 50,
            { { "frame top left", 0, 0, kFrame6 }, { "frame bottom right", 543, 13, kFrame6 },
                { "frame left", 0, 7, kFrame6 }, { "frame top", 271, 0, kFrame6 },
                { "frame bottom", 271, 13, kFrame6 }, { "frame right", 543, 7, kFrame6 },
                { "inside the frame above the fill", 100, 1, kBlack },
                { "first column starts black", 2, 2, kBlack },
                { "middle of the run", 137, 7, { 53, 29, 5 } },
                { "last column, top row", 272, 2, kFillEnd6 },
                { "last column, bottom row", 272, 11, kFillEnd6 },
                { "below the run", 272, 12, kBlack }, { "right of the fill", 273, 7, kBlack },
                { "before the right frame", 542, 7, kBlack } } },
        { 100,
            { { "last column", 541, 7, kFillEnd6 },
                { "one before the last rounds to the same colour", 540, 2, kFillEnd6 },
                { "the column before the frame stays black", 542, 7, kBlack },
                { "frame right", 543, 7, kFrame6 } } },
        { 1,
            { { "g = 5: column 7 is the end", 7, 7, kFillEnd6 },
                { "column 8 is left black", 8, 7, kBlack } } },
    };
    for (const Style6Case& c : cases) {
        const QImage image = ProgressBarRenderer::render(lookOf(6, c.position), kMainBar);
        expectPixels(image, c.pixels, "style 6");
    }
}

TEST(Style6, PositionZeroIsABlackBarInsideTheFrame)
{
    // A negative position must look just like 0. A run with count 0 would still draw one line in
    // its first colour, but that is black here and cannot be seen.
    for (int position : { 0, -5 }) {
        const QImage image = ProgressBarRenderer::render(lookOf(6, position), kMainBar);
        for (int y = 0; y < kMainBar.height(); ++y)
            for (int x = 0; x < kMainBar.width(); ++x) {
                const bool frame
                    = x == 0 || y == 0 || x == kMainBar.width() - 1 || y == kMainBar.height() - 1;
                // ASSERT ends the test at the first wrong pixel; otherwise one wrong colour could
                // report up to 544 × 14 = 7616 failures.
                ASSERT_EQ(at(image, x, y), frame ? kFrame6 : kBlack)
                    << "position " << position << " at (" << x << ", " << y << ")";
            }
    }
}

TEST(Style6, EveryColumnOfTheRunHasOneColourFromRowTwoToHeightMinusThree)
{
    // Row 2 is the reference for each column, so this shows that the colour changes only across
    // the bar and not down it.
    const QImage image = ProgressBarRenderer::render(lookOf(6, 50), kMainBar);
    for (int x = 2; x <= 272; ++x)
        for (int y = 3; y <= 11; ++y)
            ASSERT_EQ(at(image, x, y), at(image, x, 2)) << x << ", " << y;
}

// Counts of text pixels in each of the two text colours, left and right of a split column.
struct TextSplit {
    // First and second follow the argument order of splitText(): silver then light orange for
    // style 6, black then white for style 9.
    int firstLeft = 0, firstRight = 0, secondLeft = 0, secondRight = 0;
};

TextSplit splitText(const QImage& image, Rgb first, Rgb second, int splitAt, int fromRow, int toRow)
{
    TextSplit split;
    // Only exact matches count, so pixels in other colours are ignored. The three outer columns on
    // each side are skipped to keep the side lines of the frame out of the counts.
    for (int y = fromRow; y <= toRow; ++y)
        for (int x = 3; x < image.width() - 3; ++x) {
            const Rgb p = at(image, x, y);
            // Column splitAt itself counts as right: with a split at 272, column 271 is the last
            // one on the left.
            const bool left = x < splitAt;
            if (p == first)
                ++(left ? split.firstLeft : split.firstRight);
            else if (p == second)
                ++(left ? split.secondLeft : split.secondRight);
        }
    return split;
}

TEST(Style6, TextIsLightOrangeLeftOfTheFillEndAndSilverRightOfIt)
{
    struct Case {
        const char* name;
        int position;
        bool silverExpected, orangeExpected;
    };
    const Case cases[] = {
        { "at 0 the whole text is silver", 0, true, false },
        { "at 20 the fill ends left of the text: all silver", 20, true, false },
        { "at 50 the text is split at pixel 272", 50, true, true },
        { "at 100 the whole text is light orange", 100, false, true },
    };
    for (const Case& c : cases) {
        ProgressBarLook look = lookOf(6, c.position);
        look.showText = true;
        const QImage image = ProgressBarRenderer::render(look, kMainBar);
        // The text splits at a share of the full width, not of the 539 pixels the fill run uses:
        // 50 × 544 / 100 = 272, and 20 × 544 / 100 = 108. Multiplying first keeps the integer
        // division from dropping the fraction too early.
        const int split = c.position * kMainBar.width() / 100;
        const TextSplit t = splitText(image, kSilver, kTextOverFill6, split, 1, 12);
        EXPECT_EQ(t.firstLeft, 0) << c.name << ": no silver left of the fill end";
        EXPECT_EQ(t.secondRight, 0) << c.name << ": no light orange right of the fill end";
        // The two zero checks above would also pass on a bar with no text at all; these two
        // require the text to be there.
        EXPECT_EQ(t.firstRight > 0, c.silverExpected) << c.name;
        EXPECT_EQ(t.secondLeft > 0, c.orangeExpected) << c.name;
    }
}

TEST(Style9, TextIsWhiteOverTheFillAndBlackBeyondIt)
{
    ProgressBarLook look = lookOf(9, 50);
    look.showText = true;
    const QImage image = ProgressBarRenderer::render(look, QSize(200, 20));
    // At position 50 a width of 200 splits at column 100. Rows 3 to 16 stay clear of the frame
    // lines at the top and bottom.
    const TextSplit t = splitText(image, kBlack, kWhite, 100, 3, 16);
    EXPECT_EQ(t.firstLeft, 0);
    EXPECT_EQ(t.secondRight, 0);
    EXPECT_GT(t.firstRight, 0);
    EXPECT_GT(t.secondLeft, 0);
}

TEST(DefaultStyles, TextIsBlackAndDrawnOnce)
{
    ProgressBarLook look = lookOf(1, 0);
    look.showText = true;
    const QImage image = ProgressBarRenderer::render(look, QSize(200, 20));
    // With the split at the full width, every counted pixel falls on the left. The white count is
    // not tested, because the empty bar is white too.
    const TextSplit t = splitText(image, kBlack, kWhite, 200, 3, 16);
    EXPECT_GT(t.firstLeft, 0);
    EXPECT_EQ(ProgressBarRenderer::text(look), QStringLiteral("0 %"));
    EXPECT_EQ(ProgressBarRenderer::text(lookOf(2, 40)), QStringLiteral("Searching.."));
    // A negative position is written as it is, even though style 6 draws its bar the same as for
    // 0.
    EXPECT_EQ(ProgressBarRenderer::text(lookOf(6, -3)), QStringLiteral("-3 %"));
}

TEST(Style0, FillEndMovesInStepsOfEightAndIsFullAtNinetyEight)
{
    // 203 pixels wide, so the run from column 3 is 200 pixels. The last column of the last
    // segment shows the body colour, the next one the white gap or the empty bar.
    struct Case {
        int position;
        int lastBodyColumn;
    };
    // Position p covers 2p of the 200 pixels, and below the full step the fill end is 3 plus a
    // multiple of 8, with the last two columns before it left as a gap. So 13 gives 26 pixels,
    // three steps, an end at 27 and a body up to 25; 97 gives 24 steps, an end at 195 and a body
    // up to 193.
    const Case cases[] = {
        { 0, 9 }, // the fill end is raised to 12: one segment
        { 5, 9 }, // still at most 14
        { 8, 17 }, // 3 + 8 × 2
        { 12, 25 }, // 3 + 8 × 3
        { 13, 25 }, // the same step
        { 50, 97 }, // 3 + 8 × 12
        { 97, 193 }, // one step below full
        { 98, 198 }, // full: the body stops 4 short of the right edge
        { 100, 198 },
    };
    for (const Case& c : cases) {
        const QImage image = ProgressBarRenderer::render(lookOf(0, c.position), QSize(203, 20));
        EXPECT_EQ(at(image, c.lastBodyColumn, 9), (Rgb { 255, 128, 0 })) << c.position;
        // The check stops at column 200, since columns 201 and 202 hold the right side of the
        // frame.
        for (int x = c.lastBodyColumn + 1; x <= 200; ++x)
            ASSERT_EQ(at(image, x, 9), kWhite) << c.position << " at " << x;
    }
}

TEST(Style0, SegmentsOfSixPixelsWithGapsOfTwo)
{
    const QImage image = ProgressBarRenderer::render(lookOf(0, 50), QSize(203, 20));
    EXPECT_EQ(at(image, 3, 9), kWhite);
    for (int x = 4; x <= 97; ++x) {
        // The pattern is anchored at column 2: columns 10 and 11 give 0 and 1 and are a gap, 12 to
        // 17 give 2 to 7 and are a segment. Column 3 gives 1, which is why it is white above.
        const bool gap = (x - 2) % 8 < 2;
        const Rgb expected = gap ? kWhite : Rgb { 255, 128, 0 };
        ASSERT_EQ(at(image, x, 9), expected) << x;
    }
}

TEST(XpFrame, CornerPixelsAndLines)
{
    const int r = 60;
    const int b = 20;
    // r and b are the width and height, so r - 1 and b - 1 are the last column and row. The
    // corners are not mirror images: (0, 1) is (172, 171, 166) but (r-1, 1) is (190, 190, 190), so
    // drawing one corner and reflecting it would fail here.
    const QImage image = ProgressBarRenderer::render(lookOf(1, 0), QSize(r, b));
    const Rgb grey190 { 190, 190, 190 };
    const Rgb light239 { 239, 239, 239 };
    const Rgb border { 104, 104, 104 };
    expectPixels(image,
        { { "(0, 0)", 0, 0, { 255, 255, 255 } }, { "(0, 1)", 0, 1, { 172, 171, 166 } },
            { "(0, 2)", 0, 2, { 127, 126, 125 } }, { "(1, 0)", 1, 0, { 172, 171, 167 } },
            { "(1, 1)", 1, 1, { 119, 119, 119 } }, { "(2, 0)", 2, 0, { 127, 126, 125 } },
            { "(2, 2)", 2, 2, { 190, 190, 190 } }, { "(0, b-1)", 0, b - 1, { 255, 255, 255 } },
            { "(1, b-1)", 1, b - 1, { 172, 171, 166 } },
            { "(2, b-1)", 2, b - 1, { 127, 126, 125 } },
            { "(0, b-3)", 0, b - 3, { 127, 126, 125 } },
            { "(0, b-2)", 0, b - 2, { 172, 171, 167 } },
            { "(1, b-2)", 1, b - 2, { 119, 119, 119 } },
            { "(r-1, 0)", r - 1, 0, { 255, 255, 255 } },
            { "(r-1, 1)", r - 1, 1, { 190, 190, 190 } },
            { "(r-1, 2)", r - 1, 2, { 127, 126, 125 } },
            { "(r-2, 2)", r - 2, 2, { 190, 190, 190 } },
            { "(r-2, 1)", r - 2, 1, { 104, 104, 104 } },
            { "(r-1, b-1)", r - 1, b - 1, { 255, 255, 255 } },
            { "(r-1, b-2)", r - 1, b - 2, { 190, 190, 190 } },
            { "(r-1, b-3)", r - 1, b - 3, { 127, 126, 125 } },
            { "(r-2, b-2)", r - 2, b - 2, { 119, 119, 119 } },
            { "(r-2, b-1)", r - 2, b - 1, { 190, 190, 190 } },
            { "(r-3, b-1)", r - 3, b - 1, { 127, 126, 125 } }, { "outer top line", 30, 1, grey190 },
            { "outer left line", 1, 10, grey190 }, { "inner top line", 30, 2, light239 },
            { "inner left line", 2, 10, light239 }, { "inner right line", r - 2, 10, light239 },
            { "inner bottom line", 30, b - 2, light239 }, { "border top", 30, 0, border },
            { "border left", 0, 10, border }, { "border right", r - 1, 10, border },
            { "border bottom", 30, b - 1, border },
            { "inside, left of the lines' ends", r - 3, 10, kWhite } },
        "XP frame");
}

// The size belongs to the case because the vertical bar is 30 × 100 while the horizontal ones are
// 100 × 20.
struct StyleCase {
    const char* name;
    ProgressBarLook look;
    QSize size;
    std::vector<PixelCase> pixels;
};

// The layout shows where tiling begins: counted from the surface's origin, (2, 2) is blue, but
// counted from the fill's own corner at (2, 2) it would be red.
QImage checkerImage()
{
    // Four columns: two red, two blue, repeated from the surface's origin.
    QImage picture(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, x < 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return picture;
}

// Takes the look by value and returns the changed copy, so it can wrap lookOf() directly. All
// three fields are set on each call, so wrapping a look a second time resets the picture and
// orientation unless they are passed again.
ProgressBarLook with(
    ProgressBarLook look, int brushStyle, const QImage& image = QImage(), int orientation = 0)
{
    look.brushStyle = brushStyle;
    look.image = image;
    look.orientation = orientation;
    return look;
}

TEST(OtherStyles, EachDrawsItsFrameAndFill)
{
    // Colour RGB FF 80 00 throughout; edges in the classic system colours.
    const Rgb c { 255, 128, 0 };
    // The placing of these colours tells the edges apart: style 8 has shadow at the top left and
    // highlight at the bottom right, while the outer line of style 7 has light3d at the top left
    // and dark3d at the right.
    const Rgb shadow { 128, 128, 128 };
    const Rgb highlight { 255, 255, 255 };
    const Rgb light3d { 212, 208, 200 };
    const Rgb dark3d { 64, 64, 64 };
    // Orange lightened by 140: green is 128 + 127 × 140 / 255 = 197.7, truncated to 197.
    const Rgb hatchBack { 255, 197, 140 };
    const Rgb red { 255, 0, 0 };
    const Rgb blue { 0, 0, 255 };
    const QSize size(100, 20);
    const StyleCase cases[] = {
        { "style 3", lookOf(3, 50), size,
            { { "frame", 0, 0, { 255, 177, 100 } }, { "frame right", 99, 10, { 255, 177, 100 } },
                { "fill from (1, 1)", 1, 1, { 255, 217, 180 } },
                { "fill to height - 2", 1, 18, { 255, 217, 180 } },
                { "fill end", 49, 10, { 255, 217, 180 } },
                { "beyond the fill", 50, 10, kWhite } } },
        { "style 4", lookOf(4, 50), size,
            { { "etched outer top left", 0, 0, shadow },
                { "etched outer top, one short of the corner", 98, 0, shadow },
                { "etched outer right", 99, 0, highlight },
                { "etched outer bottom", 0, 19, highlight },
                { "etched inner top left", 1, 1, highlight },
                { "etched inner right", 98, 1, shadow },
                { "etched inner bottom right", 98, 18, shadow },
                { "run starts", 2, 2, { 255, 197, 140 } },
                { "run ends at 2 + g", 50, 16, { 255, 227, 200 } },
                { "below the run", 10, 17, kWhite }, { "beyond the run", 51, 10, kWhite } } },
        { "style 5", lookOf(5, 50), size,
            { { "frame", 0, 0, { 255, 132, 10 } }, { "background run, first row", 97, 2, c },
                { "background run, last row", 80, 17, { 255, 177, 100 } },
                { "background run ends at width - 3", 98, 10, kWhite },
                { "fill run, first row", 3, 3, { 255, 252, 250 } },
                { "fill run, last row", 10, 17, c }, { "fill run, last column", 49, 17, c },
                { "end line", 50, 10, { 255, 140, 25 } },
                { "end line from row 2", 50, 2, { 255, 140, 25 } },
                { "left of the fill run, the background run's second row", 2, 3,
                    { 255, 131, 7 } } } },
        { "style 7, horizontal hatch", lookOf(7, 50), size,
            { { "bump outer top left", 0, 0, light3d }, { "bump outer right", 99, 0, dark3d },
                { "bump inner top left", 1, 1, dark3d },
                { "bump inner bottom right", 98, 18, light3d }, { "hatch line", 10, 8, c },
                { "hatch background", 10, 9, hatchBack },
                { "hatch line at the fill end", 49, 16, c },
                { "beyond the fill", 50, 16, kWhite } } },
        { "style 7, cross hatch", with(lookOf(7, 50), 4), size,
            { { "vertical line", 8, 5, c }, { "background", 9, 5, hatchBack },
                { "horizontal line", 9, 8, c } } },
        { "style 7, no such hatch", with(lookOf(7, 50), 9), size,
            { { "nothing filled", 10, 8, kWhite }, { "edge still drawn", 0, 0, light3d } } },
        { "style 8 without a picture", lookOf(8, 50), size,
            { { "sunken edge top left", 0, 0, shadow },
                { "sunken edge bottom right", 99, 19, highlight },
                { "no inner edge", 1, 1, kWhite }, { "nothing filled", 10, 10, kWhite } } },
        { "style 8 with a picture", with(lookOf(8, 50), 0, checkerImage()), size,
            { { "tiled from the origin", 2, 2, blue }, { "next tile", 4, 5, red },
                { "block is x_f wide from column 2", 51, 10, blue },
                { "beyond the block", 52, 10, kWhite }, { "last row of the block", 10, 17, blue },
                { "below the block", 10, 18, kWhite } } },
        { "style 9", lookOf(9, 50), size,
            { { "fill, upper run", 10, 3, { 246, 188, 131 } },
                { "background, upper run", 60, 3, { 247, 247, 247 } },
                { "background, lower run", 60, 12, { 192, 192, 192 } },
                { "fill, lower run ends in the colour", 10, 16, c }, { "fill end", 47, 16, c },
                { "beyond the fill", 48, 16, { 192, 192, 192 } },
                { "XP frame over the runs", 10, 2, { 239, 239, 239 } },
                { "XP frame corner", 0, 0, kWhite } } },
        { "style 2, three blocks", lookOf(2, 50), size,
            { { "first block starts", 28, 10, { 255, 237, 220 } },
                { "first block ends", 37, 10, { 255, 227, 200 } },
                { "between blocks", 38, 10, kWhite },
                { "second block starts", 40, 10, { 255, 217, 180 } },
                { "no body", 20, 10, kWhite } } },
        { "style 1, vertical", with(lookOf(1, 50), 0, QImage(), 1), QSize(30, 100),
            { { "above the fill", 15, 49, kWhite }, { "fill top", 15, 50, c },
                { "fill bottom", 15, 97, c }, { "left run starts light", 4, 60, { 255, 202, 150 } },
                { "left run ends in the colour", 8, 60, c },
                { "right run starts in the colour", 22, 60, c },
                { "right run ends light", 26, 60, { 255, 202, 150 } },
                { "right of the runs", 27, 60, kWhite },
                { "XP frame", 28, 60, { 239, 239, 239 } } } },
    };
    for (const StyleCase& c : cases)
        expectPixels(ProgressBarRenderer::render(c.look, c.size), c.pixels, c.name);
}

TEST(Renderer, LeavesTheSurfaceBeyondTheClientSizeAlone)
{
    QImage surface = pixels::blank(50, 30, Qt::green);
    QPainter dc(&surface);
    // Three blocks of 10 columns, 12 apart, span 34 of the 40 columns, so a first block that
    // starts beyond column 6 crosses the right edge unless it is clipped.
    ProgressBarRenderer::paint(dc, lookOf(2, 100), QSize(40, 20));
    dc.end();
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 50; ++x) {
            if (x >= 40 || y >= 20) {
                ASSERT_EQ(at(surface, x, y), (Rgb { 0, 255, 0 })) << x << ", " << y;
            }
        }
    }
}

} // namespace

namespace {

// On a bar 100 pixels wide, position 75 puts the fill end at column 75 when the width is
// divided by 100 and at 74 (74.26 rounded) when it is divided by 101: one column tells which.
TEST(FillEnd, StylesThreeByAHundredAndFiveSevenEightByAHundredAndOne)
{
    const Rgb c { 255, 128, 0 };
    const Rgb blue { 0, 0, 255 };
    const QSize size(100, 20);
    // For styles 5, 7 and 8 the fill end is 100 × 75 / 101 = 74.26, so 74, but each uses it
    // differently: style 5 draws its line on column 74, style 7 stops before it at 73, and style 8
    // takes it as a width from column 2 and ends at 75.
    const StyleCase cases[] = {
        { "style 3 fills through column 74", lookOf(3, 75), size,
            { { "last filled column", 74, 10, { 255, 217, 180 } },
                { "first empty column", 75, 10, kWhite } } },
        { "style 5 draws its end line at column 74", lookOf(5, 75), size,
            { { "end line", 74, 10, { 255, 140, 25 } },
                { "end line, row 2", 74, 2, { 255, 140, 25 } } } },
        { "style 7 hatches through column 73", lookOf(7, 75), size,
            { { "last hatched column", 73, 8, c }, { "first empty column", 74, 8, kWhite } } },
        { "style 8 tiles 74 columns from column 2", with(lookOf(8, 75), 0, checkerImage()), size,
            { { "last tiled column", 75, 10, blue }, { "first empty column", 76, 10, kWhite } } },
    };
    for (const StyleCase& c : cases)
        expectPixels(ProgressBarRenderer::render(c.look, c.size), c.pixels, c.name);
}

TEST(FillEnd, StyleFiveEndLineMovesWithTheHundredAndOneRule)
{
    // Just right of the end line the fill run is gone: column 75 shows the background run.
    const QImage image = ProgressBarRenderer::render(lookOf(5, 75), QSize(100, 20));
    // Dividing by 100 would put the end line on exactly this column.
    EXPECT_NE(at(image, 75, 10), (Rgb { 255, 140, 25 }));
}

// Styles without two text colours write the percentage in black only: every pixel the text
// changes turns black, over the fill as over the empty part.
TEST(TextColour, PlainStylesWriteTheTextInBlack)
{
    for (int style : { 3, 4, 5, 7, 8 }) {
        for (int position : { 0, 60 }) {
            SCOPED_TRACE(testing::Message() << "style " << style << " at " << position);
            ProgressBarLook look = lookOf(style, position);
            // Style 8 fills nothing without a picture, so this gives its text a fill to lie on.
            look.image = checkerImage();
            const QImage plain = ProgressBarRenderer::render(look, QSize(200, 20));
            look.showText = true;
            const QImage withText = ProgressBarRenderer::render(look, QSize(200, 20));
            int changed = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 200; ++x) {
                    // The two images differ only in showText, so a pixel that is the same in both
                    // is not tested as text.
                    if (at(withText, x, y) == at(plain, x, y))
                        continue;
                    ++changed;
                    ASSERT_EQ(at(withText, x, y), kBlack) << x << ", " << y;
                }
            // Without this, a bar with no text would pass, since the loop would skip every pixel.
            EXPECT_GT(changed, 0);
        }
    }
}

} // namespace

namespace {

// The hatch of style 7 repeats every 8 pixels from the surface's origin; a line pixel is in
// the colour, every other pixel of the fill in the lightened colour.
TEST(Style7, HatchPatternsOverTheWholeFill)
{
    struct Case {
        int brushStyle;
        const char* name;
        // Lambdas without captures convert to this plain function pointer. They receive surface
        // coordinates, not positions within the fill, because the pattern is anchored at the
        // origin.
        bool (*onLine)(int x, int y);
    };
    // On row 2 the falling lines lie at columns 2, 10, 18 and the rising ones at 5, 13, 21, since
    // 5 + 2 = 7. The horizontal hatch and the upright cross, brush style 4, are tested in
    // OtherStyles.
    const Case cases[] = {
        { 1, "vertical", [](int x, int) { return x % 8 == 0; } },
        { 2, "forward diagonal, falling", [](int x, int y) { return x % 8 == y % 8; } },
        { 3, "backward diagonal, rising", [](int x, int y) { return (x + y) % 8 == 7; } },
        { 5, "diagonal cross", [](int x, int y) { return x % 8 == y % 8 || (x + y) % 8 == 7; } },
    };
    const Rgb line { 255, 128, 0 };
    const Rgb background { 255, 197, 140 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Position 100 on 100 pixels: the fill runs from (2, 2) to column 98, row 17.
        const QImage image
            = ProgressBarRenderer::render(with(lookOf(7, 100), c.brushStyle), QSize(100, 20));
        // The loop stops at column 97 because the inner line of the edge lies on column 98.
        for (int y = 2; y <= 17; ++y)
            for (int x = 2; x <= 97; ++x)
                ASSERT_EQ(at(image, x, y), c.onLine(x, y) ? line : background) << x << ", " << y;
    }
}

} // namespace

namespace {

// Column 20 of a 100 × 20 bar at position 50, down the tube: the run from the light colour
// (255, 202, 150) to the colour in six steps on rows 3 to 9, the body in the colour over rows
// 8 to 11, and the run back to the light colour on rows 10 to 16. Column 20 is not a gap of
// style 0 (those are 18, 19 and 26, 27).
TEST(Tube, RowsOfTheHorizontalRunsInStylesZeroAndOne)
{
    const Rgb expected[] = {
        { 255, 202, 150 }, // row 3
        { 255, 190, 125 }, { 255, 177, 100 }, { 255, 165, 75 }, { 255, 153, 50 },
        { 255, 128, 0 }, // rows 8 and 9: the body covers the end of the first run
        { 255, 128, 0 }, { 255, 128, 0 }, // row 10: the second run starts in the colour
        { 255, 140, 25 }, { 255, 153, 50 }, { 255, 165, 75 }, { 255, 177, 100 }, { 255, 190, 125 },
        { 255, 202, 150 }, // row 16
    };
    for (int style : { 0, 1 }) {
        SCOPED_TRACE(style);
        const QImage image = ProgressBarRenderer::render(lookOf(style, 50), QSize(100, 20));
        for (int row = 3; row <= 16; ++row)
            EXPECT_EQ(at(image, 20, row), expected[row - 3]) << "row " << row;
    }
}

} // namespace

namespace {

// A vertical bar 30 × 100 at position 50. Style 0 rounds the fill's top to a stride of 8 from
// the bottom (row 52), style 2 to a stride of 2 (row 50).
TEST(Vertical, StyleZeroGapsAreTwoWhiteRowsEveryEightFromTheBottom)
{
    const Rgb c { 255, 128, 0 };
    const QImage image
        = ProgressBarRenderer::render(with(lookOf(0, 50), 0, QImage(), 1), QSize(30, 100));
    EXPECT_EQ(at(image, 15, 51), kWhite) << "above the fill";
    for (int y = 52; y <= 97; ++y) {
        // Row 97 gives 3 and row 92 gives 0, so rows 92 to 97 are a segment of six, and rows 91
        // and 90 give 1 and 2, the gap. The fill's top row 52 is 100 - 6 × 8, so the fill begins
        // with a whole segment.
        const bool gap = (100 - y) % 8 == 1 || (100 - y) % 8 == 2; // rows 58, 59, 66, 67, ...
        EXPECT_EQ(at(image, 15, y), gap ? kWhite : c) << "row " << y;
    }
}

TEST(Vertical, StyleTwoDrawsThreeBlocksOfTenRowsTwelveApart)
{
    const QImage image
        = ProgressBarRenderer::render(with(lookOf(2, 50), 0, QImage(), 1), QSize(30, 100));
    expectPixels(image,
        { { "above the blocks", 15, 49, kWhite },
            { "first block, first row", 15, 50, { 255, 237, 220 } },
            { "first block, fifth row", 15, 54, { 255, 233, 211 } },
            { "first block, last row", 15, 59, { 255, 227, 200 } },
            { "between the first two blocks", 15, 60, kWhite },
            { "second block, first row", 15, 62, { 255, 217, 180 } },
            { "second block, last row", 15, 71, { 255, 207, 160 } },
            { "third block, first row", 15, 74, { 255, 197, 140 } },
            { "third block, last row", 15, 83, { 255, 187, 120 } },
            { "below the blocks", 15, 84, kWhite } },
        "style 2, vertical");
}

} // namespace
