// SPDX-License-Identifier: GPL-3.0-or-later
// Pages that take Qt's rich-text layout minutes, or crash it, laid out for the advertising
// pane: the window goes on answering and converting meanwhile, and a layout that fails
// leaves the pane on its local copy, or blank.

#include "MainRoadFixture.h"

#include "app/ClickLabel.h"
#include "app/SideLinks.h"
#include "app/WebPagePane.h"
#include "platform/widgets/BrowserPane.h"
#include "support/Heartbeat.h"
#include "support/PageRenderer.h"
#include "support/StartedWindow.h"
#include "support/TestFiles.h"
#include "support/WaitClocks.h"
#include "support/WindowAccess.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <cerrno>
#include <csignal>

using namespace app;
using namespace platform;
using namespace queue;

using support::fields;
using support::ui;

namespace {

using mainroad::MainRoadFixture;

// Lays out hard pages in the advertising pane and checks what the pane shows, how long the window
// stalls and whether a renderer process stays behind. The first test sends generated tables
// through the started window while a hand-over is converted. The other two put a shell script in
// the renderer's place, which crashes, hangs or answers too wide according to a word in the page.
// Each wait has its own limit, and the checks after it read the state the pane has settled in.
std::string nestedTables(int depth)
{
    std::string page = "<html><body>";
    for (int i = 0; i < depth; ++i)
        page += "<table><tr><td>";
    page += "x";
    for (int i = 0; i < depth; ++i)
        page += "</td></tr></table>";
    return page + "</body></html>";
}

// The size is checked before a row is added, so the page stays below the limit until the 22
// closing characters follow. With a limit of 100, the 19 opening characters and one row of 48 make
// 67, a second row would make 115 and is left out, and the result has 89.
std::string flatTable(std::size_t bytes)
{
    std::string page = "<html><body><table>";
    const std::string row = "<tr><td>cell</td><td>cell</td><td>cell</td></tr>";
    while (page.size() + row.size() < bytes)
        page += row;
    return page + "</table></body></html>";
}

QByteArray handOverPage(const QString& title)
{
    return QString("<PURL>http://www.trtube.com/video/1234</PURL><VISERVER>trtube.com</VISERVER>"
                   "<title>%1</title><embed src=\"/flvplayer.swf?"
                   "file=http://video.trtube.com/vid/1234.flv&image=a.jpg\" />")
        .arg(title)
        .toUtf8();
}

// Clicks a label of the window every 100 ms, as posted input arrives, and keeps the
// longest time from a click's arrival to its handling.
class ClickProbe {
public:
    explicit ClickProbe(ClickLabel& label)
    {
        QObject::connect(&label, &ClickLabel::Click, [this] {
            ++answered;
            longest = std::max(longest, clock_.elapsed() - postedAt_);
        });
        QObject::connect(&timer_, &QTimer::timeout, [this, &label] { post(label); });
        clock_.start();
        timer_.start(100);
    }

    int answered = 0;
    qint64 longest = 0;

private:
    // A click needs both events, posted in this order. The event queue owns them once posted, so
    // they are made with new and not deleted here. The release names no pressed button, because
    // the left one is up by then.
    void post(ClickLabel& label)
    {
        const QPointF at(2, 2);
        postedAt_ = clock_.elapsed();
        QCoreApplication::postEvent(&label,
            new QMouseEvent(QEvent::MouseButtonPress, at, at, label.mapToGlobal(at), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&label,
            new QMouseEvent(QEvent::MouseButtonRelease, at, at, label.mapToGlobal(at),
                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 postedAt_ = 0;
};

class HostileAdPage : public MainRoadFixture {
protected:
    // Removing the old entry and adding the new one under one lock means that another holder of
    // pagesMutex finds exactly one page at this address.
    void serveAdPage(const std::string& page)
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        pages.erase(std::remove_if(pages.begin(), pages.end(),
                        [&](const mainroad::SitePage& p) { return p.address == adAddress; }),
            pages.end());
        adPage = page;
        pages.push_back({ 0, adAddress.c_str(), adPage, nullptr, nullptr });
    }

    const std::string adAddress = app::SideLinks::remoteAdPage().toStdString();
    std::string adPage;
};

// Each round serves one page, sends the pane to it and at once writes a hand-over, so that layout
// and conversion overlap. The page itself must fail to be laid out in all three rounds; what
// differs is whether a local copy is there to take its place.
TEST_F(HostileAdPage, TheWindowAnswersAndConvertsWhileItIsLaidOut)
{
    const QString localCopy = app::SideLinks::localAdPage(support::programFolder());
    struct Case {
        const char* name;
        std::string page;
        bool localCopyThere; // a failed layout then shows the local copy
    };
    const Case cases[] = {
        { "30 nested tables", nestedTables(30), false },
        { "5,000 nested tables", nestedTables(5000), true },
        { "a flat table of 4 MB", flatTable(4000 * 1000), false },
    };
    ui(window).Timer1->stop(); // the test sends the pane itself
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // A local copy left from an earlier round would be shown in place of the blank pane this
        // round may expect.
        QFile::remove(localCopy);
        if (c.localCopyThere) {
            ASSERT_TRUE(support::writeFile(localCopy, "<p>Yerel reklam</p>"));
        }
        serveAdPage(c.page);
        std::vector<bool> laidOut;
        const auto connection = QObject::connect(ui(window).Webadw, &BrowserPane::laidOut,
            [&](bool shown) { laidOut.push_back(shown); });
        support::Heartbeat heartbeat;
        ClickProbe clicks(*ui(window).Label8);
        ui(window).Webadw->Navigate(app::SideLinks::remoteAdPage());

        // A hand-over comes in meanwhile and goes through the queue to its converted video.
        const QString title = QString("Kedi sayfa %1").arg(round);
        ASSERT_TRUE(support::writeFile(
            app::SideLinks::handOverFile(support::programFolder()), handOverPage(title)));
        // The count before the new row is that row's list number: with the header row alone,
        // rows() is 1 and the new row is number 1, there once rows() has become 2.
        const int row = rows();
        // A failed row ends the wait too, so a failure shows in the check of the status below and
        // not as a timeout.
        const auto rowEnded = [&] {
            return rows() > row
                && (status(row) == fields(window).finishedText
                    || status(row).startsWith(fields(window).failedText));
        };
        // The pane being idle is not enough, since it may be so before the layout has begun. With
        // a local copy two reports are due, the failed page and then the copy; without one, a
        // single report.
        const auto layoutsEnded = [&] {
            return !ui(window).Webadw->layingOut()
                && laidOut.size() >= (c.localCopyThere ? 2u : 1u);
        };
        ASSERT_TRUE(support::waitUntil([&] { return rowEnded() && layoutsEnded(); }, 90000))
            << "row " << status(row).toStdString() << ", " << laidOut.size() << " layouts";
        // The handler writes into this round's vector, so it is cut off before the vector goes.
        QObject::disconnect(connection);

        EXPECT_EQ(status(row), fields(window).finishedText);
        EXPECT_TRUE(converted(title));
        EXPECT_EQ(laidOut.front(), false) << "the page itself was shown";
        if (c.localCopyThere) {
            EXPECT_TRUE(ui(window).Webadw->shownText().contains("Yerel reklam"));
        } else {
            EXPECT_TRUE(ui(window).Webadw->picture().isNull());
        }
        // The address stays that of the page asked for, even while the local copy is what the pane
        // shows.
        EXPECT_EQ(ui(window).Webadw->LocationURL(), app::SideLinks::remoteAdPage());
        EXPECT_LT(heartbeat.longestGapMs(), 1000) << "the window stopped answering";
        EXPECT_GT(clicks.answered, 0);
        EXPECT_LT(clicks.longest, 1000) << "a click waited";
    }
    QFile::remove(localCopy);
}

// A renderer that misbehaves when the page says so, and otherwise is the real one: it
// crashes, hangs (writing its process id first), or answers with a picture wider than
// asked for.
class MisbehavingRenderer {
public:
    MisbehavingRenderer()
    {
        // The page arrives on standard input and is kept in a file, so it can be searched and then
        // replayed to the real renderer. The exec before sleep keeps the process id just written,
        // so stopping that id stops the sleeper. The wide answer has one row of 4000 pixels at
        // four bytes each, hence 16000. Both values go into one arg call, so a folder name
        // containing %2 would not be filled in again.
        const QString script = QString(
            "#!/bin/sh\n"
            "input=%1/input.$$\n"
            "cat > \"$input\"\n"
            "if grep -q CRASH \"$input\"; then kill -SEGV $$; fi\n"
            "if grep -q HANG \"$input\"; then echo $$ > %1/hanging; exec sleep 1000; fi\n"
            "if grep -q WIDE \"$input\"; then\n"
            "  printf 'tarnic-page-picture 1\\nsize 4000 1\\ntext 0\\n\\npixels 16000\\n'\n"
            "  head -c 16000 /dev/zero; printf '\\nend\\n'; exit 0\n"
            "fi\n"
            "exec %2 < \"$input\"\n")
                                   .arg(folder.path(), support::pageRenderer());
        // Running a script needs the read right beside the execute right, because the shell opens
        // the file itself.
        ready = support::writeFile(path(), script.toUtf8())
            && QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QString path() const { return folder.filePath("renderer"); }
    // The process id of the renderer that hangs, once it has written it.
    pid_t hangingProcess() const
    {
        // Gives 0 while the file is missing or still empty, so callers wait for a value above 0.
        QFile file(folder.filePath("hanging"));
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

    QTemporaryDir folder;
    bool ready = false;
};

// A pane whose web pages arrive at once, with the page given.
class FetchedPane : public BrowserPane {
public:
    FetchedPane(const QString& renderer, platform::WaitClock& clock)
        : BrowserPane(renderer, clock)
    {
        resize(300, 80);
    }
    QString webPage;

protected:
    // Hands the page over within Navigate itself, so no server or network takes part in the layout
    // tests.
    void showWebPage(const QString& address) override { showFetchedPage(address, webPage); }
};

bool processIsGone(pid_t process)
{
    // Signal 0 sends nothing and merely asks whether the process exists. An ended process its
    // parent has not yet collected still exists for this test. The check for a positive id matters
    // because kill with 0 addresses the caller's own process group.
    return process > 0 && ::kill(process, 0) == -1 && errno == ESRCH;
}

TEST(AdPaneLayout, AFailedLayoutLeavesTheLocalCopyOrBlank)
{
    MisbehavingRenderer renderer;
    ASSERT_TRUE(renderer.ready);
    QTemporaryDir folder;
    const QString localCopy = folder.filePath("adpage.htm");
    ASSERT_TRUE(support::writeFile(localCopy, "<p>Yerel reklam</p>"));

    struct Case {
        const char* name;
        QString program;
        QString address; // a web page, or the local copy itself
        QString page;
        bool localCopyAsStandIn;
        const char* shownText; // nullptr: blank
    };
    const QString web = "http://www.tarnic.example.com/tarnic/adpage.htm";
    // With no renderer at all the pane stays blank despite the local copy, since the copy needs
    // the same program to be laid out. When the copy is itself the address and fails, it is not
    // tried a second time.
    const Case cases[] = {
        { "the renderer crashes", renderer.path(), web, "<p>CRASH</p>", true, "Yerel reklam" },
        { "the renderer crashes, no local copy", renderer.path(), web, "<p>CRASH</p>", false,
            nullptr },
        { "the renderer runs past its time", renderer.path(), web, "<p>HANG</p>", true,
            "Yerel reklam" },
        { "the renderer answers wider than asked", renderer.path(), web, "<p>WIDE</p>", true,
            "Yerel reklam" },
        { "no renderer at all", folder.filePath("none"), web, "<p>Tarnic reklam</p>", true,
            nullptr },
        { "the local copy itself fails: no second try", renderer.path(), localCopy, QString(), true,
            nullptr },
        { "a page laid out well", renderer.path(), web, "<p>Tarnic reklam</p>", true,
            "Tarnic reklam" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::ManualClock clock;
        FetchedPane pane(c.program, clock);
        pane.webPage = c.page;
        if (c.localCopyAsStandIn)
            pane.setStandInPage(localCopy);
        if (c.address == localCopy) {
            // The word CRASH makes the script fail on the local copy too; the end of the loop
            // writes the harmless text back for the next case.
            ASSERT_TRUE(support::writeFile(localCopy, "<p>Yerel reklam CRASH</p>"));
        }
        // A process id left by an earlier case would end the wait below before this case's
        // renderer has started.
        QFile::remove(renderer.folder.filePath("hanging"));
        pane.Navigate(c.address);
        if (c.page.contains("HANG")) {
            // Past the renderer's time on the pane's clock, which the pane looks at at
            // least every turn: the renderer is stopped.
            ASSERT_TRUE(support::waitUntil([&] { return renderer.hangingProcess() > 0; }, 20000));
            EXPECT_TRUE(pane.layingOut());
            // The pane measures the time limit on this clock, so one step past it replaces a real
            // wait.
            clock.advance(BrowserPane::kLayoutMilliseconds + 1);
        }
        ASSERT_TRUE(support::waitUntil([&] { return !pane.layingOut(); }, 30000));
        EXPECT_EQ(pane.LocationURL(), c.address);
        if (c.shownText) {
            EXPECT_TRUE(pane.shownText().contains(c.shownText)) << pane.shownText().toStdString();
            EXPECT_FALSE(pane.picture().isNull());
        } else {
            EXPECT_TRUE(pane.picture().isNull());
            EXPECT_TRUE(pane.shownText().isEmpty());
        }
        ASSERT_TRUE(support::writeFile(localCopy, "<p>Yerel reklam</p>"));
    }
}

// The local copy carries the word HANG, so the window's own pane starts a renderer that would
// sleep for 1000 seconds. Closing and destroying the window must end it.
TEST(AdPaneLayout, ClosingTheWindowEndsItsRenderer)
{
    MisbehavingRenderer renderer;
    ASSERT_TRUE(renderer.ready);
    const QString localCopy = app::SideLinks::localAdPage(support::programFolder());
    ASSERT_TRUE(support::writeFile(localCopy, "<p>HANG</p>"));
    app::Services services = support::testServices();
    services.pageRenderer = renderer.path();
    pid_t hanging = 0;
    {
        support::StartedWindow w(services);
        w.window.show();
        // Stops the pane's upkeep, which could send the pane elsewhere while the renderer hangs.
        ui(w.window).Timer1->stop();
        ui(w.window).Webadw->Navigate(localCopy);
        ASSERT_TRUE(support::waitUntil([&] { return renderer.hangingProcess() > 0; }, 20000));
        hanging = renderer.hangingProcess();
        // Without this, a renderer that had died early would pass the last check as well.
        EXPECT_FALSE(processIsGone(hanging));
        w.window.close();
        EXPECT_TRUE(w.ended);
        // The window goes here, with its pane.
    }
    // Nothing waits here: the process must be ended and collected by the time the window's
    // destructor returns.
    EXPECT_TRUE(processIsGone(hanging)) << "the renderer outlived the window";
    QFile::remove(localCopy);
}

} // namespace
