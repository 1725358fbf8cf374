// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace Pictures {

namespace {

// Paints small pictures onto new pixmaps, mostly in fractions of the requested size so that the
// shapes scale with it. The flag function fills a background, lends its painter to a helper and
// then draws a frame; a helper may leave its own pen and brush set in that painter. The banner
// reuses the application icon. Stripes take both edges from the same formula, so each starts where
// the last one ended and rounding leaves no gap: a width of 20 with three colours is cut at 0, 6,
// 13 and 20.
void drawStripes(
    QPainter& p, const QSize& size, std::initializer_list<QColor> colors, bool vertical)
{
    const int n = static_cast<int>(colors.size());
    int i = 0;
    for (const QColor& c : colors) {
        if (vertical) {
            const int x0 = size.width() * i / n, x1 = size.width() * (i + 1) / n;
            p.fillRect(x0, 0, x1 - x0, size.height(), c);
        } else {
            const int y0 = size.height() * i / n, y1 = size.height() * (i + 1) / n;
            p.fillRect(0, y0, size.width(), y1 - y0, c);
        }
        ++i;
    }
}

void drawTurkish(QPainter& p, const QSize& s)
{
    p.fillRect(QRect(QPoint(0, 0), s), QColor(227, 10, 23));
    // Everything is measured in heights, so a wider flag gains plain red on the right.
    const qreal h = s.height();
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(h * 0.5, h * 0.5), h * 0.25, h * 0.25);
    // A smaller red disc, shifted right, covers part of the white one and leaves a crescent. At
    // height 20 the white disc spans 5 to 15 and the red one 7.2 to 15.2, so the crescent is 2.2
    // thick at its left.
    p.setBrush(QColor(227, 10, 23));
    p.drawEllipse(QPointF(h * 0.56, h * 0.5), h * 0.2, h * 0.2);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(h * 0.9, h * 0.5), h * 0.09, h * 0.09);
}

void drawEnglish(QPainter& p, const QSize& s)
{
    p.fillRect(QRect(QPoint(0, 0), s), QColor(1, 33, 105));
    // Order matters from here on: white diagonals, narrower red ones over them, then the upright
    // white cross over both and its red core last.
    p.setPen(QPen(Qt::white, s.height() / 4.0));
    p.drawLine(0, 0, s.width(), s.height());
    p.drawLine(0, s.height(), s.width(), 0);
    p.setPen(QPen(QColor(200, 16, 46), s.height() / 9.0));
    p.drawLine(0, 0, s.width(), s.height());
    p.drawLine(0, s.height(), s.width(), 0);
    // At height 20 the white bar covers rows 8 to 12 and the red one rows 9 to 11, leaving one
    // white row on either side.
    p.fillRect(0, s.height() * 2 / 5, s.width(), s.height() / 5 + 1, Qt::white);
    p.fillRect(s.width() * 2 / 5, 0, s.width() / 5 + 1, s.height(), Qt::white);
    p.fillRect(0, s.height() * 9 / 20, s.width(), s.height() / 10 + 1, QColor(200, 16, 46));
    p.fillRect(s.width() * 9 / 20, 0, s.width() / 10 + 1, s.height(), QColor(200, 16, 46));
}

} // namespace

QIcon applicationIcon()
{
    QIcon icon;
    // Each size is drawn afresh from the same proportions rather than scaled from one picture. At
    // 32 the corner radius is 6.4 and the triangle runs from 12.16 to 23.68 across.
    for (int side : { 16, 32, 48, 64 }) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, side);
        g.setColorAt(0, QColor(255, 150, 40));
        g.setColorAt(1, QColor(200, 60, 0));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), side / 5.0, side / 5.0);
        QPainterPath play;
        play.moveTo(side * 0.38, side * 0.28);
        play.lineTo(side * 0.74, side * 0.5);
        play.lineTo(side * 0.38, side * 0.72);
        play.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(play);
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap banner(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPixmap logo = applicationIcon().pixmap(48, 48);
    // Only the logo is centred by height; the two texts below keep fixed places. A height of 60
    // puts the logo at 6.
    p.drawPixmap(14, (size.height() - 48) / 2, logo);
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(200, 60, 0));
    p.drawText(QRect(72, 6, 300, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarnic"));
    QFont sub(QStringLiteral("Tahoma"));
    sub.setPixelSize(11);
    p.setFont(sub);
    p.setPen(QColor(90, 90, 90));
    p.drawText(QRect(74, 40, 320, 18), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("video kaydet \u00b7 d\u00f6n\u00fc\u015ft\u00fcr"));
    return pm;
}

QPixmap flag(int languageIndex, const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (languageIndex) {
    case 0:
        drawTurkish(p, size);
        break;
    case 1:
        drawStripes(p, size, { QColor(0, 146, 70), Qt::white, QColor(206, 43, 55) }, true);
        break;
    case 2:
        // Yellow is listed twice to make the middle band half the height: 20 rows are cut at 0, 5,
        // 10, 15 and 20.
        drawStripes(p, size,
            { QColor(170, 21, 27), QColor(241, 191, 0), QColor(241, 191, 0), QColor(170, 21, 27) },
            false);
        p.fillRect(0, size.height() / 4, size.width(), size.height() / 2, QColor(241, 191, 0));
        break;
    case 3:
        drawStripes(p, size, { Qt::black, QColor(221, 0, 0), QColor(255, 206, 0) }, false);
        break;
    // Any index outside 0 to 3 ends here, not just 4.
    default:
        drawEnglish(p, size);
        break;
    }
    // Without smoothing, the one-pixel frame falls on whole pixels instead of blurring over two.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(120, 120, 120));
    // The Turkish flag leaves a white brush set, which would fill the frame and hide the flag.
    p.setBrush(Qt::NoBrush);
    // An outline covers one pixel more than the given size, so the 1 is taken off to keep the
    // right and bottom edges inside the pixmap.
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return pm;
}

QPixmap footerIcon(int kind, const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    if (kind == 0) {
        p.setBrush(QColor(192, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, w - 2, h - 2));
        QPainterPath play;
        play.moveTo(w * 0.38, h * 0.27);
        play.lineTo(w * 0.75, h * 0.5);
        play.lineTo(w * 0.38, h * 0.73);
        play.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(play);
    } else {
        p.setPen(QColor(150, 110, 20));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1, h * 0.3, w - 2, h * 0.6));
        // The tab overlaps the body so no gap shows: at height 20 it spans 3.6 to 6.6, and the
        // body starts at 6.
        p.drawRect(QRectF(1, h * 0.18, w * 0.45, h * 0.15));
    }
    return pm;
}

QCursor linkPointer()
{
    // A small pointing arrow with an underline, the hot spot at its tip.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 14);
    arrow.lineTo(4.5, 10.5);
    arrow.lineTo(7.5, 17);
    arrow.lineTo(9.5, 16);
    arrow.lineTo(6.5, 9.5);
    arrow.lineTo(11, 9.5);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(QColor(192, 0, 0));
    p.drawPath(arrow);
    p.setPen(QPen(QColor(192, 0, 0), 2));
    p.drawLine(QPointF(10, 18.5), QPointF(19, 18.5));
    // The hot spot repeats the first point of the arrow's path; move them together.
    return QCursor(pm, 1, 1);
}

} // namespace Pictures

} // namespace app
