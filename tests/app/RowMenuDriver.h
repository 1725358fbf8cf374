// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the window tests: the row menu driven as a user drives it, with the events the window
// system sends (a right click's context-menu request on the list's rows), and the item chosen
// from the open menu.

#include "app/DownloadListView.h"
#include "app/RowMenu.h"
#include "app/frmMain2.h"
#include "queue/ListRow.h"
#include "support/WindowAccess.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

namespace rowmenu {

// The rectangle of a grid row's description cell, in the list's viewport.
inline QRect descriptionRect(app::DownloadListView& list, int row)
{
    return list.visualRect(list.model()->index(row - 1, queue::downloadlist::ColDescription - 1));
}

// A right click at a point of the list's rows (viewport coordinates).
inline void rightClickAt(app::DownloadListView& list, const QPoint& inViewport)
{
    QWidget* viewport = list.viewport();
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, inViewport, viewport->mapToGlobal(inViewport));
    QApplication::sendEvent(viewport, &event);
}

// A right click on the middle of a grid row, scrolled into view first.
inline void rightClickOn(app::DownloadListView& list, int row)
{
    list.showRow(row);
    rightClickAt(list, descriptionRect(list, row).center());
}

// Opens the row's menu and chooses an item, as long as the menu opened on that row and the
// item can be chosen; says whether it was.
inline bool choose(app::frmMain2& window, int row, QAction* (app::RowMenu::*item)() const)
{
    app::RowMenu& menu = support::WindowAccess::rowMenu(window);
    rightClickOn(*support::ui(window).MSFlexGrid1, row);
    QAction* action = (menu.*item)();
    const bool choosable = menu.menu().isVisible() && menu.row() == row && action->isEnabled();
    if (choosable)
        action->trigger();
    menu.menu().hide();
    return choosable;
}

} // namespace rowmenu
