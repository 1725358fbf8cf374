// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ClickLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace app {

// Turns a left-button release, Enter or Space into the same Click signal, and paints a focus frame
// over what QLabel draws.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key clicks once; its repeats are still accepted, so they don't travel on to the
        // parent.
        if (!event->isAutoRepeat())
            emit Click();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void ClickLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Around the text, not the whole label: a link's label is often wider than its caption.
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    const QRect textRect = style()->itemTextRect(
        fontMetrics(), contentsRect(), int(alignment()), isEnabled(), text());
    // One pixel of air on each side, clipped to the label: text starting at x = 0 gives -1, cut
    // back to 0.
    option.rect = textRect.adjusted(-1, 0, 1, 0).intersected(rect());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace app
