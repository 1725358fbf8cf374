// SPDX-License-Identifier: GPL-3.0-or-later
#include "progressbar/ProgressBarRenderer.h"

#include "progressbar/GdiDrawing.h"
#include "progressbar/TubeStyles.h"

#include <QFontMetrics>
#include <QPainter>

#include <climits>
#include <cmath>

namespace progressbar {

namespace {

constexpr OleColor kBlack = rgb(0, 0, 0);
constexpr OleColor kWhite = rgb(255, 255, 255);
constexpr OleColor kSilver = rgb(192, 192, 192);

// Left-aligned on one line from the rectangle's top left, clipped to the rectangle.
void drawTextIn(
    QPainter& dc, const QFont& font, const QString& text, const GdiRect& rect, OleColor color)
{
    // A rectangle that ends at or before its start leaves no clip to draw in, which happens when
    // the fill just touches the text.
    if (rect.isEmpty())
        return;
    dc.save();
    // The clip is intersected with the one paint() has set, so text wider than the bar still stays
    // inside the picture.
    dc.setClipRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
        Qt::IntersectClip);
    dc.setFont(font);
    dc.setPen(toQColor(color));
    // drawText() takes a point on the baseline, so the font's ascent is added to bring the top of
    // the line to the top of the rectangle.
    dc.drawText(QPoint(rect.left, rect.top + QFontMetrics(font, dc.device()).ascent()), text);
    dc.restore();
}

} // namespace

QString ProgressBarRenderer::text(const ProgressBarLook& look)
{
    if (look.scrolling == 2)
        return QStringLiteral("Searching..");
    return QString::number(look.position) + QStringLiteral(" %");
}

// Rounding up keeps the last logical pixel covered: 101 at a ratio of 1.25 is 126.25 and gives
// 127. The limit is checked on the double, because converting a value too large for an int is
// undefined.
int ProgressBarRenderer::devicePixels(int logical, qreal ratio)
{
    const double pixels = std::ceil(double(logical) * ratio);
    return pixels >= double(INT_MAX) ? INT_MAX : int(pixels);
}

QImage ProgressBarRenderer::render(const ProgressBarLook& look, QSize size, qreal devicePixelRatio)
{
    // Written as a negated comparison, this turns away a NaN ratio as well as zero and negative
    // ones.
    if (size.isEmpty() || !(devicePixelRatio > 0))
        return QImage();
    QImage surface(devicePixels(size.width(), devicePixelRatio),
        devicePixels(size.height(), devicePixelRatio), QImage::Format_RGB32);
    if (surface.isNull())
        return surface;
    // The ratio has to be on the image before the painter is opened, so that the painter works in
    // logical pixels and `size` can be passed on unscaled.
    surface.setDevicePixelRatio(devicePixelRatio);
    surface.fill(Qt::black);
    QPainter dc(&surface);
    paint(dc, look, size);
    return surface;
}

// Paints in layers: background, then the style's fill and frame, then the text on top. Each layer
// overwrites the one before, so their order matters, and the save and restore hand the painter
// back with its hints and clip as they were.
void ProgressBarRenderer::paint(QPainter& dc, const ProgressBarLook& look, QSize size)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0)
        return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setRenderHint(QPainter::TextAntialiasing, false);
    dc.setClipRect(QRect(0, 0, w, h), Qt::IntersectClip);

    FillSolid(dc, { 0, 0, w, h }, look.scrolling == 6 ? kBlack : kWhite);
    switch (look.scrolling) {
    case 3:
        paintStyle3(dc, look, w, h);
        break;
    case 4:
        paintStyle4(dc, look, w, h);
        break;
    case 5:
        paintStyle5(dc, look, w, h);
        break;
    case 6:
        paintStyle6(dc, look, w, h);
        break;
    case 7:
        paintStyle7(dc, look, w, h);
        break;
    case 8:
        paintStyle8(dc, look, w, h);
        break;
    case 9:
        paintStyle9(dc, look, w, h);
        break;
    default:
        paintTube(dc, look, w, h);
        break;
    }
    paintText(dc, look, w, h);
    dc.restore();
}

// The fill's right edge is left out: at position 50 and a width of 200, xf is 100 and columns 1 to
// 99 are filled. At position 0 the rectangle is inverted and nothing is drawn.
void ProgressBarRenderer::paintStyle3(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    FrameSolid(dc, { 0, 0, w, h }, LightenColor(look.color, 100));
    const int xf = roundHalfEven(look.position / 100.0 * w);
    FillSolid(dc, { 1, 1, xf, h - 1 }, LightenColor(look.color, 180));
}

void ProgressBarRenderer::paintStyle4(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    DrawEdge(dc, { 0, 0, w, h }, kEdgeEtched, look.system);
    // g is the number of colour steps, not a right edge, so the run has g + 1 columns. With w =
    // 204 and position 50, g is 100 and columns 2 to 102 are drawn; at position 0 one column
    // remains.
    const int g = roundHalfEven(look.position / 100.0 * (w - 4));
    DrawGradient(dc, LightenColor(look.color, 140), LightenColor(look.color, 200), 2, 2, g, h - 3,
        true, look.system);
}

void ProgressBarRenderer::paintStyle5(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    const OleColor c = look.color;
    FrameSolid(dc, { 0, 0, w, h }, LightenColor(c, 10));
    // Dividing by 101 keeps a full bar short of the right side: with w = 202, position 100 gives
    // 200.
    const int xf = roundHalfEven(look.position / 101.0 * w);
    // For a run of rows the last two numbers are a right edge and a step count, so this one covers
    // rows 2 to h - 3. The fill is laid over it and the line marking the fill's end comes last.
    DrawGradient(dc, c, LightenColor(c, 100), 2, 2, w - 2, h - 5, false, look.system);
    DrawGradient(dc, LightenColor(c, 250), c, 3, 3, xf, h - 6, false, look.system);
    DrawLine(dc, xf, 2, xf, h - 2, LightenColor(c, 25));
}

void ProgressBarRenderer::paintStyle6(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    FrameSolid(dc, { 0, 0, w, h }, BlendColor(look.color, kBlack, 200, look.system));
    // With w - 5 steps at position 100, the last column drawn is w - 3, which leaves the column
    // beside the frame black.
    const int g = roundHalfEven(look.position / 100.0 * (w - 5));
    const OleColor dark = LightenColor(BlendColor(look.color, kBlack, 100, look.system), 10);
    DrawGradient(dc, kBlack, dark, 2, 2, g, h - 2, true, look.system);
}

void ProgressBarRenderer::paintStyle7(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    DrawEdge(dc, { 0, 0, w, h }, kEdgeBump, look.system);
    const int xf = roundHalfEven(look.position / 101.0 * w);
    // The hatch is aligned to the surface and not to the fill, so its lines stay in place while
    // the fill grows.
    FillHatch(dc, { 2, 2, xf, h - 2 }, look.brushStyle, look.color, LightenColor(look.color, 140));
}

void ProgressBarRenderer::paintStyle8(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    DrawEdge(dc, { 0, 0, w, h }, kSunkenOuter, look.system);
    const int xf = roundHalfEven(look.position / 101.0 * w);
    // Here xf is a width counted from column 2, unlike in paintStyle7, where it is the right edge.
    FillPattern(dc, 2, 2, xf, h - 4, look.image);
}

void ProgressBarRenderer::paintStyle9(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    const OleColor c = look.color;
    const SystemColors& system = look.system;
    const int xf = roundHalfEven(look.position / 100.0 * (w - 4));
    // Both halves are runs of k + 1 rows and overlap: with h = 23, k is 10, the upper covers rows
    // 2 to 12 and the lower rows 10 to 20. The lower one is drawn second and wins the shared rows.
    const int k = roundHalfEven((h - 3) / 2.0);
    DrawGradient(dc, kWhite, kSilver, 2, 2, w - 3, k, false, system);
    DrawGradient(dc, kSilver, kSilver, 2, k, w - 3, k, false, system);
    // The filled part repeats the two halves over the empty tube, up to but not including column
    // xf.
    DrawGradient(
        dc, LightenColor(c, 150), BlendColor(c, kBlack, 180, system), 2, 2, xf, k, false, system);
    DrawGradient(dc, BlendColor(c, kBlack, 190, system), c, 2, k, xf, k, false, system);
    paintXpFrame(dc, w, h);
}

void ProgressBarRenderer::paintText(QPainter& dc, const ProgressBarLook& look, int w, int h)
{
    if (!look.showText)
        return;
    QFont font = look.font;
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
    const QString shown = text(look);
    // Measured against the painter's own device, so the centring agrees with the size the text is
    // drawn at.
    const QFontMetrics metrics(font, dc.device());
    const int textWidth = metrics.horizontalAdvance(shown);
    const int textHeight = metrics.height();
    GdiRect rect;
    rect.left = roundHalfEven(w / 2.0 - textWidth / 2.0);
    rect.top = roundHalfEven(h / 2.0 - textHeight / 2.0);
    rect.right = rect.left + textWidth;
    rect.bottom = rect.top + textHeight;

    // Styles 6 and 9 draw the text twice: once in the plain colour, then again up to the fill
    // end in the colour that shows on the fill.
    const int style = look.scrolling;
    const bool twoColours = style == 6 || style == 9;
    const double fillEnd = look.position / 100.0 * w;
    // With w = 200 and text from 80 to 120, position 50 puts the fill end at 100: the whole text
    // is drawn plain, then its part from 80 to 100 again. At position 70 the fill end is 140, the
    // second pass covers all of the text, and the first is skipped.
    if (!(twoColours && fillEnd > rect.right))
        drawTextIn(dc, font, shown, rect, style == 6 ? kSilver : kBlack);
    if (twoColours && fillEnd >= rect.left) {
        rect.right = roundHalfEven(fillEnd);
        drawTextIn(dc, font, shown, rect, style == 6 ? LightenColor(look.color, 80) : kWhite);
    }
}

} // namespace progressbar
