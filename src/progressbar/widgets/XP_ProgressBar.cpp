// SPDX-License-Identifier: GPL-3.0-or-later
#include "progressbar/widgets/XP_ProgressBar.h"

#include "platform/PropertyBag.h"
#include "progressbar/GdiDrawing.h"
#include "progressbar/ProgressBarRenderer.h"

#include <QEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace progressbar {

using namespace progressbar;

namespace {

// Applied when the bar is drawn, not when a value is set.
constexpr int kMaxPosition = 100;

// Stored settings that hold a colour may come as a signed or an unsigned number.
OleColor colorFrom(const QVariant& value)
{
    // Going through 64 bits and keeping the low 32 makes both forms equal: -2147483635 and
    // 2147483661 give the same colour.
    return OleColor(quint64(value.toLongLong()) & 0xFFFFFFFFu);
}

} // namespace

XP_ProgressBar::XP_ProgressBar(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel is painted from the surface, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Resolved only after the palette is in place, because systemColors() reads it.
    color_ = ResolveColor(kSystemHighlight, systemColors());
    // Fires once for a paint that requestPaint() put off, and calls it again.
    nextFrame_.setSingleShot(true);
    connect(&nextFrame_, &QTimer::timeout, this, &XP_ProgressBar::requestPaint);
    EnsureSurface(width(), height());
    DrawProgressBar();
}

XP_ProgressBar::~XP_ProgressBar()
{
    FreeSurface();
}

void XP_ProgressBar::setBrushStyle(int style)
{
    // Only marks the picture as stale; unlike the setters below, it asks for no redraw, so the new
    // pattern shows with the next paint.
    if (style != brushStyle_) {
        brushStyle_ = style;
        invalidate();
    }
}

void XP_ProgressBar::setColor(OleColor lColor)
{
    // The resolved colour is what is kept, so a system colour is fixed here and does not follow
    // later palette changes.
    const OleColor resolved = ResolveColor(lColor, systemColors());
    if (resolved != color_) {
        color_ = resolved;
        invalidate();
    }
    DrawProgressBar();
}

QWidget* XP_ProgressBar::hwnd() const
{
    return hwnd_ ? hwnd_.data() : const_cast<XP_ProgressBar*>(this);
}

void XP_ProgressBar::setHwnd(QWidget* chWnd)
{
    // Nothing is redrawn here; renderIfStale() notices if the new widget's size differs.
    hwnd_ = chWnd;
}

QPaintDevice* XP_ProgressBar::hdc()
{
    return hasSurface() ? static_cast<QPaintDevice*>(&surface_) : this;
}

void XP_ProgressBar::setHdc(QPaintDevice*)
{
    // The device passed in is ignored; the call only makes sure of a surface.
    EnsureSurface(width(), height());
}

void XP_ProgressBar::setImage(const QImage& handle)
{
    // Cache keys tell images apart without comparing pixels, so an equal picture loaded separately
    // counts as a change.
    if (handle.cacheKey() != image_.cacheKey()) {
        image_ = handle;
        invalidate();
    }
    DrawProgressBar();
}

void XP_ProgressBar::setMin(int cMin)
{
    min_ = cMin;
}

void XP_ProgressBar::setMax(int cMax)
{
    max_ = cMax;
}

void XP_ProgressBar::setOrientation(int cOrientation)
{
    if (cOrientation != orientation_) {
        orientation_ = cOrientation;
        invalidate();
    }
    DrawProgressBar();
}

void XP_ProgressBar::setScrolling(int lScrolling)
{
    if (lScrolling != scrolling_) {
        scrolling_ = lScrolling;
        invalidate();
    }
    DrawProgressBar();
}

void XP_ProgressBar::setShowText(bool bShowText)
{
    if (bShowText != showText_) {
        showText_ = bShowText;
        invalidate();
    }
    DrawProgressBar();
}

int XP_ProgressBar::Value() const
{
    // Works back from the whole percentage, so precision is lost: with a maximum of 300 and a
    // minimum of 0, setting 100 stores position 33 and reads back as 99.
    return roundHalfEven((double(position_) - min_) * max_ / 100.0);
}

void XP_ProgressBar::setValue(int cValue)
{
    if (max_ == 0)
        return; // no position follows from a range of nothing; the bar stays as it is
    // The result may exceed 100 here: 250 of a maximum of 200 gives 125 with a minimum of 0, which
    // the draw below cuts to 100.
    position_ = roundHalfEven(double(cValue) * 100.0 / max_ + min_);
    DrawProgressBar();
}

QSize XP_ProgressBar::clientSize() const
{
    return hwnd()->size();
}

// Gathers the state the renderer works from. A setting added here must also mark the picture as
// stale when it changes, or the surface keeps showing the old one.
ProgressBarLook XP_ProgressBar::look() const
{
    ProgressBarLook l;
    l.scrolling = scrolling_;
    l.orientation = orientation_;
    l.position = position_;
    l.color = color_;
    l.brushStyle = brushStyle_;
    l.showText = showText_;
    l.font = font();
    l.image = image_;
    l.system = systemColors();
    return l;
}

SystemColors XP_ProgressBar::systemColors() const
{
    return SystemColors(palette());
}

// Brings the surface up to date and returns whether the picture had changed. The position and size
// last drawn are compared here, so setValue() and a resize need not mark anything stale.
bool XP_ProgressBar::renderIfStale()
{
    if (position_ > kMaxPosition)
        position_ = kMaxPosition;
    // A bar moved to a screen of another pixel ratio gets a surface of that ratio.
    if (hasSurface() && surface_.devicePixelRatio() != devicePixelRatioF())
        EnsureSurface(width(), height());
    const QSize size = clientSize();
    if (!stale_ && position_ == drawnPosition_ && size == drawnSize_)
        return false;
    // Without a surface stale_ stays set, so the function keeps returning true and each draw leads
    // to a paint request.
    if (hasSurface()) {
        QPainter dc(&surface_);
        ProgressBarRenderer::paint(dc, look(), size);
        stale_ = false;
        drawnPosition_ = position_;
        drawnSize_ = size;
    }
    return true;
}

void XP_ProgressBar::DrawProgressBar()
{
    // Without a surface the picture is drawn straight onto the widget in its paint event.
    if (renderIfStale())
        requestPaint();
}

int XP_ProgressBar::frameMilliseconds() const
{
    constexpr qreal kCommonRefreshHz = 60;
    const QScreen* shownOn = screen();
    const qreal hz
        = shownOn && shownOn->refreshRate() >= 1 ? shownOn->refreshRate() : kCommonRefreshHz;
    // At 60 Hz this is 16 ms; the lower bound keeps rates above 1000 Hz from giving 0.
    return std::max(1, int(1000 / hz));
}

// Limits paint requests to one per screen frame. At 60 Hz, a request 5 ms after the last one
// starts the timer for the remaining 11 ms, and its timeout comes back here to ask for the paint.
void XP_ProgressBar::requestPaint()
{
    if (nextFrame_.isActive())
        return; // the paint already asked for will show this picture too
    // Before the first request the time counts as endless, so that one goes through at once.
    const qint64 since = sinceAskedToPaint_.isValid() ? sinceAskedToPaint_.elapsed() : LLONG_MAX;
    const int frame = frameMilliseconds();
    if (since < frame) {
        nextFrame_.start(int(frame - since));
        return;
    }
    sinceAskedToPaint_.start();
    update(QRect(QPoint(0, 0), clientSize()));
}

void XP_ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    if (hasSurface()) {
        // Catches changes that were only marked stale, such as a new brush style or font, before
        // the surface is copied.
        renderIfStale();
        const QSize size = clientSize();
        pDraw(dc, 0, 0, size.width(), size.height(), 0, 0);
        return;
    }
    // The limit is repeated because this path does not go through renderIfStale().
    if (position_ > kMaxPosition)
        position_ = kMaxPosition;
    ProgressBarRenderer::paint(dc, look(), clientSize());
}

void XP_ProgressBar::resizeEvent(QResizeEvent*)
{
    // Only the surface's capacity is seen to here; the paint that follows finds the new client
    // size and redraws.
    EnsureSurface(width(), height());
}

void XP_ProgressBar::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        // Kept for the next redraw, which a font change alone does not cause.
        invalidate();
        // Returns before the base class handler, which would schedule a repaint.
        return;
    case QEvent::PaletteChange:
        invalidate();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void XP_ProgressBar::DrawLine(
    int X, int Y, int Width, int Height, QPainter& cHdc, OleColor Color) const
{
    // Width and Height are passed on as the coordinates of the end point, not as an extent.
    progressbar::DrawLine(cHdc, X, Y, Width, Height, ResolveColor(Color, systemColors()));
}

void XP_ProgressBar::DrawGradient(OleColor lEndColor, OleColor lStartcolor, int X, int Y, int X2,
    int Y2, QPainter& hdc, bool bH) const
{
    // The run starts in lEndColor and moves towards lStartcolor, as the first colour passed on is
    // the starting one.
    progressbar::DrawGradient(hdc, lEndColor, lStartcolor, X, Y, X2, Y2, bH, systemColors());
}

void XP_ProgressBar::pDraw(
    QPainter& hdc, int xSrc, int ySrc, int WidthSrc, int HeightSrc, int xDst, int yDst) const
{
    if (!hasSurface())
        return;
    const QSize whole = surfaceSize();
    // A width or height of zero or less stands for the surface's whole extent.
    const int w = WidthSrc <= 0 ? whole.width() : WidthSrc;
    const int h = HeightSrc <= 0 ? whole.height() : HeightSrc;
    // The block is given in logical pixels; the surface holds device pixels.
    const qreal ratio = surface_.devicePixelRatio();
    // At a ratio of 1.5, a block 100 wide from x = 10 is read from device column 15 over 150
    // columns.
    hdc.drawImage(QRectF(xDst, yDst, w, h), surface_,
        QRectF(xSrc * ratio, ySrc * ratio, w * ratio, h * ratio));
}

QSize XP_ProgressBar::surfaceSize() const
{
    if (!hasSurface())
        return QSize();
    const qreal ratio = surface_.devicePixelRatio();
    // Cutting off the fraction undoes the rounding up: 101 at 1.25 is held as 127 device pixels,
    // and 127 / 1.25 = 101.6 gives 101 again.
    return QSize(int(surface_.width() / ratio), int(surface_.height() / ratio));
}

bool XP_ProgressBar::EnsureSurface(int w, int h)
{
    // The surface holds the screen's device pixels, so the picture (its text above all) is
    // as sharp as the rest of the window on a screen of any pixel ratio.
    const qreal ratio = devicePixelRatioF();
    if (hasSurface()) {
        const QSize held = surfaceSize();
        if (surface_.devicePixelRatio() == ratio && w <= held.width() && h <= held.height())
            return true;
        // Grown to hold both the old and the new size, so it never shrinks either way.
        w = std::max(w, held.width());
        // A 300 × 20 surface asked for 200 × 40 becomes 300 × 40.
        h = std::max(h, held.height());
    } else if (w <= 0 || h <= 0) {
        return false;
    }
    // This also marks the picture as stale, which makes the next draw fill the new, black surface.
    // If the allocation then fails, no surface is left.
    FreeSurface();
    QImage made(ProgressBarRenderer::devicePixels(w, ratio),
        ProgressBarRenderer::devicePixels(h, ratio), QImage::Format_RGB32);
    if (made.isNull())
        return false; // drawing goes straight to the widget from now on
    made.setDevicePixelRatio(ratio);
    made.fill(Qt::black);
    surface_ = std::move(made);
    return true;
}

void XP_ProgressBar::FreeSurface()
{
    surface_ = QImage();
    invalidate();
}

void XP_ProgressBar::ReadProperties(const platform::PropertyBag& bag)
{
    const QVariant storedFont = bag.ReadProperty(QStringLiteral("Font"));
    // A missing font does not convert, and the widget keeps the one it has.
    if (storedFont.canConvert<QFont>())
        setFont(storedFont.value<QFont>());
    brushStyle_ = bag.ReadProperty(QStringLiteral("BrushStyle"), 4).toInt();
    setColor(colorFrom(bag.ReadProperty(QStringLiteral("Color"), qint64(kSystemHighlight))));
    image_ = bag.ReadProperty(QStringLiteral("Image")).value<QImage>();
    // The maximum and minimum have to be read before the value, since setValue() computes the
    // position from them.
    max_ = bag.ReadProperty(QStringLiteral("Max"), 100).toInt();
    min_ = bag.ReadProperty(QStringLiteral("Min"), 0).toInt();
    orientation_ = bag.ReadProperty(QStringLiteral("Orientation"), 0).toInt();
    scrolling_ = bag.ReadProperty(QStringLiteral("Scrolling"), 0).toInt();
    showText_ = bag.ReadProperty(QStringLiteral("ShowText"), false).toBool();
    // The fields above were set without their setters, so the picture is marked stale once for all
    // of them and setValue() then draws it.
    invalidate();
    setValue(bag.ReadProperty(QStringLiteral("Value"), 0).toInt());
}

// The defaults must stay the same as those in ReadProperties(), or a setting left out as default
// would read back as something else.
void XP_ProgressBar::WriteProperties(platform::PropertyBag& bag) const
{
    bag.WriteProperty(QStringLiteral("Font"), QVariant::fromValue(font()));
    bag.WriteProperty(QStringLiteral("BrushStyle"), brushStyle_, 4);
    bag.WriteProperty(QStringLiteral("Color"), qint64(color_), qint64(kSystemHighlight));
    if (!image_.isNull())
        bag.WriteProperty(QStringLiteral("Image"), image_);
    bag.WriteProperty(QStringLiteral("Max"), max_, 100);
    bag.WriteProperty(QStringLiteral("Min"), min_, 0);
    bag.WriteProperty(QStringLiteral("Orientation"), orientation_, 0);
    bag.WriteProperty(QStringLiteral("Scrolling"), scrolling_, 0);
    bag.WriteProperty(QStringLiteral("ShowText"), showText_, false);
    bag.WriteProperty(QStringLiteral("Value"), position_, 0);
}

} // namespace progressbar
