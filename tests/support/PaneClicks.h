// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the widget test programs only: mouse clicks on the browser pane's visible area, sent
// as the window system delivers them.

#include "platform/widgets/BrowserPane.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace support {

inline void sendMouse(QWidget& target, QEvent::Type type, const QPoint& at, Qt::MouseButton button)
{
    const QPointF local(at);
    const QPointF global(target.mapToGlobal(at));
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
    QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

// A press at `press` and a release at `release` of `button`, on the pane's visible area.
inline void pressAndReleaseInPane(
    platform::BrowserPane& pane, const QPoint& press, const QPoint& release, Qt::MouseButton button)
{
    sendMouse(*pane.viewport(), QEvent::MouseButtonPress, press, button);
    sendMouse(*pane.viewport(), QEvent::MouseButtonRelease, release, button);
}

// A left click at a point of the pane's visible area.
inline void clickInPane(platform::BrowserPane& pane, const QPoint& at)
{
    pressAndReleaseInPane(pane, at, at, Qt::LeftButton);
}

} // namespace support
