// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard on the real window, offscreen: Tab and Shift+Tab visit the controls a user can
// see and use, in reading order, and never one that is hidden or covered; the control with
// the focus shows it; a link reached by the keyboard opens with Enter.

#include "app/frmMain2.h"

#include "app/ClickLabel.h"
#include "app/DownloadListView.h"
#include "lookup/LCWinsock.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestServices.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace app;
using namespace queue;

using support::fields;
using support::ui;

using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

QString nameOf(const QWidget* widget)
{
    return widget ? widget->objectName() : QStringLiteral("(nothing)");
}

// True when the user sees the control: shown, and not lying under another control at its
// middle.
bool seen(const QWidget& window, const QWidget& control)
{
    if (!control.isVisible())
        return false;
    const QWidget* top
        = window.childAt(control.mapTo(&window, QRect(QPoint(0, 0), control.size()).center()));
    return top == &control || control.isAncestorOf(top);
}

class KeyboardReachTest : public ::testing::Test {
protected:
    KeyboardReachTest()
        : window(support::testServices())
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
    }

    // A successful search: the status panel goes and the option row and the add button
    // can be used.
    void searchSuccessfully()
    {
        ui(window).txtURL->setText(QString::fromStdString(server.url("/watch?v=1&youtube.com")));
        ui(window).cmdGet->click();
        ASSERT_TRUE(ui(window).Command1->isEnabled());
        ASSERT_TRUE(ui(window).Picture2->isHidden());
    }

    // The controls the focus lands on, one Tab (or Shift+Tab) after another, from `start`.
    QStringList walk(QWidget* start, int steps, bool backwards, QStringList* unseen)
    {
        start->setFocus(Qt::OtherFocusReason);
        QStringList visited;
        for (int i = 0; i < steps; ++i) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused)
                break;
            if (backwards)
                pressKey(focused, Qt::Key_Backtab, Qt::ShiftModifier);
            else
                pressKey(focused, Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            visited << nameOf(now);
            if (now && !seen(window, *now))
                *unseen << nameOf(now);
        }
        return visited;
    }

    support::EnvironmentGuard environment { support::kProxyVariables };
    HttpTestServer server { [](const Request&) {
        return Reply::bytes(support::httpHead(200, {}, "HTTP/1.0")
            + "<title>Kedim</title><embed src=\"/player2.swf?video_id=1\">");
    } };
    frmMain2 window;
};

TEST_F(KeyboardReachTest, TabVisitsWhatIsShownInReadingOrderAndNothingHidden)
{
    const QStringList idle
        = { "txtURL", "cmdGet", "MSFlexGrid1", "Label6", "Label11", "Label8", "Label2", "Combo1" };
    const QStringList found = { "txtURL", "cmdGet", "cmbbic", "Combo2", "Check1", "Command1",
        "MSFlexGrid1", "Label6", "Label11", "Label8", "Label2", "Combo1" };
    struct Case {
        const char* what;
        bool afterSearch;
        QStringList chain; // from the site list on, back to it
    } const cases[] = {
        { "the idle window", false, idle },
        { "after a successful search", true, found },
    };
    // Rows with cells for Tab to walk, were it let in.
    for (const char* name : { "Kedi.mpeg", "Kopek.avi" }) {
        queue::downloadlist::ListRow row;
        row.fileName = QString::fromLatin1(name);
        row.folder = QStringLiteral("c:\\Videolar\\");
        row.stamp = QStringLiteral("20260101-120000");
        ui(window).MSFlexGrid1->grid().AddItem(queue::downloadlist::rowText(row));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.afterSearch)
            searchSuccessfully();
        QStringList unseen;
        // Twice round: the chain closes on itself and holds no further stop.
        EXPECT_EQ(walk(ui(window).Combo1, 2 * int(c.chain.size()), false, &unseen)
                      .join(' ')
                      .toStdString(),
            (c.chain + c.chain).join(' ').toStdString());
        QStringList back;
        for (int i = int(c.chain.size()) - 2; i >= 0; --i)
            back << c.chain[i];
        back << QStringLiteral("Combo1");
        EXPECT_EQ(
            walk(ui(window).Combo1, int(c.chain.size()), true, &unseen).join(' ').toStdString(),
            back.join(' ').toStdString());
        EXPECT_TRUE(unseen.isEmpty()) << unseen.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(KeyboardReachTest, TheStatusPanelComingBackTakesTheFocusOffTheOptionRow)
{
    searchSuccessfully();
    struct Case {
        const char* what;
        QWidget* focused;
        bool addEnabled;
        const char* next; // where the focus goes when the panel covers the row
    } const cases[] = {
        { "the sound box, the add button usable", ui(window).Check1, true, "Command1" },
        { "the format list, the add button disabled", ui(window).cmbbic, false, "MSFlexGrid1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui(window).Picture2->hide();
        ui(window).Command1->setEnabled(c.addEnabled);
        c.focused->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.focused);

        ui(window).Picture2->show();

        EXPECT_EQ(nameOf(QApplication::focusWidget()).toStdString(), c.next);
        // Space reaches no covered control any more.
        const bool sound = ui(window).Check1->isChecked();
        pressKey(QApplication::focusWidget(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        EXPECT_EQ(ui(window).Check1->isChecked(), sound);
    }
}

// Each stop of the chain looks different while it has the focus: the style's focus (a frame,
// a highlight, a dotted rectangle) is drawn on it.
TEST_F(KeyboardReachTest, TheControlWithTheFocusShowsIt)
{
    // The box keeps the searched address, so only its focus changes its look.
    searchSuccessfully();
    const QList<QWidget*> stops
        = { ui(window).Combo1, ui(window).txtURL, ui(window).cmdGet, ui(window).cmbbic,
              ui(window).Combo2, ui(window).Check1, ui(window).Command1, ui(window).MSFlexGrid1,
              ui(window).Label6, ui(window).Label11, ui(window).Label8, ui(window).Label2 };
    ui(window).Label2->setFocus(Qt::TabFocusReason);
    for (QWidget* stop : stops) {
        SCOPED_TRACE(nameOf(stop).toStdString());
        const QImage before = stop->grab().toImage();
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(nameOf(QApplication::focusWidget()).toStdString(), nameOf(stop).toStdString());
        const QImage focused = stop->grab().toImage();
        EXPECT_NE(focused, before);
    }
}

TEST(KeyboardReach, ALinkReachedByTheKeyboardOpensWithEnterOrSpace)
{
    QStringList opened;
    app::Services services = support::testServices();
    services.openInShell = [&](const QString& target) {
        opened << target;
        return true;
    };
    frmMain2 other(services);
    other.endProgram = [] {};
    ASSERT_TRUE(other.Form_Load());
    other.show();
    other.activateWindow();
    ASSERT_TRUE(support::waitUntil([&] { return QApplication::activeWindow() == &other; }));

    ui(other).Label2->setFocus(Qt::TabFocusReason);
    pressKey(ui(other).Label2, Qt::Key_Return);
    pressKey(ui(other).Label2, Qt::Key_Enter, Qt::KeypadModifier);
    pressKey(ui(other).Label2, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    pressKey(ui(other).Label2, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    ASSERT_EQ(opened.size(), 3);
    for (const QString& target : opened)
        EXPECT_TRUE(target.endsWith(QLatin1String("/tarnic"))) << target.toStdString();
}

} // namespace
