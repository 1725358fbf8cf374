// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <vector>

class QWidget;

namespace app {

// What the keyboard reaches in the window: only controls the user can see.
namespace KeyboardReach {

// Tab visits the controls in this order (Shift+Tab the other way); controls left out, hidden
// or disabled are passed over.
void chainTabOrder(const std::vector<QWidget*>& order);

} // namespace KeyboardReach

// Keeps the controls that lie under a panel out of the keyboard's reach while the panel is
// shown over them: they take no focus then, and one that has the focus when the panel comes
// hands it on to the next control of the chain. Once the panel is hidden they take the
// focus as before. A child of the panel.
class CoveredControls : public QObject {
    Q_OBJECT
public:
    CoveredControls(QWidget& cover, std::vector<QWidget*> covered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget& cover_;
    struct Covered {
        QWidget* widget;
        Qt::FocusPolicy policy; // the control's own
    };
    std::vector<Covered> covered_;
};

} // namespace app
