// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>

namespace download {

// A check box whose caption wraps onto as many lines as its height holds: the property page's
// long captions need two or three lines in their boxes, and QCheckBox draws one. The text is
// still the check box's text(), and a click anywhere on the box toggles it.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    // The rectangle the caption is wrapped into.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

} // namespace download
