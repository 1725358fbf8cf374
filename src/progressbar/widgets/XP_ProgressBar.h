// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progressbar/GdiColor.h"
#include "progressbar/ProgressBarLook.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QPainter;
class QPaintDevice;
namespace platform {
class PropertyBag;
}

namespace progressbar {

// A progress bar that draws itself in one of ten styles. The picture is drawn into an
// off-screen surface only when something it shows has changed, and reaches the screen in one
// drawImage, so the bar never shows a half-drawn state and a write that changes nothing in the
// picture costs a few comparisons.
class XP_ProgressBar : public QWidget {
    Q_OBJECT
public:
    using OleColor = progressbar::OleColor;

    explicit XP_ProgressBar(QWidget* parent = nullptr);
    ~XP_ProgressBar() override;

    // Properties. Writes that change the picture redraw at once unless said otherwise.
    int BrushStyle() const { return brushStyle_; }
    void setBrushStyle(int style); // the hatch of style 7; no redraw
    OleColor Color() const { return color_; }
    void setColor(OleColor lColor); // resolved before it is kept
    QFont Font() const { return font(); }
    // The font is the widget's own (QWidget::setFont); a change waits for the next redraw.
    QWidget* hwnd() const;
    void setHwnd(QWidget* chWnd); // the widget whose size is drawn; null means this one
    QPaintDevice* hdc(); // the off-screen surface, or the widget when there is none
    void setHdc(QPaintDevice* ignored); // only makes the surface fit the current size again
    QImage Image() const { return image_; }
    void setImage(const QImage& handle); // the pattern of style 8
    int Min() const { return min_; }
    void setMin(int cMin); // no redraw: the next Value write uses it
    int Max() const { return max_; }
    void setMax(int cMax); // no redraw: the next Value write uses it
    int Orientation() const { return orientation_; }
    void setOrientation(int cOrientation);
    int Scrolling() const { return scrolling_; }
    void setScrolling(int lScrolling);
    bool ShowText() const { return showText_; }
    void setShowText(bool bShowText);
    // (position - Min) × Max / 100, rounded: the inverse of the write for any Min.
    int Value() const;
    // position = Value × 100 / Max + Min, halves to even. With Max 0 the write is ignored.
    void setValue(int cValue);

    // The percentage drawn; above 100 it becomes 100 at the next redraw.
    int position() const { return position_; }

    // Redraws the whole bar when anything it shows has changed since the last picture.
    void DrawProgressBar();

    // Drawing operations, on any painter; colours may be system colours.
    void DrawLine(int X, int Y, int Width, int Height, QPainter& cHdc, OleColor Color) const;
    void DrawGradient(OleColor lEndColor, OleColor lStartcolor, int X, int Y, int X2, int Y2,
        QPainter& hdc, bool bH) const;
    // Copies a block of the off-screen surface; a width or height of 0 or less means the
    // surface's full width or height. All in logical pixels, as the painter counts them.
    void pDraw(
        QPainter& hdc, int xSrc, int ySrc, int WidthSrc, int HeightSrc, int xDst, int yDst) const;

    // The off-screen surface: made for a size (in logical pixels, with the device pixels of
    // the bar's screen behind them), grown when a larger one is asked for, never shrunk, and
    // made anew for a screen of another pixel ratio. Returns whether a surface exists
    // afterwards; without one the bar draws straight onto the widget.
    bool EnsureSurface(int w, int h);
    void FreeSurface();
    bool hasSurface() const { return !surface_.isNull(); }
    // In logical pixels; the surface image itself holds its device pixels.
    QSize surfaceSize() const;

    // The stored settings.
    void ReadProperties(const platform::PropertyBag& bag);
    void WriteProperties(platform::PropertyBag& bag) const;

    // The look of the next picture, as the renderer receives it.
    progressbar::ProgressBarLook look() const;
    // The system colours as this widget's palette gives them.
    progressbar::SystemColors systemColors() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize clientSize() const;
    // Draws into the surface when the picture is out of date; true when it drew.
    bool renderIfStale();
    void invalidate() { stale_ = true; }
    // Asks for a paint, at most once per frame of the screen the bar is on: a download
    // writes its value far more often than any display shows a new picture. The paint shows
    // whatever the bar holds by then, so the last value written is always the one seen.
    void requestPaint();
    int frameMilliseconds() const;

    int brushStyle_ = 0;
    OleColor color_ = 0;
    QPointer<QWidget> hwnd_;
    QImage image_;
    int min_ = 0;
    int max_ = 100;
    int orientation_ = 0;
    int scrolling_ = 0;
    bool showText_ = false;
    int position_ = 0;

    QImage surface_;
    // What the surface shows: its picture is current while stale_ is false and the position
    // and size are those it was drawn with.
    bool stale_ = true;
    int drawnPosition_ = 0;
    QSize drawnSize_;

    QElapsedTimer sinceAskedToPaint_;
    QTimer nextFrame_;
};

} // namespace progressbar
