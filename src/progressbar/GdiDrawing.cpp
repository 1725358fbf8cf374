// SPDX-License-Identifier: GPL-3.0-or-later
#include "progressbar/GdiDrawing.h"

#include <QBrush>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace progressbar {

namespace {

// The surface's size in the painter's (logical) pixels. Images and pixmaps count their
// device pixels, which on a screen of a higher pixel ratio are more than the logical ones
// everything here is drawn in; a widget counts logical pixels already.
QSize deviceSize(const QPainter& dc)
{
    const QPaintDevice* device = dc.device();
    if (!device)
        return QSize();
    const int type = device->devType();
    const qreal ratio
        = type == QInternal::Image || type == QInternal::Pixmap ? device->devicePixelRatio() : 1.0;
    if (ratio == 1.0)
        return QSize(device->width(), device->height());
    return QSize(int(device->width() / ratio), int(device->height() / ratio));
}

// The part of the rectangle on the surface, so that no size below can overflow.
GdiRect onSurface(const QPainter& dc, const GdiRect& rect)
{
    const QSize size = deviceSize(dc);
    return { std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, size.width()),
        std::min(rect.bottom, size.height()) };
}

// Whole pixels only: the rectangle's corners are integers and the brush is opaque.
void fillPixels(QPainter& dc, int left, int top, int width, int height, const QColor& color)
{
    dc.fillRect(QRect(left, top, width, height), color);
}

// The pixels of a line along one axis from a to b, b left out, as [first, last], cut to the
// surface's extent along that axis.
bool axisSpan(int a, int b, int extent, int& first, int& last)
{
    if (a == b)
        return false;
    first = std::max(a < b ? a : b + 1, 0);
    last = std::min(a < b ? b - 1 : a, extent - 1);
    return first <= last;
}

void drawSlantedLine(QPainter& dc, int x1, int y1, int x2, int y2, const QColor& color)
{
    const QSize size = deviceSize(dc);
    const int64_t dx = std::abs(int64_t(x2) - x1);
    const int64_t dy = std::abs(int64_t(y2) - y1);
    const int sx = x2 > x1 ? 1 : -1;
    const int sy = y2 > y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy;
    const int64_t minor = xMajor ? dy : dx;
    const int majorStart = xMajor ? x1 : y1;
    const int majorStep = xMajor ? sx : sy;
    const int64_t limit = xMajor ? size.width() : size.height();

    // Only the steps whose major coordinate lies on the surface are walked, so a line reaching
    // far outside costs no more than one across the surface.
    int64_t from = 0;
    int64_t to = major - 1;
    if (majorStep > 0) {
        from = std::max<int64_t>(from, -int64_t(majorStart));
        to = std::min<int64_t>(to, limit - 1 - majorStart);
    } else {
        from = std::max<int64_t>(from, majorStart - limit + 1);
        to = std::min<int64_t>(to, majorStart);
    }
    for (int64_t i = from; i <= to; ++i) {
        const int64_t offset = (2 * i * minor + major) / (2 * major);
        const int64_t x = xMajor ? x1 + sx * i : x1 + sx * offset;
        const int64_t y = xMajor ? y1 + sy * offset : y1 + sy * i;
        if (x >= 0 && y >= 0 && x < size.width() && y < size.height())
            fillPixels(dc, int(x), int(y), 1, 1, color);
    }
}

uchar hatchBits(int style, int row)
{
    static const uchar patterns[6][8] = {
        { 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, // horizontal
        { 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80 }, // vertical
        { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 }, // forward diagonal, falling
        { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 }, // backward diagonal, rising
        { 0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80 }, // cross
        { 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 }, // diagonal cross
    };
    return patterns[style][row];
}

} // namespace

void SetPixel(QPainter& dc, int x, int y, OleColor color)
{
    fillPixels(dc, x, y, 1, 1, toQColor(color));
}

void FillSolid(QPainter& dc, const GdiRect& rect, OleColor color)
{
    const GdiRect r = onSurface(dc, rect);
    if (rect.isEmpty() || r.isEmpty())
        return;
    fillPixels(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, toQColor(color));
}

void FrameSolid(QPainter& dc, const GdiRect& rect, OleColor color)
{
    if (rect.isEmpty())
        return;
    const GdiRect& r = rect;
    FillSolid(dc, { r.left, r.top, r.right, r.top + 1 }, color);
    FillSolid(dc, { r.left, r.bottom - 1, r.right, r.bottom }, color);
    FillSolid(dc, { r.left, r.top, r.left + 1, r.bottom }, color);
    FillSolid(dc, { r.right - 1, r.top, r.right, r.bottom }, color);
}

void DrawLine(QPainter& dc, int x1, int y1, int x2, int y2, OleColor color)
{
    const QColor c = toQColor(color);
    const QSize size = deviceSize(dc);
    int first = 0;
    int last = 0;
    if (y1 == y2) {
        if (axisSpan(x1, x2, size.width(), first, last))
            fillPixels(dc, first, y1, last - first + 1, 1, c);
    } else if (x1 == x2) {
        if (axisSpan(y1, y2, size.height(), first, last))
            fillPixels(dc, x1, first, 1, last - first + 1, c);
    } else {
        drawSlantedLine(dc, x1, y1, x2, y2, c);
    }
}

void DrawGradient(QPainter& dc, OleColor startColor, OleColor endColor, int x, int y, int x2,
    int y2, bool horizontalRun, const SystemColors& system)
{
    startColor = ResolveColor(startColor, system);
    endColor = ResolveColor(endColor, system);
    const int start[3] = { redOf(startColor), greenOf(startColor), blueOf(startColor) };
    const int end[3] = { redOf(endColor), greenOf(endColor), blueOf(endColor) };

    const int n = horizontalRun ? x2 : y2;
    // The steps are single-precision, as the colours of the run always were; with n = 0 they
    // stay 0 and the one line is in the start colour.
    float step[3] = { 0, 0, 0 };
    if (n != 0)
        for (int ch = 0; ch < 3; ++ch)
            step[ch] = float(double(end[ch] - start[ch]) / n);

    // Lines off the surface draw nothing, so only those on it are walked. Every line of the
    // run covers the same span across, so the run is laid out in a strip of pixels and put on
    // the surface in one copy: one fill per line costs far more than the pixels themselves.
    const int origin = horizontalRun ? x : y;
    const QSize size = deviceSize(dc);
    const int64_t extent = horizontalRun ? size.width() : size.height();
    const int64_t first = std::max<int64_t>(0, -int64_t(origin));
    const int64_t last = std::min<int64_t>(n, extent - 1 - origin);
    int spanFirst = 0;
    int spanLast = 0;
    const bool hasSpan = horizontalRun ? axisSpan(y, y2, size.height(), spanFirst, spanLast)
                                       : axisSpan(x, x2, size.width(), spanFirst, spanLast);
    if (first > last || !hasSpan)
        return;

    const int lines = int(last - first + 1);
    const int span = spanLast - spanFirst + 1;
    QImage strip(horizontalRun ? lines : span, horizontalRun ? span : lines, QImage::Format_RGB32);
    if (strip.isNull())
        return;
    QRgb* pixels = reinterpret_cast<QRgb*>(strip.bits());
    const qsizetype stride = strip.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (int line = 0; line < lines; ++line) {
        const int64_t i = first + line;
        int ch[3];
        for (int k = 0; k < 3; ++k)
            ch[k] = std::clamp(roundHalfEven(start[k] + double(step[k]) * double(i)), 0, 255);
        const QRgb color = qRgb(ch[0], ch[1], ch[2]);
        if (horizontalRun)
            pixels[line] = color; // the first row; the others are copies of it
        else
            std::fill(pixels + line * stride, pixels + line * stride + span, color);
    }
    if (horizontalRun)
        for (int row = 1; row < span; ++row)
            std::copy(pixels, pixels + lines, pixels + row * stride);
    const int at = int(origin + first);
    dc.drawImage(horizontalRun ? QPoint(at, spanFirst) : QPoint(spanFirst, at), strip);
}

void DrawEdge(QPainter& dc, const GdiRect& rect, unsigned edge, const SystemColors& system)
{
    const auto border = [&](const GdiRect& r, quint32 topLeft, quint32 bottomRight) {
        if (r.isEmpty())
            return;
        const OleColor lt = system.at(topLeft);
        const OleColor rb = system.at(bottomRight);
        // Top and left stop one short of the far corners, which the bottom and right take.
        DrawLine(dc, r.left, r.top, r.right - 1, r.top, lt);
        DrawLine(dc, r.left, r.top, r.left, r.bottom - 1, lt);
        DrawLine(dc, r.right - 1, r.top, r.right - 1, r.bottom, rb);
        DrawLine(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, rb);
    };
    if (edge & kRaisedOuter)
        border(rect, kLight3D, kDarkShadow3D);
    else if (edge & kSunkenOuter)
        border(rect, kButtonShadow, kButtonHighlight);

    const GdiRect inner { rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1 };
    if (edge & kRaisedInner)
        border(inner, kButtonHighlight, kButtonShadow);
    else if (edge & kSunkenInner)
        border(inner, kDarkShadow3D, kLight3D);
}

void FillHatch(QPainter& dc, const GdiRect& rect, int style, OleColor foreColor, OleColor backColor)
{
    const GdiRect r = onSurface(dc, rect);
    if (rect.isEmpty() || r.isEmpty() || style < kHatchHorizontal || style > kHatchDiagonalCross)
        return;
    QImage tile(8, 8, QImage::Format_RGB32);
    const QRgb fore = toQColor(foreColor).rgb();
    const QRgb back = toQColor(backColor).rgb();
    for (int row = 0; row < 8; ++row) {
        const uchar bits = hatchBits(style, row);
        for (int column = 0; column < 8; ++column)
            tile.setPixel(column, row, (bits & (0x80 >> column)) ? fore : back);
    }
    dc.save();
    dc.setBrushOrigin(0, 0);
    dc.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QBrush(tile));
    dc.restore();
}

void FillPattern(QPainter& dc, int x, int y, int width, int height, const QImage& picture)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return;
    const GdiRect r = onSurface(dc,
        { x, y, int(std::min<int64_t>(int64_t(x) + width, INT32_MAX)),
            int(std::min<int64_t>(int64_t(y) + height, INT32_MAX)) });
    if (r.isEmpty())
        return;
    dc.save();
    dc.setBrushOrigin(0, 0);
    dc.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), QBrush(picture));
    dc.restore();
}

} // namespace progressbar
