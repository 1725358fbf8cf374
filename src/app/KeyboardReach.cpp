// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KeyboardReach.h"

#include <QEvent>
#include <QWidget>

namespace app {

namespace KeyboardReach {

void chainTabOrder(const std::vector<QWidget*>& order)
{
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace KeyboardReach

namespace {

bool takesTabFocus(const QWidget& widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && widget.isVisible() && widget.isEnabled();
}

// The next control after `from` that Tab would reach, or none.
QWidget* nextTabStop(QWidget& from)
{
    for (QWidget* next = from.nextInFocusChain(); next && next != &from;
         next = next->nextInFocusChain()) {
        if (next->window() == from.window() && takesTabFocus(*next))
            return next;
    }
    return nullptr;
}

} // namespace

CoveredControls::CoveredControls(QWidget& cover, std::vector<QWidget*> covered)
    : QObject(&cover)
    , cover_(cover)
{
    for (QWidget* widget : covered)
        covered_.push_back({ widget, widget->focusPolicy() });
    // Shown and hidden as the window's child, whether the window itself is shown yet or not.
    cover.installEventFilter(this);
    follow();
}

bool CoveredControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &cover_
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        follow();
    return QObject::eventFilter(watched, event);
}

void CoveredControls::follow()
{
    const bool coveredNow = !cover_.isHidden();
    QWidget* focused = nullptr;
    for (const Covered& c : covered_) {
        c.widget->setFocusPolicy(coveredNow ? Qt::NoFocus : c.policy);
        // The window's focus control, also while the window is not the active one.
        if (coveredNow && c.widget->window()->focusWidget() == c.widget)
            focused = c.widget;
    }
    if (!focused)
        return;
    if (QWidget* next = nextTabStop(*focused))
        next->setFocus(Qt::OtherFocusReason);
    else
        focused->clearFocus();
}

} // namespace app
