// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/RowState.h"

#include <QObject>
#include <QPoint>
#include <QStyleOptionMenuItem>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace app {

class DownloadListView;

// What the user can do with one row of the download list. Each command looks at the row's
// state again when it runs: the row may have moved on while its menu was open.
class RowCommands {
public:
    virtual ~RowCommands() = default;

    virtual RowState stateOf(int row) const = 0;
    // A waiting or running row ends, its own files removed, and reads the cancelled text.
    virtual void cancelRow(int row) = 0;
    // A failed or cancelled row waits again, at its place in the list.
    virtual void tryRowAgain(int row) = 0;
    // A finished row's video: opened on the desktop, or shown selected in its folder.
    virtual void openVideo(int row) = 0;
    virtual void showInFolder(int row) = 0;
    // The address of the row's video page goes to the clipboard.
    virtual void copyPageAddress(int row) = 0;
};

// The menu on a row of the download list. Its items are worded in the interface language
// of the moment it opens, and only those that apply to the row's state can be chosen:
// cancel on a waiting or running row, try again on a failed or cancelled one, open and show
// in folder on a finished one, copy page address on every row. While it is open the list
// marks its row. A double click on a finished row opens its video.
class RowMenu : public QObject {
    Q_OBJECT
public:
    RowMenu(DownloadListView& list, RowCommands& commands, std::function<int()> languageIndex,
        QWidget* window);

    // Opens the menu of the grid's row at a point of the screen; it stays open, without
    // holding the caller, until an item is chosen or it is dismissed.
    void popup(int row, const QPoint& globalPos);

    QMenu& menu() { return *menu_; }
    // The option an item is drawn with: its text, font and the room the menu keeps for
    // checks and icons. What the item needs follows from it and the style.
    QStyleOptionMenuItem itemOption(QAction* action) const;
    // The row the menu was last opened on.
    int row() const { return row_; }

    QAction* cancelAction() const { return cancel_; }
    QAction* tryAgainAction() const { return tryAgain_; }
    QAction* openVideoAction() const { return openVideo_; }
    QAction* showInFolderAction() const { return showInFolder_; }
    QAction* copyPageAddressAction() const { return copyPageAddress_; }

private:
    QAction* addItem(const char* name, void (RowCommands::*command)(int));
    void wordItems(int language);
    void enableItems(RowState state);

    DownloadListView& list_;
    RowCommands& commands_;
    std::function<int()> languageIndex_;
    QMenu* menu_ = nullptr;
    int row_ = 0;
    QAction* cancel_ = nullptr;
    QAction* tryAgain_ = nullptr;
    QAction* openVideo_ = nullptr;
    QAction* showInFolder_ = nullptr;
    QAction* copyPageAddress_ = nullptr;
};

} // namespace app
