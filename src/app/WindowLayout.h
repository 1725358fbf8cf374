// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace app {

// Positions and sizes of the window's controls are kept in twips (1/1440 inch), the unit
// the layout table is written in: 15 twips are one pixel.
namespace WindowLayout {

constexpr int kTwipsPerPixel = 15;

inline int px(int twips)
{
    return twips / kTwipsPerPixel;
}

void place(QWidget* widget, int left, int top, int width, int height);

// Maps the Windows faces to faces this system has; runs once.
void installFontSubstitutes();

// Tahoma 8.25 unless another size or face is asked for.
QFont font(double points = 8.25, bool bold = false, bool underline = false,
    const QString& face = QStringLiteral("Tahoma"));

void setTextColor(QWidget* widget, const QColor& color);
void setBackColor(QWidget* widget, const QColor& color);

} // namespace WindowLayout

} // namespace app
