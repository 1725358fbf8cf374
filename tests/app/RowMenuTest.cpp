// SPDX-License-Identifier: GPL-3.0-or-later
// The menu on the rows of the real list, offscreen: a right click or the menu key opens the
// menu of the right row, its items are those the row's state allows, the row is marked while
// the menu is open and the current row while the list has the focus, and nothing else
// changes the list's look. A finished row's commands reach the desktop's opener and file
// manager (fakes here) with the row's video.

#include "app/RowMenu.h"
#include "RowMenuDriver.h"

#include "app/DownloadListView.h"
#include "app/FailureTexts.h"
#include "app/WindowLayout.h"
#include "app/frmMain2.h"
#include "platform/Paths.h"
#include "platform/Texts.h"
#include "queue/DownloadList.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestServices.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace app;
using namespace queue;

using support::fields;
using support::ui;

namespace {

using namespace queue::downloadlist;

QString item(platform::Text text, int index)
{
    return platform::translated(text, index);
}

// What the desktop was asked to do.
struct DesktopCalls {
    std::vector<QString> opened;
    std::vector<QString> shownInFolder;
    bool opens = true;
    bool shows = true;
};

app::Services servicesRecordingInto(DesktopCalls& calls)
{
    app::Services services = support::testServices();
    services.openInShell = [&calls](const QString& target) {
        calls.opened.push_back(target);
        return calls.opens;
    };
    services.showInFolder = [&calls](const QString& file, std::function<void(bool)> done) {
        calls.shownInFolder.push_back(file);
        done(calls.shows);
    };
    return services;
}

class RowMenuTest : public ::testing::Test {
protected:
    RowMenuTest()
        : window(servicesRecordingInto(desktop))
    {
    }

    void SetUp() override
    {
        support::RecordingMessageBoxes::current().boxes.clear();
        window.endProgram = [] {};
        ASSERT_TRUE(window.Form_Load());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(support::waitUntil([this] { return QApplication::activeWindow() == &window; }));
        QDir().mkpath(videos());
    }

    void TearDown() override { menu().hide(); }

    static QString videos() { return platform::nativePath(platform::videosFolder()); }

    // A row as the list entry makes it, with this status.
    int addRow(const QString& fileName, const QString& status)
    {
        ListRow entry { fileName, QStringLiteral("c:\\Videolar\u0131m\\"),
            QStringLiteral("http://www.youtube.com/watch?v=") + fileName,
            QStringLiteral("http://www.youtube.com/get_video?video_id=1"), QStringLiteral(".mpeg"),
            QStringLiteral("20261215-100000"), QString::number(grid().Rows()),
            QStringLiteral("320x240"), QStringLiteral("1") };
        const int row = DownloadList(grid()).AddItem(rowText(entry));
        grid().setTextMatrix(row, ColStatus, status);
        return row;
    }

    int addFinishedRow(const QString& fileName)
    {
        const int row = addRow(fileName, fields(window).finishedText);
        QFile video(videos() + "/" + fileName);
        EXPECT_TRUE(video.open(QIODevice::WriteOnly));
        video.write("video");
        return row;
    }

    FlexGrid& grid() { return list().grid(); }
    DownloadListView& list() { return *ui(window).MSFlexGrid1; }
    RowMenu& rowMenu() { return support::WindowAccess::rowMenu(window); }
    QMenu& menu() { return support::WindowAccess::rowMenu(window).menu(); }

    QRect rowRectOf(int row) { return rowmenu::descriptionRect(list(), row); }

    // The row's shown cells: its description and its status.
    QRect wholeRowRect(int row)
    {
        return rowRectOf(row).united(
            list().visualRect(list().model()->index(row - 1, ColStatus - 1)));
    }

    void rightClickAt(const QPoint& inViewport) { rowmenu::rightClickAt(list(), inViewport); }
    void rightClickOn(int row) { rowmenu::rightClickOn(list(), row); }

    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }

    void doubleClickOn(int row)
    {
        QWidget* viewport = list().viewport();
        const QPoint at = rowRectOf(row).center();
        for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                 QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }

    // The items that can be chosen, by name.
    QStringList enabledItems()
    {
        QStringList names;
        for (QAction* action : menu().actions())
            if (!action->isSeparator() && action->isEnabled())
                names << action->objectName();
        return names;
    }

    DesktopCalls desktop;
    frmMain2 window;
};

TEST_F(RowMenuTest, ItsItemsAreThoseTheRowsStateAllows)
{
    const QString failed = app::languages::failureStatus(fields(window).failedText,
        { FailureKind::ServerRefused, 404 }, fields(window).languageIndex);
    // A running row's menu is looked at where rows run, in the cancel tests.
    struct Case {
        const char* name;
        QString status;
        QStringList enabled;
    };
    const QStringList always = { "rowMenuCopyPageAddress" };
    const Case cases[] = {
        { "waiting", fields(window).waitingText, QStringList { "rowMenuCancel" } + always },
        { "waiting in another language", item(platform::Text::Waiting, 4),
            QStringList { "rowMenuCancel" } + always },
        { "finished", fields(window).finishedText,
            QStringList { "rowMenuOpenVideo", "rowMenuShowInFolder" } + always },
        { "failed", failed, QStringList { "rowMenuTryAgain" } + always },
        { "cancelled", item(platform::Text::Cancelled, 2),
            QStringList { "rowMenuTryAgain" } + always },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addRow(QStringLiteral("Ilk.mpeg"), fields(window).waitingText);
        const int row = addRow(QStringLiteral("Kedim.mpeg"), c.status);
        rightClickOn(row);
        ASSERT_TRUE(menu().isVisible());
        EXPECT_EQ(rowMenu().row(), row);
        EXPECT_EQ(enabledItems(), c.enabled);
        // All five are there, the ones that do not apply greyed.
        EXPECT_EQ(menu().actions().size(), 7); // and two separators
        menu().hide();
    }
}

TEST_F(RowMenuTest, ARightClickOpensTheMenuOfTheRowUnderThePointerOnly)
{
    addRow(QStringLiteral("Bir.mpeg"), fields(window).waitingText);
    addRow(QStringLiteral("Iki.mpeg"), fields(window).finishedText);
    addRow(QStringLiteral("Uc.mpeg"), fields(window).waitingText);
    for (int row : { 2, 1, 3 }) {
        SCOPED_TRACE(row);
        rightClickOn(row);
        ASSERT_TRUE(menu().isVisible());
        EXPECT_EQ(rowMenu().row(), row);
        EXPECT_EQ(list().menuRow(), row);
        // The menu opens where the pointer is.
        EXPECT_EQ(menu().pos(), list().viewport()->mapToGlobal(rowRectOf(row).center()));
        menu().hide();
        EXPECT_EQ(list().menuRow(), 0);
    }
    // Below the last row the list has no rows, hence no menu.
    const QPoint belowRows(rowRectOf(3).center().x(), rowRectOf(3).bottom() + 5);
    ASSERT_LT(belowRows.y(), list().viewport()->height());
    rightClickAt(belowRows);
    EXPECT_FALSE(menu().isVisible());
}

TEST_F(RowMenuTest, TheMenuKeyOpensTheMenuOfTheCurrentRow)
{
    // An empty list has no row to open a menu on.
    list().setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list().hasFocus());
    pressKey(Qt::Key_Menu);
    EXPECT_FALSE(menu().isVisible());

    addRow(QStringLiteral("Bir.mpeg"), fields(window).waitingText);
    addRow(QStringLiteral("Iki.mpeg"), fields(window).finishedText);
    addRow(QStringLiteral("Uc.mpeg"), fields(window).waitingText);
    struct Case {
        const char* name;
        std::vector<int> moves; // arrow keys pressed first
        int key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    const Case cases[] = {
        { "no row current yet: the first", {}, Qt::Key_Menu, Qt::NoModifier, 1 },
        { "down once", { Qt::Key_Down }, Qt::Key_Menu, Qt::NoModifier, 2 },
        { "down again, by Shift+F10", { Qt::Key_Down }, Qt::Key_F10, Qt::ShiftModifier, 3 },
        { "up", { Qt::Key_Up }, Qt::Key_Menu, Qt::NoModifier, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int key : c.moves)
            pressKey(key);
        ASSERT_TRUE(list().hasFocus());
        pressKey(c.key, c.modifiers);
        ASSERT_TRUE(menu().isVisible());
        EXPECT_EQ(rowMenu().row(), c.row);
        EXPECT_EQ(list().currentRow(), c.row);
        // The menu opens on its row, under the row's first line.
        const QRect rowOnScreen(
            list().viewport()->mapToGlobal(rowRectOf(c.row).topLeft()), rowRectOf(c.row).size());
        EXPECT_TRUE(rowOnScreen.contains(menu().pos()))
            << menu().pos().x() << "," << menu().pos().y();
        menu().hide();
    }
    // The same menu as the window system's keyboard request gives.
    QContextMenuEvent request(
        QContextMenuEvent::Keyboard, QPoint(2, 2), list().mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&list(), &request);
    ASSERT_TRUE(menu().isVisible());
    EXPECT_EQ(rowMenu().row(), 2);
}

// Pixels of `after` that differ from `before`, as the rectangle around them (empty when none).
QRect changedArea(const QImage& before, const QImage& after)
{
    QRect changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

TEST_F(RowMenuTest, OnlyTheFocusOrAnOpenMenuMarksARow)
{
    addRow(QStringLiteral("Bir.mpeg"), fields(window).waitingText);
    addRow(QStringLiteral("Iki.mpeg"), fields(window).finishedText);
    ui(window).txtURL->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(list().hasFocus());
    QWidget& viewport = *list().viewport();
    const QImage plain = viewport.grab().toImage();

    // With the focus, the current row is marked, inside the row and nowhere else.
    list().setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    ASSERT_EQ(list().currentRow(), 2);
    const QImage focused = viewport.grab().toImage();
    QRect changed = changedArea(plain, focused);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(wholeRowRect(2).contains(changed));
    EXPECT_EQ(list().markedRowRect(), wholeRowRect(2));

    // Without it the list looks as before, its current row kept for the keyboard.
    ui(window).txtURL->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(changedArea(plain, viewport.grab().toImage()), QRect());
    EXPECT_EQ(list().currentRow(), 2);

    // A menu opened marks its row while it is open, the focus elsewhere or not.
    rightClickOn(1);
    ASSERT_TRUE(menu().isVisible());
    ui(window).txtURL->setFocus(Qt::TabFocusReason);
    changed = changedArea(plain, viewport.grab().toImage());
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(wholeRowRect(1).contains(changed));
    EXPECT_EQ(list().markedRowRect(), wholeRowRect(1));
    menu().hide();
    ui(window).txtURL->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(changedArea(plain, viewport.grab().toImage()), QRect());
}

TEST_F(RowMenuTest, EveryItemShowsWholeInEveryLanguage)
{
    addRow(QStringLiteral("Kedim.mpeg"), fields(window).waitingText);
    const QFontMetrics metrics(menu().font());
    for (int language = 0; language < platform::kLanguageCount; ++language) {
        SCOPED_TRACE(language);
        window.Image1_Click(language);
        rightClickOn(1);
        ASSERT_TRUE(menu().isVisible());
        int measured = 0;
        for (QAction* action : menu().actions()) {
            if (action->isSeparator())
                continue;
            ++measured;
            ASSERT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
            // The room the style needs for the item's text, against the room the menu gives.
            const QStyleOptionMenuItem option = rowMenu().itemOption(action);
            const QSize text(metrics.horizontalAdvance(action->text()), metrics.height());
            const QSize needed
                = menu().style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, &menu());
            const QRect room = menu().actionGeometry(action);
            EXPECT_GE(room.width(), needed.width()) << action->text().toStdString();
            EXPECT_GE(room.height(), needed.height()) << action->text().toStdString();
            EXPECT_TRUE(menu().rect().contains(room)) << action->text().toStdString();
        }
        EXPECT_EQ(measured, 5);
        // The whole menu lies on the screen.
        EXPECT_TRUE(menu().screen()->geometry().contains(menu().geometry()));
        menu().hide();
    }
    window.Image1_Click(0);
}

TEST_F(RowMenuTest, AFinishedRowsVideoIsOpenedOrShownInItsFolder)
{
    const int waiting = addRow(QStringLiteral("Bekleyen.mpeg"), fields(window).waitingText);
    const int finished = addFinishedRow(QStringLiteral("Kedim ve ben.mpeg"));
    const QString video = videos() + QStringLiteral("/Kedim ve ben.mpeg");

    ui(window).lblStatus->clear();
    ui(window).Picture2->hide();
    rightClickOn(finished);
    rowMenu().openVideoAction()->trigger();
    EXPECT_EQ(desktop.opened, std::vector<QString> { video });
    rightClickOn(finished);
    rowMenu().showInFolderAction()->trigger();
    EXPECT_EQ(desktop.shownInFolder, std::vector<QString> { video });
    EXPECT_TRUE(ui(window).Picture2->isHidden()) << ui(window).lblStatus->text().toStdString();

    // A double click opens a finished row's video, and nothing on any other row.
    desktop.opened.clear();
    doubleClickOn(waiting);
    EXPECT_TRUE(desktop.opened.empty());
    doubleClickOn(finished);
    EXPECT_EQ(desktop.opened, std::vector<QString> { video });

    // An item chosen once the row has moved on does nothing: the menu opened on a waiting
    // row, which has finished by the time its cancel is chosen.
    rightClickOn(waiting);
    ASSERT_TRUE(rowMenu().cancelAction()->isEnabled());
    grid().setTextMatrix(waiting, ColStatus, fields(window).finishedText);
    rowMenu().cancelAction()->trigger();
    EXPECT_EQ(grid().TextMatrix(waiting, ColStatus), fields(window).finishedText);
}

TEST_F(RowMenuTest, WhatCannotBeOpenedIsSaidOnTheStatusLine)
{
    struct Case {
        const char* name;
        bool videoThere;
        bool desktopWorks;
        std::optional<platform::Text> said; // none: nothing is said
    };
    const Case cases[] = {
        { "the video was removed", false, true, platform::Text::VideoMissing },
        { "nothing opens it", true, false, platform::Text::LinkNotOpened },
        { "it opens", true, true, std::nullopt },
    };
    int language = 0;
    for (const Case& c : cases) {
        for (bool showInFolder : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (showInFolder ? ", shown in folder" : ", opened"));
            window.Image1_Click(language);
            ui(window).lblStatus->clear();
            ui(window).Picture2->hide();
            desktop.opens = desktop.shows = c.desktopWorks;
            desktop.opened.clear();
            desktop.shownInFolder.clear();
            const QString name = QStringLiteral("Video%1.mpeg").arg(grid().Rows());
            const int row = addFinishedRow(name);
            if (!c.videoThere)
                QFile::remove(videos() + "/" + name);
            rightClickOn(row);
            (showInFolder ? rowMenu().showInFolderAction() : rowMenu().openVideoAction())
                ->trigger();
            // The desktop is not asked for a video that is not there.
            const size_t asked = (showInFolder ? desktop.shownInFolder : desktop.opened).size();
            EXPECT_EQ(asked, c.videoThere ? 1u : 0u);
            if (c.said) {
                EXPECT_FALSE(ui(window).Picture2->isHidden());
                EXPECT_EQ(ui(window).lblStatus->text(), item(*c.said, language));
            } else {
                EXPECT_TRUE(ui(window).Picture2->isHidden());
            }
            language = (language + 1) % platform::kLanguageCount;
        }
    }
    window.Image1_Click(0);
}

TEST_F(RowMenuTest, CopyPageAddressPutsTheRowsPageOnTheClipboard)
{
    addRow(QStringLiteral("Bir.mpeg"), fields(window).waitingText);
    const int row = addRow(QStringLiteral("Iki.mpeg"), fields(window).finishedText);
    QGuiApplication::clipboard()->clear();
    rightClickOn(row);
    rowMenu().copyPageAddressAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("http://www.youtube.com/watch?v=Iki.mpeg"));
}

} // namespace
