// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace app {

// A label that reports a click, as labels and pictures of the window do. A label that takes
// the keyboard focus (a link) reports Enter and Space as a click too, and shows the focus
// around its text as the style draws focus.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace app
