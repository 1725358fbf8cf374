// SPDX-License-Identifier: GPL-3.0-or-later
// The address box as people use it, on the real window offscreen against the local HTTP
// server: Enter searches, a pasted address brings blanks and line breaks along, and the
// placeholder never ends up in front of what is typed.

#include "app/frmMain2.h"

#include "app/DownloadListView.h"
#include "lookup/LCWinsock.h"
#include "queue/DownloadQueue.h"
#include "queue/ListRow.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestServices.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace app;
using namespace queue;

using support::fields;
using support::ui;

using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

// A YouTube page with a player and what the list entry cuts out of it.
std::string videoPage()
{
    return support::httpHead(200, {}, "HTTP/1.0")
        + "<html><head><title>Kedim</title></head><body><embed src=\"/player2.swf?video_id=k1\">"
          "<script>var swfArgs = {video_id:'k1',t:'Tk1',sk:'q'};</script></body></html>";
}

void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

std::set<std::string> headerNames(const Request& request)
{
    std::set<std::string> names;
    for (const auto& header : request.headers)
        names.insert(header.first);
    return names;
}

class AddressBoxTest : public ::testing::Test {
protected:
    AddressBoxTest()
        : server([](const Request&) { return Reply::bytes(videoPage()); })
        , window(support::testServices())
    {
    }

    void SetUp() override
    {
        support::RecordingMessageBoxes::current().boxes.clear();
        window.endProgram = [] {};
        ASSERT_TRUE(window.Form_Load());
        window.show();
    }

    QString address(const char* path = "/watch?v=k1&youtube.com") const
    {
        return QString::fromStdString(server.url(path));
    }

    bool found() const
    {
        return ui(window).Command1->isEnabled() && ui(window).Picture2->isHidden()
            && ui(window).lblStatus->text() == fields(window).foundText;
    }

    // No proxy: the search goes straight to the local server.
    support::EnvironmentGuard environment { support::kProxyVariables };
    HttpTestServer server;
    frmMain2 window;
};

TEST_F(AddressBoxTest, EnterAndKeypadEnterSearchWhenTheSearchButtonIsEnabled)
{
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool searchEnabled;
    } const cases[] = {
        { "Enter", Qt::Key_Return, Qt::NoModifier, true },
        { "the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier, true },
        { "Enter, the search button disabled", Qt::Key_Return, Qt::NoModifier, false },
        { "the keypad's Enter, the search button disabled", Qt::Key_Enter, Qt::KeypadModifier,
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui(window).Picture2->show();
        ui(window).lblStatus->clear();
        ui(window).txtURL->setText(address());
        ui(window).cmdGet->setEnabled(c.searchEnabled);
        const std::size_t before = server.requests().size();

        pressKey(ui(window).txtURL, c.key, c.modifiers, QStringLiteral("\r"));

        EXPECT_EQ(server.requests().size(), before + (c.searchEnabled ? 1 : 0));
        EXPECT_EQ(found(), c.searchEnabled);
        if (!c.searchEnabled) {
            EXPECT_TRUE(ui(window).lblStatus->text().isEmpty())
                << ui(window).lblStatus->text().toStdString();
        }
        ui(window).cmdGet->setEnabled(true);
    }
    EXPECT_TRUE(support::RecordingMessageBoxes::current().boxes.empty());
}

TEST_F(AddressBoxTest, APastedAddressWithALineEndAndLeadingBlanksIsFoundAndEnteredClean)
{
    QGuiApplication::clipboard()->setText(
        QStringLiteral("   ") + address() + QStringLiteral("\r\n"));
    ui(window).txtURL->clear();
    ui(window).txtURL->paste();
    // The box holds what was pasted, line end and all.
    ASSERT_TRUE(ui(window).txtURL->text().endsWith(QLatin1Char('\n')))
        << ui(window).txtURL->text().toStdString();
    ASSERT_TRUE(ui(window).txtURL->text().startsWith(QLatin1Char(' ')));

    ui(window).cmdGet->click();

    EXPECT_TRUE(found());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/watch?v=k1&youtube.com");
    EXPECT_EQ(server.requests()[0].version, "HTTP/1.0");

    // The row keeps the address that was fetched. The queue is held: its stream lies on the
    // web, which a test never reaches.
    window.downloadQueue().hold();
    ui(window).Command1->click();
    ASSERT_EQ(ui(window).MSFlexGrid1->grid().Rows(), 2);
    EXPECT_EQ(ui(window).MSFlexGrid1->grid().TextMatrix(1, queue::downloadlist::ColPageAddress),
        address());
    EXPECT_TRUE(ui(window)
                    .MSFlexGrid1->grid()
                    .TextMatrix(1, queue::downloadlist::ColDescription)
                    .split(QChar(13))
                    .contains(QStringLiteral("Kaynak ba\u011flant\u0131:") + address()));
}

TEST_F(AddressBoxTest, ALineBreakInsideTheAddressAddsNoHeaderAndNoSecondRequest)
{
    // What an address without a line break sends, to compare with.
    ui(window).txtURL->setText(address("/watch?v=1&youtube.com"));
    ui(window).cmdGet->click();
    ASSERT_TRUE(found());
    ASSERT_EQ(server.requests().size(), 1u);
    const std::set<std::string> plainHeaders = headerNames(server.requests()[0]);

    ui(window).txtURL->setText(
        address("/watch?v=2") + "\r\nX-Extra:1\r\n\r\nGET/second\r\n\r\n&youtube.com");
    ui(window).cmdGet->click();

    EXPECT_TRUE(found());
    EXPECT_TRUE(server.waitForRequests(2, std::chrono::seconds(5)));
    // One more connection and one request on it, headed as the plain one.
    EXPECT_EQ(server.connectionCount(), 2);
    ASSERT_EQ(server.requests().size(), 2u);
    const Request sent = server.requests()[1];
    EXPECT_EQ(sent.target, "/watch?v=2X-Extra:1GET/second&youtube.com");
    EXPECT_EQ(headerNames(sent), plainHeaders);
    EXPECT_FALSE(sent.hasHeader("X-Extra"));
    // The head ends at its one blank line.
    EXPECT_EQ(sent.raw.find("\r\n\r\n"), sent.raw.size() - 4) << sent.raw;
}

TEST_F(AddressBoxTest, AnAddressWithAnotherControlCharacterIsABadAddress)
{
    auto& boxes = support::RecordingMessageBoxes::current().boxes;
    for (const QChar control : { QChar(0x01), QChar(0x0b), QChar(0x1b), QChar(0x7f) }) {
        SCOPED_TRACE(control.unicode());
        boxes.clear();
        ui(window).txtURL->setText(
            address("/watch?v=1") + control + QStringLiteral("&youtube.com"));
        ui(window).cmdGet->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, fields(window).badAddressText);
        EXPECT_FALSE(ui(window).Command1->isEnabled());
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

// Without a window manager, the first click into a window that is not active gives the box
// its focus only when the click makes the window active, and the box hears of it as the
// window's activation.
TEST_F(AddressBoxTest, TheFirstClickIntoAnInactiveWindowEmptiesThePlaceholder)
{
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(support::waitUntil([&] { return QApplication::activeWindow() == &other; }));
    ASSERT_EQ(ui(window).txtURL->text(), fields(window).enterAddressText);

    struct FocusReasons : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::FocusIn)
                reasons.push_back(static_cast<QFocusEvent*>(event)->reason());
            return false;
        }
        std::vector<Qt::FocusReason> reasons;
    } focusIns;
    ui(window).txtURL->installEventFilter(&focusIns);

    // A press asks the control under it for the focus, with the mouse as the reason; in a
    // window that is not active that only notes the control for when the window is.
    const QPointF centre = QRectF(ui(window).txtURL->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, ui(window).txtURL->mapToGlobal(centre),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    ui(window).txtURL->setFocus(Qt::MouseFocusReason);
    QApplication::sendEvent(ui(window).txtURL, &press);
    ASSERT_TRUE(focusIns.reasons.empty());
    window.activateWindow();
    ASSERT_TRUE(support::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    QMouseEvent release(QEvent::MouseButtonRelease, centre, ui(window).txtURL->mapToGlobal(centre),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ui(window).txtURL, &release);

    // The click came as the window's activation, not as a click.
    ASSERT_EQ(focusIns.reasons, std::vector<Qt::FocusReason> { Qt::ActiveWindowFocusReason });
    EXPECT_TRUE(ui(window).txtURL->hasFocus());
    EXPECT_EQ(ui(window).txtURL->text().toStdString(), "");
    EXPECT_EQ(ui(window).txtURL->palette().color(QPalette::Text), frmMain2::addressTextColor());
    pressKey(ui(window).txtURL, Qt::Key_H, Qt::NoModifier, QStringLiteral("h"));
    EXPECT_EQ(ui(window).txtURL->text().toStdString(), "h");
    ui(window).txtURL->removeEventFilter(&focusIns);
}

TEST_F(AddressBoxTest, AnAddressDroppedOnThePlaceholderReplacesIt)
{
    struct Case {
        const char* what;
        QString before;
        QString after;
    } const cases[] = {
        { "the placeholder", fields(window).enterAddressText, address() },
        // Only the placeholder goes: a piece of it was typed by the user.
        { "a typed piece of the placeholder", QStringLiteral("giriniz"),
            QStringLiteral("giriniz") + address() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui(window).txtURL->setText(c.before);
        ui(window).txtURL->end(false);
        QMimeData dragged;
        dragged.setText(address());
        // Dropped behind the text, where the cursor stands.
        const QPointF end(ui(window).txtURL->width() - 2, ui(window).txtURL->height() / 2.0);
        QDragEnterEvent enter(
            end.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ui(window).txtURL, &enter);
        QDropEvent drop(end, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ui(window).txtURL, &drop);
        EXPECT_EQ(ui(window).txtURL->text().toStdString(), c.after.toStdString());
    }
}

} // namespace
