// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SidePane.h"
#include "app/ClickLabel.h"
#include "app/DataArrivalBox.h"
#include "app/SideLinks.h"
#include "app/frmMain2.h"

#include "app/DownloadListView.h"
#include "platform/Network.h"
#include "platform/Paths.h"
#include "platform/widgets/BrowserPane.h"
#include "support/HttpTestServer.h"
#include "support/ProgramFolder.h"
#include "support/TestServices.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace app;
using namespace platform;

using support::replyBox;
using support::ui;

namespace {

// Drives the real main window and its side pane with the test services: links, the message for a
// link that will not open, the two timers, the blinking marker and the pick-up of a dropped page
// file. Window loads the form first and only then looks up the pane among its children, so a test
// can call the pane directly as well as through the controls. Service lambdas capture test locals
// by reference, so those locals are declared before the Window and outlive it. Tests that depend
// on timers run the event loop in short slices up to a deadline, because a timer fires only while
// events are handled.
struct Window {
    explicit Window(const app::Services& services = support::testServices())
        : window(services)
    {
        // Set before Form_Load, so a request to end the program, even one made while loading, does
        // nothing to the test process.
        window.endProgram = [] {};
        window.Form_Load();
        side = window.findChild<SidePane*>();
    }
    frmMain2 window;
    SidePane* side = nullptr;
};

TEST(SidePane, LinkLabelsOpenTheirTargets)
{
    QStringList opened;
    app::Services recordingShell = support::testServices();
    // Returning true reports the link as opened, which keeps the failure message out of this test.
    recordingShell.openInShell = [&](const QString& target) {
        opened << target;
        return true;
    };
    Window w(recordingShell);
    ASSERT_NE(w.side, nullptr);
    struct Case {
        ClickLabel* label;
        QString target;
    };
    const Case cases[] = {
        { ui(w.window).Label11, "http://www.tarnic.example.com/tarnic/vivuvedu.htm" },
        { ui(w.window).Label2, "http://www.tarnic.example.com/tarnic" },
        { ui(w.window).Label6, "mailto:destek@tarnic.example.com" },
        { ui(w.window).Label8, QString::fromUtf8("c:\\Videolarım") },
        { ui(w.window).lblhttp, "http://www.youtube.com/watch?v=TarnicDemo0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label->objectName().toStdString());
        // Emptied for each label, so the comparison below proves that one click opens exactly one
        // target.
        opened.clear();
        emit c.label->Click();
        EXPECT_EQ(opened, QStringList { c.target });
        // Qt reports BitmapCursor for a cursor built from an image, so this tells the custom
        // pointer from the standard shapes.
        EXPECT_EQ(c.label->cursor().shape(), Qt::BitmapCursor) << "the custom link pointer";
    }
    EXPECT_EQ(ui(w.window).Label6->text(), app::SideLinks::supportMailAddress());
}

// A click on a link that the desktop cannot open (no xdg-open, no program for the address)
// is answered on the status line, whole, in the interface language; a link that opens
// leaves the status line alone.
TEST(SidePane, ALinkThatOpensNothingSaysSoOnTheStatusLineInEveryLanguage)
{
    // The service reads this by reference at each click, so flipping it changes the outcome
    // without building a new window.
    bool opens = false;
    app::Services shell = support::testServices();
    shell.openInShell = [&](const QString&) { return opens; };
    Window w(shell);
    frmMain2& f = w.window;
    f.show();
    // Indexed by the number given to Image1_Click. The literals are split after some escapes
    // because a hex escape swallows each hex digit that follows: \xA7 directly before "acak" would
    // read on into the "a" and "c".
    const char* const expected[] = {
        "Ba\xC4\x9Flant\xC4\xB1 a\xC3\xA7\xC4\xB1lamad\xC4\xB1: a\xC3\xA7"
        "acak program yok (xdg-open)",
        "Impossibile aprire il collegamento: nessun programma per aprirlo (xdg-open)",
        "Impossible abrir el enlace: ning\xC3\xBAn programa para abrirlo (xdg-open)",
        "Verkn\xC3\xBCpfung nicht ge\xC3\xB6"
        "ffnet: kein Programm zum \xC3\x96"
        "ffnen (xdg-open)",
        "The link cannot be opened: no program to open it (xdg-open)",
    };
    // The area the label can draw its text in, measured once and used below to show that no
    // message is cut off.
    const QRect room = ui(f).lblStatus->contentsRect();
    const QFontMetrics metrics(ui(f).lblStatus->font());
    for (int language = 0; language < 5; ++language) {
        f.Image1_Click(language);
        for (ClickLabel* link : { ui(f).Label6, ui(f).Label11, ui(f).Label8, ui(f).Label2 }) {
            SCOPED_TRACE(QStringLiteral("language %1, %2")
                             .arg(language)
                             .arg(link->objectName())
                             .toStdString());
            for (bool opened : { true, false }) {
                opens = opened;
                // Cleared before each click, so a message left by the previous link can neither
                // spoil the opened case nor satisfy the failed one.
                ui(f).lblStatus->clear();
                ui(f).Picture2->hide(); // as after a successful search
                const QPointF centre = QRectF(link->rect()).center();
                // A left-button release at the label's centre goes through the label's own mouse
                // handling, unlike the directly emitted signal in the test above. Qt needs the
                // point both in label and in screen coordinates.
                QMouseEvent release(QEvent::MouseButtonRelease, centre, link->mapToGlobal(centre),
                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(link, &release);
                if (opened) {
                    EXPECT_TRUE(ui(f).lblStatus->text().isEmpty());
                    EXPECT_TRUE(ui(f).Picture2->isHidden());
                    continue;
                }
                EXPECT_EQ(ui(f).lblStatus->text().toStdString(), expected[language]);
                // isVisible also requires every ancestor to be shown, so a message written into a
                // panel that is still hidden would fail here.
                EXPECT_TRUE(ui(f).lblStatus->isVisible());
                // Wraps the text at the label's width with practically unlimited height, which
                // yields the height it really needs. The height check then catches too many lines,
                // and the width check a single word too long to wrap.
                const QRect used = metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                    int(ui(f).lblStatus->alignment()) | Qt::TextWordWrap, ui(f).lblStatus->text());
                EXPECT_LE(used.width(), room.width());
                EXPECT_LE(used.height(), room.height());
            }
        }
    }
    f.Image1_Click(0); // the remembered language is Turkish again
}

TEST(SidePane, VideosFolderOpensAsTheHomeFolderPath)
{
    // The shell maps the program's Windows-form folder onto the user's home.
    EXPECT_EQ(platform::nativePath(app::SideLinks::videosFolder()),
        QDir::homePath() + QString::fromUtf8("/Videolarım"));
}

TEST(SidePane, TimersDriveTheServices)
{
    app::Services online = support::testServices();
    // Reports a connection whatever the state of the machine's own network, so the remote page is
    // asked for.
    online.connectedState
        = [](std::uint32_t* flags) { return platform::connectedStateFor(true, flags); };
    Window w(online);
    // The real intervals must be checked before start(10) below, which overwrites them.
    EXPECT_EQ(ui(w.window).Timer1->interval(), 8000);
    EXPECT_EQ(ui(w.window).Timer2->interval(), 2000);
    // Shortened so the test need not wait for the real ticks.
    ui(w.window).Timer1->start(10);
    // Read before Timer2 is restarted, since its ticks flip the label and the test looks for a
    // change from this state.
    const bool wasHidden = ui(w.window).Label10->isHidden();
    ui(w.window).Timer2->start(10);
    QElapsedTimer clock;
    clock.start();
    // Waits until the page address is right and the label differs from its first state at the same
    // moment, or three seconds have passed. No events are handled after the loop, so the checks
    // below see the state that ended it.
    while ((ui(w.window).Webadw->LocationURL() != app::SideLinks::remoteAdPage()
               || ui(w.window).Label10->isHidden() == wasHidden)
        && clock.elapsed() < 3000)
        support::handleEventsFor(20);
    ui(w.window).Timer1->stop();
    ui(w.window).Timer2->stop();
    EXPECT_EQ(ui(w.window).Webadw->LocationURL(), app::SideLinks::remoteAdPage());
    EXPECT_NE(ui(w.window).Label10->isHidden(), wasHidden);
}

// Counts the pixels of the marker's red inside its own rectangle of the window's picture.
int markerPixels(frmMain2& window)
{
    // The grabbed picture holds what is really drawn, so a marker covered by another widget counts
    // no pixels even if it is not hidden itself. The label's geometry is relative to its parent
    // and serves as picture coordinates because the label is expected to lie directly in the
    // window.
    const QImage picture = window.grab().toImage();
    const QRect area = ui(window).Label10->geometry();
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Red must exceed both green and blue by more than 80: (200, 60, 60) counts with 140
            // and 140, (255, 200, 0) does not with 55 over green, and greys never do.
            red += c.red() - c.green() > 80 && c.red() - c.blue() > 80 ? 1 : 0;
        }
    return red;
}

TEST(SidePane, MarkerIsNeverSeenBeforeTheFirstSuccessfulSearch)
{
    Window w;
    w.window.show();
    // With both timers stopped, the marker changes only through the direct Timer2_Timer calls
    // below, so the ticks can be counted exactly.
    ui(w.window).Timer1->stop();
    ui(w.window).Timer2->stop();
    ui(w.window).lblStatus->clear();
    for (int tick = 0; tick < 4; ++tick) {
        SCOPED_TRACE(tick);
        w.side->Timer2_Timer();
        EXPECT_EQ(markerPixels(w.window), 0);
    }
    // A successful search hides the status panel: from then on the marker blinks.
    ui(w.window).Picture2->hide();
    int seen = 0;
    int unseen = 0;
    for (int tick = 0; tick < 4; ++tick) {
        w.side->Timer2_Timer();
        (markerPixels(w.window) > 0 ? seen : unseen) += 1;
    }
    // A marker that flips on each tick is seen on two of four, whichever state it starts from.
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(unseen, 2);
}

// The hand-over file lies in the program folder shared by the tests, so it is removed before and
// after each one. A leftover would otherwise be picked up by the next window whose timer runs.
class WindowHandOver : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(app::SideLinks::handOverFile(support::programFolder())); }
    void TearDown() override
    {
        QFile::remove(app::SideLinks::handOverFile(support::programFolder()));
    }
};

TEST_F(WindowHandOver, DroppedFileReachesTheReplyBoxAndTheEntryWithinATick)
{
    Window w;
    QStringList entries;
    QString replyAtEntry;
    // Replaces the real list entry. The reply box is read inside the callback to prove that the
    // page is already there when the entry runs, not merely afterwards.
    w.side->runListEntry = [&](const QString& arg) {
        entries << arg;
        replyAtEntry = replyBox(w.window).text();
    };
    w.window.show(); // the timers start with the window
    const QByteArray page = "<title>Kedim</title>\r\n<PURL>http://www.youtube.com/watch?v=k"
                            "</PURL><VISERVER>youtube.com</VISERVER>";
    QFile f(app::SideLinks::handOverFile(support::programFolder()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(page);
    f.close();

    QElapsedTimer clock;
    clock.start();
    // Three seconds cover one tick of two seconds plus a second of slack.
    while (entries.isEmpty() && clock.elapsed() < 3000)
        support::handleEventsFor(100);
    ASSERT_EQ(entries, QStringList { "web" }) << "not picked up within a tick of 2 s";
    EXPECT_EQ(replyAtEntry, QString::fromLatin1(page));
    EXPECT_FALSE(QFileInfo::exists(app::SideLinks::handOverFile(support::programFolder())));
}

// The whole road: the window's own Timer2 at its 2 s interval, the real list entry. The
// stream address points at a local server, so a queue that starts the download at once
// meets a quick refusal instead of the network.
TEST_F(WindowHandOver, DroppedFileAddsItsRowWithinAboutTwoSecondsAndIsRemoved)
{
    // Declared before the window, so the server is still answering for as long as the window
    // exists.
    support::HttpTestServer server(
        [](const support::Request&) { return support::Reply::http(404, "no"); });
    Window w;
    // One row means an empty list with only its heading, so the dropped page must become row 1.
    ASSERT_EQ(ui(w.window).MSFlexGrid1->grid().Rows(), 1);
    w.window.show();
    const QString page = QString("<PURL>http://www.trtube.com/izle/5</PURL>"
                                 "<VISERVER>trtube.com</VISERVER><title>Tr Video</title>"
                                 "<PARAM VALUE=\"file=http://%1/5.flv&amp;i=1\">")
                             .arg(QString::fromStdString(server.hostPort()));
    QFile f(app::SideLinks::handOverFile(support::programFolder()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(page.toUtf8());
    f.close();

    QElapsedTimer clock;
    clock.start();
    while (ui(w.window).MSFlexGrid1->grid().Rows() < 2 && clock.elapsed() < 3000)
        support::handleEventsFor(100);
    ASSERT_EQ(ui(w.window).MSFlexGrid1->grid().Rows(), 2) << "not picked up within a tick of 2 s";
    // Column 5 holds the page address taken from PURL, and column 3 the title with ".mpeg" added.
    EXPECT_EQ(ui(w.window).MSFlexGrid1->grid().TextMatrix(1, 5), "http://www.trtube.com/izle/5");
    EXPECT_EQ(ui(w.window).MSFlexGrid1->grid().TextMatrix(1, 3), "Tr Video.mpeg");
    EXPECT_FALSE(QFileInfo::exists(app::SideLinks::handOverFile(support::programFolder())));
    ui(w.window).Timer2->stop();
}

} // namespace
