// SPDX-License-Identifier: GPL-3.0-or-later
// The bar on screens of a higher pixel ratio: its frame and fill keep their pixel rules in
// logical pixels, and its text is drawn at the screen's own pixels instead of being drawn at
// one pixel per point and blown up. The BarAtScreenScale tests also run with QT_SCALE_FACTOR
// set (see CMakeLists.txt), so the widget meets a real scaled screen.

#include "Pixels.h"

#include "platform/PropertyBag.h"
#include "progressbar/ProgressBarRenderer.h"
#include "progressbar/widgets/XP_ProgressBar.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace progressbar;
using pixels::kOrange;

namespace {

ProgressBarLook lookOf(int style, int position, bool showText = false, int orientation = 0)
{
    ProgressBarLook look;
    look.scrolling = style;
    look.position = position;
    look.color = kOrange;
    look.brushStyle = 4;
    look.showText = showText;
    look.orientation = orientation;
    look.font = pixels::mainBarFont();
    if (style == 8) {
        QImage pattern(3, 2, QImage::Format_RGB32);
        pattern.fill(Qt::darkGreen);
        pattern.setPixel(1, 0, qRgb(250, 10, 10));
        look.image = pattern;
    }
    return look;
}

// The logical pixel a device pixel of a picture at `ratio` lies in. Logical pixel L covers
// the device pixels from L × ratio to (L + 1) × ratio, each edge rounded to the nearest
// device pixel (a half up), as whole-pixel drawing meets a scale that is not whole.
int logicalOf(int device, qreal ratio)
{
    int logical = int(std::floor(device / ratio));
    while (qRound((logical + 1) * ratio) <= device)
        ++logical;
    while (logical > 0 && qRound(logical * ratio) > device)
        --logical;
    return logical;
}

// Where `scaled` differs from `plain` read through logicalOf, or "" when nowhere.
std::string firstDifference(const QImage& scaled, const QImage& plain, qreal ratio)
{
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x) {
            const int lx = logicalOf(x, ratio);
            const int ly = logicalOf(y, ratio);
            if (lx >= plain.width() || ly >= plain.height())
                return "device pixel (" + std::to_string(x) + ", " + std::to_string(y)
                    + ") lies outside the logical picture";
            if (scaled.pixel(x, y) != plain.pixel(lx, ly))
                return "device pixel (" + std::to_string(x) + ", " + std::to_string(y)
                    + ") differs from logical pixel (" + std::to_string(lx) + ", "
                    + std::to_string(ly) + ")";
        }
    return {};
}

// The columns and rows in which `image` holds pixels of `color`, as a rectangle.
QRect extentOf(const QImage& image, QRgb color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Aligned 2 × 2 blocks of device pixels inside `box` whose four pixels are not all alike. A
// picture drawn at one pixel per logical pixel and blown up by two has none at all.
int mixedBlocks(const QImage& image, const QRect& box)
{
    int mixed = 0;
    for (int y = box.top() & ~1; y + 1 < image.height() && y <= box.bottom(); y += 2)
        for (int x = box.left() & ~1; x + 1 < image.width() && x <= box.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p
                || image.pixel(x + 1, y + 1) != p)
                ++mixed;
        }
    return mixed;
}

const QRgb kSilverText = qRgb(192, 192, 192);

TEST(RendererAtScale, FrameAndFillFollowTheirPixelRulesInLogicalPixels)
{
    struct Case {
        int style;
        int orientation;
        QSize size;
    };
    const Case cases[] = {
        { 0, 0, QSize(101, 20) },
        { 0, 1, QSize(20, 101) },
        { 1, 0, QSize(101, 20) },
        { 1, 1, QSize(20, 101) },
        { 2, 0, QSize(101, 20) },
        { 2, 1, QSize(20, 101) },
        { 3, 0, QSize(101, 20) },
        { 4, 0, QSize(101, 20) },
        { 5, 0, QSize(101, 20) },
        { 6, 0, QSize(544, 14) }, // the main window's bar
        { 7, 0, QSize(101, 20) },
        { 8, 0, QSize(101, 20) },
        { 9, 0, QSize(101, 20) },
    };
    for (const qreal ratio : { 2.0, 1.5 }) {
        for (const Case& c : cases) {
            for (const int position : { 0, 37, 100 }) {
                SCOPED_TRACE(testing::Message()
                    << "ratio " << ratio << ", style " << c.style << ", orientation "
                    << c.orientation << ", position " << position);
                const ProgressBarLook look = lookOf(c.style, position, false, c.orientation);
                const QImage plain = ProgressBarRenderer::render(look, c.size);
                const QImage scaled = ProgressBarRenderer::render(look, c.size, ratio);
                ASSERT_EQ(scaled.devicePixelRatio(), ratio);
                ASSERT_EQ(scaled.width(), int(std::ceil(c.size.width() * ratio)));
                ASSERT_EQ(scaled.height(), int(std::ceil(c.size.height() * ratio)));
                EXPECT_EQ(firstDifference(scaled, plain, ratio), "");
            }
        }
    }
}

TEST(RendererAtScale, TextIsDrawnAtTheDevicePixelsAtItsScaledSize)
{
    // The main window's bar with "0 %": silver on black, nothing else silver.
    const QSize size(544, 14);
    const ProgressBarLook look = lookOf(6, 0, true);
    const QRect plainText = extentOf(ProgressBarRenderer::render(look, size), kSilverText);
    ASSERT_FALSE(plainText.isEmpty());
    for (const qreal ratio : { 2.0, 1.5 }) {
        SCOPED_TRACE(ratio);
        const QImage scaled = ProgressBarRenderer::render(look, size, ratio);
        const QRect text = extentOf(scaled, kSilverText);
        ASSERT_FALSE(text.isEmpty());
        // As large as the text at one pixel per logical pixel, scaled (give or take what the
        // font's hinting makes of a glyph at another size), and still in the bar's middle.
        EXPECT_NEAR(text.width(), plainText.width() * ratio, 0.2 * plainText.width() * ratio);
        EXPECT_NEAR(text.height(), plainText.height() * ratio, 0.25 * plainText.height() * ratio);
        EXPECT_NEAR(text.center().x(), scaled.width() / 2.0, 3 * ratio);
        if (ratio == 2.0) {
            EXPECT_GT(mixedBlocks(scaled, text), 0) << "the text was blown up from one pixel";
        }
    }
}

TEST(RendererAtScale, AnEmptySizeOrRatioGivesNoPicture)
{
    EXPECT_TRUE(ProgressBarRenderer::render(lookOf(6, 0), QSize(0, 14), 2).isNull());
    EXPECT_TRUE(ProgressBarRenderer::render(lookOf(6, 0), QSize(10, 14), 0).isNull());
    EXPECT_EQ(ProgressBarRenderer::devicePixels(101, 1.5), 152);
    EXPECT_EQ(ProgressBarRenderer::devicePixels(INT_MAX, 2), INT_MAX);
}

// The ratio this test program's screen was given: 1 unless QT_SCALE_FACTOR says otherwise.
qreal expectedRatio()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && factor > 0 ? factor : 1.0;
}

std::unique_ptr<XP_ProgressBar> shownBar(const QSize& size, int style, bool showText)
{
    auto bar = std::make_unique<XP_ProgressBar>();
    bar->setAttribute(Qt::WA_DontShowOnScreen);
    bar->resize(size);
    bar->show();
    QApplication::processEvents();
    platform::PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Font"), QVariant::fromValue(pixels::mainBarFont()));
    bag.WriteProperty(QStringLiteral("Color"), qint64(kOrange));
    bag.WriteProperty(QStringLiteral("Scrolling"), style);
    bag.WriteProperty(QStringLiteral("ShowText"), showText);
    bar->ReadProperties(bag);
    return bar;
}

TEST(BarAtScreenScale, TheSurfaceHoldsTheScreensDevicePixels)
{
    const qreal ratio = expectedRatio();
    const QSize size(201, 15);
    auto bar = shownBar(size, 6, true);
    ASSERT_EQ(bar->devicePixelRatioF(), ratio) << "the screen does not have the scale asked for";
    ASSERT_TRUE(bar->hasSurface());
    const QImage& surface = *static_cast<QImage*>(bar->hdc());
    EXPECT_EQ(surface.devicePixelRatio(), ratio);
    // At least the bar's size (a surface never shrinks), in logical pixels, with the device
    // pixels of the screen behind each.
    const QSize logical = bar->surfaceSize();
    EXPECT_GE(logical.width(), size.width());
    EXPECT_GE(logical.height(), size.height());
    EXPECT_EQ(surface.size(),
        QSize(ProgressBarRenderer::devicePixels(logical.width(), ratio),
            ProgressBarRenderer::devicePixels(logical.height(), ratio)));
}

TEST(BarAtScreenScale, TheScreenShowsThePictureAtItsDevicePixels)
{
    const qreal ratio = expectedRatio();
    const QSize size(201, 15);
    for (const int style : { 0, 6, 9 }) {
        for (const int value : { 0, 42, 100 }) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", value " << value);
            auto bar = shownBar(size, style, true);
            bar->setValue(value);
            const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage expected = ProgressBarRenderer::render(bar->look(), size, ratio)
                                        .convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), expected.size());
            EXPECT_TRUE(shown == expected) << "the bar on screen is not the renderer's picture";
        }
    }
}

TEST(BarAtScreenScale, ABlockCopiedOutIsTheSameBlockOfDevicePixels)
{
    const qreal ratio = expectedRatio();
    auto bar = shownBar(QSize(201, 15), 6, true);
    bar->setValue(50);
    const QImage& surface = *static_cast<QImage*>(bar->hdc());
    // A block of 40 × 8 logical pixels from (80, 4) to (6, 2) of a target of the same ratio:
    // whole device pixels at the ratios the tests run at.
    QImage target(ProgressBarRenderer::devicePixels(60, ratio),
        ProgressBarRenderer::devicePixels(12, ratio), QImage::Format_RGB32);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::white);
    {
        QPainter dc(&target);
        bar->pDraw(dc, 80, 4, 40, 8, 6, 2);
    }
    const QRect from(qRound(80 * ratio), qRound(4 * ratio), qRound(40 * ratio), qRound(8 * ratio));
    const QPoint to(qRound(6 * ratio), qRound(2 * ratio));
    for (int y = 0; y < from.height(); ++y)
        for (int x = 0; x < from.width(); ++x)
            ASSERT_EQ(
                target.pixel(to.x() + x, to.y() + y), surface.pixel(from.x() + x, from.y() + y))
                << "device pixel (" << x << ", " << y << ") of the block";
}

} // namespace
