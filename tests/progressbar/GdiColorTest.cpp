// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pixels.h"

#include "progressbar/GdiColor.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <climits>

using namespace progressbar;
using pixels::kOrange;
using pixels::of;
using pixels::Rgb;

namespace {

// Checks the colour arithmetic with tables of named cases: rounding halves to even, mixing with
// white, mixing two colours, and turning system colours into plain ones. A row's input goes
// through the function under test and the result is compared as a number or, through of(), as an
// Rgb triple; the row's name is printed with a failure. Where system colours matter, a
// SystemColors is built from a palette with known entries. The two mixing functions round
// differently, and the rows tell them apart.
struct RoundCase {
    const char* name;
    double value;
    int expected;
};

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbourAndLargeValuesSaturate)
{
    const RoundCase cases[] = {
        { "one half rounds down to 0", 0.5, 0 },
        { "one and a half rounds up to 2", 1.5, 2 },
        { "two and a half rounds down to 2", 2.5, 2 },
        { "the fill end of 50 % on 539 pixels", 269.5, 270 },
        { "minus one half gives 0", -0.5, 0 },
        { "minus one and a half gives -2", -1.5, -2 },
        { "just above a half rounds up", 2.5000001, 3 },
        { "beyond the 32-bit range saturates", 1e12, INT_MAX },
        { "below the 32-bit range saturates", -1e12, INT_MIN },
    };
    for (const RoundCase& c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.expected) << c.name;
}

struct LightenCase {
    const char* name;
    OleColor color;
    int amount;
    Rgb expected;
};

TEST(LightenColor, MixesWithWhiteByIntegerDivisionPerChannel)
{
    // With amount 80 the green channel is (128 × 175 + 255 × 80) / 255 = 167.8, which truncation
    // makes 167; rounding to nearest would give 168.
    const LightenCase cases[] = {
        { "the main bar's text colour over the fill", kOrange, 80, { 255, 167, 80 } },
        { "amount 10 of the main colour", kOrange, 10, { 255, 132, 10 } },
        { "the fill end colour of style 6", rgb(100, 50, 0), 10, { 106, 58, 10 } },
        { "amount 0 keeps the colour", kOrange, 0, { 255, 128, 0 } },
        { "amount 255 gives white", rgb(12, 34, 56), 255, { 255, 255, 255 } },
        { "the division truncates", rgb(1, 2, 3), 128, { 128, 128, 129 } },
        { "an amount above 255 is limited to 255", rgb(0, 0, 0), 300, { 255, 255, 255 } },
    };
    for (const LightenCase& c : cases)
        EXPECT_EQ(of(LightenColor(c.color, c.amount)), c.expected) << c.name;
}

struct BlendCase {
    const char* name;
    OleColor a;
    OleColor b;
    int alpha;
    Rgb expected;
};

TEST(BlendColor, MixesTheFirstColourIntoTheSecondAndRoundsToNearest)
{
    // With alpha 64 green is (20 × 64 + 100 × 191) / 255 = 79.9 and must become 80, where
    // truncation as in LightenColor would give 79.
    const BlendCase cases[] = {
        { "the main bar's frame", kOrange, 0, 200, { 200, 100, 0 } },
        { "the main bar's dark colour before lightening", kOrange, 0, 100, { 100, 50, 0 } },
        { "alpha 255 gives the first colour", kOrange, rgb(9, 9, 9), 255, { 255, 128, 0 } },
        { "alpha 0 gives the second colour", kOrange, rgb(9, 8, 7), 0, { 9, 8, 7 } },
        { "both colours contribute, rounded to nearest", rgb(10, 20, 30), rgb(200, 100, 50), 64,
            { 152, 80, 45 } },
    };
    const SystemColors classic;
    for (const BlendCase& c : cases)
        EXPECT_EQ(of(BlendColor(c.a, c.b, c.alpha, classic)), c.expected) << c.name;
}

TEST(BlendColor, ResolvesSystemColoursFirst)
{
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(10, 20, 30));
    const SystemColors system(palette);
    // Alpha 255 leaves only the first argument in the result and alpha 0 only the second, so each
    // line tests the lookup of one argument alone.
    EXPECT_EQ(of(BlendColor(kSystemHighlight, 0, 255, system)), (Rgb { 10, 20, 30 }));
    EXPECT_EQ(of(BlendColor(0, kSystemHighlight, 0, system)), (Rgb { 10, 20, 30 }));
}

TEST(ResolveColor, KeepsPlainColoursAndLooksSystemColoursUpInThePalette)
{
    QPalette palette;
    // Only the Active group is set here, so the expected values appear only if the lookup reads
    // that group.
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Dark, QColor(4, 5, 6));
    const SystemColors system(palette);

    EXPECT_EQ(ResolveColor(kOrange, system), kOrange);
    EXPECT_EQ(ResolveColor(0x00FFFFFF, system), 0x00FFFFFFu);
    EXPECT_EQ(of(ResolveColor(kSystemHighlight, system)), (Rgb { 1, 2, 3 }));
    EXPECT_EQ(of(ResolveColor(kSystemColorFlag | kButtonShadow, system)), (Rgb { 4, 5, 6 }));
    EXPECT_EQ(ResolveColor(kSystemColorFlag | 99u, system), 0u) << "an unknown index is black";
    EXPECT_EQ(ResolveColor(kSystemColorFlag | 25u, system), 0u) << "index 25 is unused";
}

} // namespace
