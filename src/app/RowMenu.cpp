// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RowMenu.h"

#include "app/DownloadListView.h"
#include "app/WindowLayout.h"
#include "platform/Texts.h"

#include <QAction>
#include <QMenu>

namespace app {

namespace {

// A menu that tells the option it draws an item with, which QMenu keeps to itself.
class ItemMenu : public QMenu {
public:
    using QMenu::QMenu;
    QStyleOptionMenuItem itemOption(QAction* action) const
    {
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        return option;
    }
};

} // namespace

RowMenu::RowMenu(DownloadListView& list, RowCommands& commands, std::function<int()> languageIndex,
    QWidget* window)
    : QObject(window)
    , list_(list)
    , commands_(commands)
    , languageIndex_(std::move(languageIndex))
    , menu_(new ItemMenu(window))
{
    menu_->setObjectName(QStringLiteral("rowMenu"));
    // A menu is a window of its own and takes the desktop's font unless told; it speaks in
    // the window's.
    menu_->setFont(WindowLayout::font());
    cancel_ = addItem("rowMenuCancel", &RowCommands::cancelRow);
    tryAgain_ = addItem("rowMenuTryAgain", &RowCommands::tryRowAgain);
    menu_->addSeparator();
    openVideo_ = addItem("rowMenuOpenVideo", &RowCommands::openVideo);
    showInFolder_ = addItem("rowMenuShowInFolder", &RowCommands::showInFolder);
    menu_->addSeparator();
    copyPageAddress_ = addItem("rowMenuCopyPageAddress", &RowCommands::copyPageAddress);
    // Tied to the list, so a menu closed while the window is taken down touches no list.
    connect(menu_, &QMenu::aboutToHide, &list_, [this] { list_.setMenuRow(0); });
    connect(&list_, &DownloadListView::rowMenuRequested, this, &RowMenu::popup);
    connect(&list_, &DownloadListView::rowDoubleClicked, this, [this](int row) {
        if (commands_.stateOf(row) == RowState::Finished)
            commands_.openVideo(row);
    });
}

QStyleOptionMenuItem RowMenu::itemOption(QAction* action) const
{
    return static_cast<const ItemMenu*>(menu_)->itemOption(action);
}

QAction* RowMenu::addItem(const char* name, void (RowCommands::*command)(int))
{
    QAction* action = menu_->addAction(QString());
    action->setObjectName(QLatin1String(name));
    // The row is the one the menu opened on, kept past the menu's closing, which comes
    // before the chosen item runs.
    connect(action, &QAction::triggered, this, [this, command] {
        if (row_ > 0)
            (commands_.*command)(row_);
    });
    return action;
}

void RowMenu::popup(int row, const QPoint& globalPos)
{
    if (row < 1)
        return;
    row_ = row;
    wordItems(languageIndex_());
    enableItems(commands_.stateOf(row));
    list_.setMenuRow(row);
    menu_->popup(globalPos);
}

void RowMenu::wordItems(int language)
{
    const auto word = [language](QAction* action, platform::Text text) {
        action->setText(platform::translated(text, language));
    };
    word(cancel_, platform::Text::CancelRow);
    word(tryAgain_, platform::Text::TryRowAgain);
    word(openVideo_, platform::Text::OpenVideo);
    word(showInFolder_, platform::Text::ShowInFolder);
    word(copyPageAddress_, platform::Text::CopyPageAddress);
}

void RowMenu::enableItems(RowState state)
{
    cancel_->setEnabled(state == RowState::Waiting || state == RowState::Running);
    tryAgain_->setEnabled(state == RowState::Failed || state == RowState::Cancelled);
    openVideo_->setEnabled(state == RowState::Finished);
    showInFolder_->setEnabled(state == RowState::Finished);
    copyPageAddress_->setEnabled(true);
}

} // namespace app
