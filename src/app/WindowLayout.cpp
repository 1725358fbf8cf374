// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowLayout.h"

#include <QPalette>
#include <QWidget>

namespace app {

namespace WindowLayout {

void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(px(left), px(top), px(width), px(height));
}

void installFontSubstitutes()
{
    // The window asks for the Windows faces Tahoma, MS Sans Serif and Arial by name, and its
    // controls were sized for them. At the window's small sizes Tahoma sets text narrower
    // than Arial, so Arial's metric twin (Liberation Sans) cuts captions off; its narrow
    // cut keeps every caption inside its control. The condensed and plain faces stand in
    // where the narrow one is missing.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    const QStringList narrowSans
        = { QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
              QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") };
    for (const char* face : { "Tahoma", "MS Sans Serif", "Arial" })
        QFont::insertSubstitutions(QLatin1String(face), narrowSans);
}

QFont font(double points, bool bold, bool underline, const QString& face)
{
    installFontSubstitutes();
    QFont f(face);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::ButtonText, color);
    widget->setPalette(pal);
}

void setBackColor(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, color);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

} // namespace WindowLayout

} // namespace app
