// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pixels.h"

#include "platform/PropertyBag.h"

#include "progressbar/ProgressBarRenderer.h"
#include "progressbar/widgets/XP_ProgressBar.h"

#include "support/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

using namespace progressbar;
using pixels::at;
using pixels::kOrange;
using pixels::of;
using pixels::Rgb;
using platform::PropertyBag;

namespace {

// Several tests read fixed columns that hold only at this size. In a 544-wide bar of style 6 the
// fill starts after 2 columns and has 539 to run through, so a full bar ends at column 2 + 539 =
// 541.
const QSize kMainBar(544, 14);
// The colour of the last filled column in style 6 with colour 33023. It is expected at column 541
// for position 100 and at column 379 for position 70, so it marks where the fill stops.
const Rgb kFillEnd6 { 106, 58, 10 };

// A dark-style bar with its percentage, read through the lower-case keys a form file holds.
// The window's own bar is checked against its settings in the window's tests.
PropertyBag darkBarSettings()
{
    // Max, Min, Value, Orientation and Image are left out on purpose of the reading tests:
    // ReadProperties gives them their defaults. The brush style has to be written, because a
    // missing one reads as 4 and not 0.
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("font"), QVariant::fromValue(pixels::mainBarFont()));
    bag.WriteProperty(QStringLiteral("brushstyle"), 0);
    bag.WriteProperty(QStringLiteral("color"), 33023);
    bag.WriteProperty(QStringLiteral("scrolling"), 6);
    bag.WriteProperty(QStringLiteral("showtext"), true);
    return bag;
}

// The bar gets its size and is shown, and the waiting events are handled, before the settings are
// read, so callers start with a visible bar that already has a surface of kMainBar.
// WA_DontShowOnScreen keeps it off the display while Qt still treats it as shown. The caller owns
// the bar.
std::unique_ptr<XP_ProgressBar> mainBar()
{
    auto bar = std::make_unique<XP_ProgressBar>();
    bar->setAttribute(Qt::WA_DontShowOnScreen);
    bar->resize(kMainBar);
    bar->show();
    QApplication::processEvents();
    bar->ReadProperties(darkBarSettings());
    return bar;
}

// Valid only while hasSurface() is true: without a surface hdc() returns the widget itself, and
// the cast to QImage would be wrong. The result refers to the bar's own image, not a copy, so it
// must not be used after the bar is gone.
const QImage& surfaceOf(XP_ProgressBar& bar)
{
    return *static_cast<QImage*>(bar.hdc());
}

// What the widget paints, as opposed to what its surface holds. grab() runs the paint code into a
// pixmap, so it works for a bar that is off the display, and the fixed format lets pictures be
// compared pixel by pixel.
QImage shown(XP_ProgressBar& bar)
{
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Compares only the area of `expected`; `actual` may be larger, as a surface that has grown is.
// The ASSERT macros leave this function at the first difference, but the calling test carries on
// after it.
void expectSamePicture(const QImage& actual, const QImage& expected, const char* what)
{
    ASSERT_GE(actual.width(), expected.width()) << what;
    ASSERT_GE(actual.height(), expected.height()) << what;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(at(actual, x, y), at(expected, x, y)) << what << " at " << x << ", " << y;
}

// The position is worked out when Value is written, so the range has to be set first. With Max
// 200, a Value of 3 gives 3 × 100 / 200 = 1.5, which goes to 2, while 5 gives 2.5, which also goes
// to 2. The result is limited to 100 at the top but not at the bottom, hence the -7.
TEST(XP_ProgressBarValue, PositionIsValueTimesHundredOverMaxPlusMinWithHalvesToEven)
{
    struct Case {
        const char* name;
        int max, min, value, position;
    };
    const Case cases[] = {
        { "a plain percentage", 100, 0, 42, 42 },
        { "one half goes down to 0", 200, 0, 1, 0 },
        { "one and a half goes up to 2", 200, 0, 3, 2 },
        { "two and a half goes down to 2", 200, 0, 5, 2 },
        { "Min is added", 100, 10, 20, 30 },
        { "a smaller range", 50, 0, 25, 50 },
        { "a negative value is kept", 100, 0, -7, -7 },
        { "above 100 is drawn and kept as 100", 100, 0, 150, 100 },
        { "a product beyond 32 bits ends at 100", 1, 0, INT_MAX, 100 },
    };
    for (const Case& c : cases) {
        XP_ProgressBar bar;
        bar.setMax(c.max);
        bar.setMin(c.min);
        bar.setValue(c.value);
        EXPECT_EQ(bar.position(), c.position) << c.name;
    }
}

// Reading turns the position back into a value: 25 × 200 / 100 = 50, and with Min 10, (30 - 10) ×
// 100 / 100 = 20. With Max 0 the write is dropped, so the position stays at the 30 left by the
// write before it.
TEST(XP_ProgressBarValue, ReadingBackInvertsTheWriteAndMaxZeroIgnoresIt)
{
    XP_ProgressBar bar;
    bar.setMax(200);
    bar.setValue(50);
    EXPECT_EQ(bar.position(), 25);
    EXPECT_EQ(bar.Value(), 50);

    bar.setMax(100);
    bar.setMin(10);
    bar.setValue(20);
    EXPECT_EQ(bar.position(), 30);
    EXPECT_EQ(bar.Value(), 20);

    bar.setMax(0);
    bar.setValue(80);
    EXPECT_EQ(bar.position(), 30) << "a range of nothing gives no position";
}

TEST(XP_ProgressBarValue, OneHundredFiftyWithMaxOneHundredDrawsAFullBarAndStoresOneHundred)
{
    auto bar = mainBar();
    bar->setValue(150);
    EXPECT_EQ(bar->position(), 100);
    EXPECT_EQ(bar->Value(), 100);
    const QImage picture = shown(*bar);
    // Column 541 is the last one of a full fill, and 542 is already black, so the pair fails if
    // 150 is drawn past the end or stops short.
    EXPECT_EQ(at(picture, 541, 7), kFillEnd6);
    EXPECT_EQ(at(picture, 542, 7), (Rgb { 0, 0, 0 }));
    PropertyBag saved;
    bar->WriteProperties(saved);
    EXPECT_EQ(saved.ReadProperty(QStringLiteral("Value")).toInt(), 100);
}

TEST(XP_ProgressBarPaint, ShowsTheRenderersPictureOfItsLook)
{
    auto bar = mainBar();
    for (int value : { 0, 37, 50, 100 }) {
        bar->setValue(value);
        expectSamePicture(
            shown(*bar), ProgressBarRenderer::render(bar->look(), kMainBar), "shown picture");
    }
}

// A pixel of a colour the bar does not draw is put on the surface before each write. A redraw
// paints over it, so whether it survives tells whether the write redrew. Min and Max alone leave
// the position as it was, so they count as no change until a Value is written.
TEST(XP_ProgressBarPaint, RedrawsOnlyWhenTheWriteChangesThePicture)
{
    struct Case {
        const char* name;
        std::function<void(XP_ProgressBar&)> write;
        bool redraws;
    };
    const Case cases[] = {
        { "the same Value again", [](XP_ProgressBar& b) { b.setValue(40); }, false },
        { "a Value giving the same position",
            [](XP_ProgressBar& b) {
                // 80 × 100 / 200 = 40, the position the bar already has.
                b.setMax(200);
                b.setValue(80);
            },
            false },
        { "Min", [](XP_ProgressBar& b) { b.setMin(10); }, false },
        { "Max", [](XP_ProgressBar& b) { b.setMax(50); }, false },
        { "BrushStyle", [](XP_ProgressBar& b) { b.setBrushStyle(3); }, false },
        { "Font", [](XP_ProgressBar& b) { b.setFont(QFont(QStringLiteral("Tahoma"), 12)); },
            false },
        { "hdc, with the surface large enough", [](XP_ProgressBar& b) { b.setHdc(nullptr); },
            false },
        { "the same Color", [](XP_ProgressBar& b) { b.setColor(33023); }, false },
        { "another Value", [](XP_ProgressBar& b) { b.setValue(41); }, true },
        { "Min, then a Value",
            [](XP_ProgressBar& b) {
                // The same Value now lands elsewhere: 40 × 100 / 100 + 1 = 41.
                b.setMin(1);
                b.setValue(40);
            },
            true },
        { "another Color", [](XP_ProgressBar& b) { b.setColor(255); }, true },
        { "Scrolling", [](XP_ProgressBar& b) { b.setScrolling(3); }, true },
        { "ShowText", [](XP_ProgressBar& b) { b.setShowText(false); }, true },
        { "Image", [](XP_ProgressBar& b) { b.setImage(QImage(2, 2, QImage::Format_RGB32)); },
            true },
        { "Font, then a redraw",
            [](XP_ProgressBar& b) {
                // Setting the font alone leaves the old picture standing; the explicit redraw is
                // what replaces it.
                b.setFont(QFont(QStringLiteral("Tahoma"), 12));
                b.DrawProgressBar();
            },
            true },
    };
    const QColor marker(1, 2, 3);
    for (const Case& c : cases) {
        auto bar = mainBar();
        bar->setValue(40);
        {
            // The painter lives in its own block so that it has let go of the surface before the
            // write, which may need to paint on it. Column 300 lies well to the right of the fill
            // at position 40, which ends near column 218.
            QPainter dc(bar->hdc());
            dc.fillRect(QRect(300, 1, 1, 1), marker);
        }
        c.write(*bar);
        const bool markerGone = at(surfaceOf(*bar), 300, 1) != (Rgb { 1, 2, 3 });
        EXPECT_EQ(markerGone, c.redraws) << c.name;
    }
}

// Width and height grow separately, each keeping the largest value asked for. From 100 × 20, a
// request for 150 × 10 gives 150 × 20, and one for 120 × 40 then gives 150 × 40.
TEST(XP_ProgressBarSurface, GrowsButNeverShrinks)
{
    XP_ProgressBar bar;
    bar.FreeSurface();
    EXPECT_FALSE(bar.hasSurface());
    EXPECT_FALSE(bar.EnsureSurface(0, 10)) << "no surface is made for an empty size";
    EXPECT_TRUE(bar.EnsureSurface(100, 20));
    EXPECT_EQ(bar.surfaceSize(), QSize(100, 20));
    EXPECT_TRUE(bar.EnsureSurface(50, 10));
    EXPECT_EQ(bar.surfaceSize(), QSize(100, 20));
    EXPECT_TRUE(bar.EnsureSurface(150, 10));
    EXPECT_EQ(bar.surfaceSize(), QSize(150, 20));
    EXPECT_TRUE(bar.EnsureSurface(120, 40));
    EXPECT_EQ(bar.surfaceSize(), QSize(150, 40));
}

TEST(XP_ProgressBarSurface, FollowsTheWidgetsSizeUpwardsOnly)
{
    auto bar = mainBar();
    bar->resize(700, 50);
    QApplication::processEvents();
    EXPECT_GE(bar->surfaceSize().width(), 700);
    EXPECT_GE(bar->surfaceSize().height(), 50);
    const QSize grown = bar->surfaceSize();
    bar->resize(100, 10);
    QApplication::processEvents();
    EXPECT_EQ(bar->surfaceSize(), grown);
    // The surface is now larger than the widget, yet the bar must be laid out for 100 × 10 and not
    // show a corner of the larger picture.
    expectSamePicture(shown(*bar), ProgressBarRenderer::render(bar->look(), QSize(100, 10)),
        "after shrinking the widget");
}

// With no surface hdc() falls back to the widget. Writing hdc acts as a request for a surface:
// null is written here, and the bar still ends up with one of its own size.
TEST(XP_ProgressBarSurface, AnHdcWriteMakesTheSurfaceForTheCurrentSize)
{
    auto bar = mainBar();
    bar->FreeSurface();
    EXPECT_EQ(bar->hdc(), static_cast<QPaintDevice*>(bar.get()));
    bar->setHdc(nullptr);
    ASSERT_TRUE(bar->hasSurface());
    EXPECT_EQ(bar->surfaceSize(), kMainBar);
    EXPECT_EQ(bar->hdc(), static_cast<QPaintDevice*>(const_cast<QImage*>(&surfaceOf(*bar))));
}

TEST(XP_ProgressBarSurface, WithoutASurfaceTheBarDrawsStraightOntoTheWidget)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator aborts instead of failing the allocation";
#endif
    auto bar = mainBar();
    bar->setValue(60);
    // 2^24 × 2^24 pixels of 4 bytes make 2^50 bytes, although each side fits an int. The failed
    // request also costs the bar the surface it had, which is what brings it to drawing directly.
    EXPECT_FALSE(bar->EnsureSurface(1 << 24, 1 << 24)) << "a surface of a petabyte cannot be made";
    EXPECT_FALSE(bar->hasSurface());
    EXPECT_EQ(bar->hdc(), static_cast<QPaintDevice*>(bar.get()));
    bar->setValue(70);
    expectSamePicture(
        shown(*bar), ProgressBarRenderer::render(bar->look(), kMainBar), "drawn without a surface");
    // Column 379 is the last filled one at position 70, so this checks the place of the fill
    // independently of the renderer's picture compared above.
    EXPECT_EQ(at(shown(*bar), 2 + 377, 7), kFillEnd6) << "g = round(0.7 × 539) = 377";
}

TEST(XP_ProgressBarDrawing, CopiesBlocksOfTheSurfaceAndResolvesSystemColours)
{
    auto bar = mainBar();
    bar->setValue(100);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Highlight, QColor(1, 2, 3));
    bar->setPalette(palette);

    QImage target = pixels::blank(600, 20);
    QPainter dc(&target);
    // The arguments are the source corner, the size and then the target corner. Source columns 540
    // to 542 land on 10 to 12, so the block takes in both the end of the fill and the black beside
    // it.
    bar->pDraw(dc, 540, 5, 3, 2, 10, 10);
    bar->DrawLine(0, 0, 4, 0, dc, kSystemHighlight);
    bar->DrawGradient(kSystemHighlight, 0, 0, 1, 2, 1, dc, false);
    // Painting has to be finished before the target's pixels are read.
    dc.end();
    EXPECT_EQ(at(target, 10, 10), kFillEnd6) << "source column 540";
    EXPECT_EQ(at(target, 12, 11), (Rgb { 0, 0, 0 })) << "source column 542";
    EXPECT_EQ(at(target, 13, 10), (Rgb { 255, 255, 255 })) << "outside the block";
    EXPECT_EQ(at(target, 3, 0), (Rgb { 1, 2, 3 }));
    EXPECT_EQ(at(target, 0, 1), (Rgb { 1, 2, 3 })) << "the gradient starts in its first colour";

    QImage whole = pixels::blank(bar->surfaceSize().width(), bar->surfaceSize().height());
    QPainter all(&whole);
    bar->pDraw(all, 0, 0, 0, -1, 0, 0);
    all.end();
    expectSamePicture(whole, surfaceOf(*bar), "a size of 0 or less copies the whole surface");
}

// Color() gives back the palette's actual colour and not the system constant that was written,
// while an ordinary colour comes back unchanged.
TEST(XP_ProgressBarColor, ResolvesSystemColoursThroughThePalette)
{
    XP_ProgressBar bar;
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Highlight, QColor(1, 2, 3));
    bar.setPalette(palette);
    bar.setColor(kSystemHighlight);
    EXPECT_EQ(of(bar.Color()), (Rgb { 1, 2, 3 }));
    bar.setColor(kOrange);
    EXPECT_EQ(bar.Color(), kOrange);
}

TEST(XP_ProgressBarSettings, MainWindowSettingsAreReadWhateverTheCaseOfTheirKeys)
{
    auto bar = mainBar();
    EXPECT_EQ(bar->Font().family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(bar->Font().pointSizeF(), 6.75);
    EXPECT_EQ(bar->BrushStyle(), 0);
    EXPECT_EQ(bar->Color(), 33023u);
    EXPECT_EQ(bar->Scrolling(), 6);
    EXPECT_TRUE(bar->ShowText());
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Orientation(), 0);
    EXPECT_EQ(bar->position(), 0);
    EXPECT_TRUE(bar->Image().isNull());
}

// The properties are first moved away from their defaults, so a ReadProperties that merely skipped
// missing keys would fail here. Only the font is kept as it was. The brush style becomes 4,
// although a newly made bar starts with 0.
TEST(XP_ProgressBarSettings, MissingKeysReadAsTheirDefaults)
{
    XP_ProgressBar bar;
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Highlight, QColor(7, 8, 9));
    bar.setPalette(palette);
    const QFont before = bar.Font();
    bar.setScrolling(5);
    bar.setShowText(true);
    bar.setMax(30);
    bar.setValue(15);

    bar.ReadProperties(PropertyBag());
    EXPECT_EQ(bar.Font(), before) << "no stored font keeps the current one";
    EXPECT_EQ(bar.BrushStyle(), 4);
    EXPECT_EQ(of(bar.Color()), (Rgb { 7, 8, 9 })) << "the highlight colour, resolved";
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Orientation(), 0);
    EXPECT_EQ(bar.Scrolling(), 0);
    EXPECT_FALSE(bar.ShowText());
    EXPECT_EQ(bar.position(), 0);
}

// Value is put in the bag ahead of the range to show that the bag's order does not matter. Were it
// read before Max and Min, the defaults of 100 and 0 would give 50 and not 30.
TEST(XP_ProgressBarSettings, ValueIsReadAfterTheRangeAndThroughItsWrite)
{
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("VALUE"), 50);
    bag.WriteProperty(QStringLiteral("min"), 5);
    bag.WriteProperty(QStringLiteral("Max"), 200);
    XP_ProgressBar bar;
    bar.ReadProperties(bag);
    EXPECT_EQ(bar.position(), 30) << "50 × 100 / 200 + 5";
}

TEST(XP_ProgressBarSettings, SavedInOrderWithThePositionUnderValue)
{
    auto bar = mainBar();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    bar->setBrushStyle(2);
    bar->setImage(picture);
    bar->setMax(200);
    bar->setMin(5);
    bar->setOrientation(1);
    bar->setScrolling(7);
    bar->setValue(50);

    PropertyBag saved;
    bar->WriteProperties(saved);
    EXPECT_EQ(saved.names(),
        (QStringList { "Font", "BrushStyle", "Color", "Image", "Max", "Min", "Orientation",
            "Scrolling", "ShowText", "Value" }));
    // The position is stored, not the 50 that was written: 50 × 100 / 200 + 5 = 30.
    EXPECT_EQ(saved.ReadProperty(QStringLiteral("value")).toInt(), 30);
    EXPECT_EQ(saved.ReadProperty(QStringLiteral("color")).toLongLong(), 33023);
}

// With the default range of 0 to 100, value and position are the same number, so 64 comes back as
// 64. BrushStyle is stored although it is 0, because the default for a missing key is 4.
TEST(XP_ProgressBarSettings, DefaultsAreNotStoredAndARestoredBarDrawsTheSame)
{
    auto bar = mainBar();
    bar->setValue(64);
    PropertyBag saved;
    bar->WriteProperties(saved);
    EXPECT_EQ(saved.names(),
        (QStringList { "Font", "BrushStyle", "Color", "Scrolling", "ShowText", "Value" }));

    // This bar is never shown; grabbing it is enough to make it paint.
    XP_ProgressBar restored;
    restored.setAttribute(Qt::WA_DontShowOnScreen);
    restored.resize(kMainBar);
    restored.ReadProperties(saved);
    EXPECT_EQ(restored.position(), 64);
    expectSamePicture(shown(restored), shown(*bar), "restored bar");
}

} // namespace

namespace {

TEST(XP_ProgressBarSettings, ANewBarStartsEmptyInTheHighlightColour)
{
    XP_ProgressBar bar;
    const QColor highlight = bar.palette().color(QPalette::Highlight);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(bar.position(), 0);
    EXPECT_EQ(bar.Orientation(), 0);
    EXPECT_EQ(bar.Scrolling(), 0);
    EXPECT_EQ(bar.BrushStyle(), 0);
    EXPECT_FALSE(bar.ShowText());
    EXPECT_TRUE(bar.Image().isNull());
    EXPECT_EQ(of(bar.Color()), (Rgb { highlight.red(), highlight.green(), highlight.blue() }));
    EXPECT_EQ(bar.Font(), QFont());
}

} // namespace

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    // Counting starts here, so paints made before the counter exists are left out. The counter is
    // not owned by the widget.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints as usual while it is
        // counted.
        return false;
    }
};

// Blocks the caller while timers and paints are still delivered, which a plain sleep would hold
// back.
void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(XP_ProgressBarPaint, PaintsFollowTheScreenNotTheWritesAndShowTheLastValue)
{
    XP_ProgressBar bar;
    bar.resize(kMainBar);
    bar.show();
    ASSERT_TRUE(support::waitUntil([&] { return bar.isVisible(); }));
    runEventLoopFor(50); // the first paints of showing the bar
    PaintCounter counter(bar);
    // A download's writes: a new value every millisecond or so, with the event loop turning
    // in between, as it does between chunks.
    QElapsedTimer clock;
    clock.start();
    int paintsBeforeLastWrite = 0;
    for (int value = 1; value <= 100; ++value) {
        // Overwritten on each pass, so after the loop it holds the count from just before the
        // write of 100.
        paintsBeforeLastWrite = counter.paints;
        bar.setValue(value);
        runEventLoopFor(1);
    }
    const qint64 elapsed = clock.elapsed();
    const int paintsWhileWriting = counter.paints;
    // Falls back to 60 when there is no screen or it reports a rate below 1, which also keeps the
    // division below from meeting zero.
    const qreal hz
        = bar.screen() && bar.screen()->refreshRate() >= 1 ? bar.screen()->refreshRate() : 60;
    // At 60 Hz a frame is int(16.67) = 16 ms, so writes lasting 200 ms may cause at most 200 / 16
    // + 2 = 14 paints. The lower limit of 1 keeps the frame from becoming 0 at rates above 1000
    // Hz.
    const int frame = std::max(1, int(1000 / hz));
    EXPECT_LE(paintsWhileWriting, elapsed / frame + 2)
        << "100 writes in " << elapsed << " ms at a frame of " << frame << " ms";
    EXPECT_GE(paintsWhileWriting, 1) << "the bar must still move while it is written";
    // The last write is painted, even when it came within a frame of the paint before it:
    // a paint follows it (none can come before the event loop turns).
    EXPECT_TRUE(support::waitUntil([&] { return counter.paints > paintsBeforeLastWrite; }));
}
