// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AdPaneUpkeep.h"
#include "app/SideLinks.h"
#include "app/WebPagePane.h"

#include "platform/Network.h"
#include "platform/widgets/BrowserPane.h"
#include "support/HttpTestServer.h"
#include "support/PageRenderer.h"
#include "support/PaneClicks.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

#include <gtest/gtest.h>

using namespace app;
using namespace platform;

namespace {

// A pane that records the web pages it is asked to show instead of fetching them.
class RecordingPane : public BrowserPane {
public:
    // The real page renderer is passed on, so local pages are laid out as usual while web pages
    // are just noted down.
    RecordingPane()
        : BrowserPane(support::pageRenderer())
    {
    }
    QStringList webPages;

protected:
    // Keeps the addresses in the order asked for and starts no layout, so a web address changes
    // LocationURL but never the picture.
    void showWebPage(const QString& address) override { webPages << address; }
};

// Each case puts a new pane at one address, runs the upkeep once and checks where the pane stands
// and whether that took a fetch.
TEST(AdPaneUpkeep, SendsThePaneWhereItBelongs)
{
    const QString remote = app::SideLinks::remoteAdPage();
    const QString local = app::SideLinks::localAdPage(support::programFolder());
    const QString site = app::SideLinks::siteAddress();
    struct Case {
        const char* name;
        bool online;
        QString shown;
        QString expected;
    };
    // Online, the pane may stay on the maker's site and is sent to the ad page from anywhere else;
    // the site address in upper case counts as elsewhere, so the comparison minds the case.
    // Offline, just the exact ad page address is exchanged for the local copy: with "?x=1" behind
    // it, the pane stays.
    const Case cases[] = {
        { "online, blank at start", true, "about:blank", remote },
        { "online, on the ad page", true, remote, remote },
        { "online, elsewhere on the maker's site", true, site + "/tarnic/vivuvedu.htm",
            site + "/tarnic/vivuvedu.htm" },
        { "online, an advertiser's site", true, "http://shop.example.org/offer", remote },
        { "online, the local copy", true, local, remote },
        { "online, the site address in other case", true, site.toUpper() + "/tarnic/adpage.htm",
            remote },
        { "offline, on the ad page", false, remote, local },
        { "offline, blank", false, "about:blank", "about:blank" },
        { "offline, an advertiser's site", false, "http://shop.example.org/offer",
            "http://shop.example.org/offer" },
        { "offline, the ad page with a query", false, remote + "?x=1", remote + "?x=1" },
        { "offline, the local copy", false, local, local },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPane pane;
        pane.Navigate(c.shown);
        // Going to the starting address may itself have recorded a web page, which must not count
        // as a fetch of the upkeep.
        pane.webPages.clear();
        AdPaneUpkeep(pane, c.online, support::programFolder());
        EXPECT_EQ(pane.LocationURL(), c.expected);
        // Nothing is fetched again when the pane stays where it is.
        const int expectedFetches = c.expected != c.shown && c.expected == remote ? 1 : 0;
        // Going from blank to the ad page online gives 1. Staying on the ad page gives 0, and so
        // does going offline to the local copy, which is not a web page.
        EXPECT_EQ(pane.webPages.size(), expectedFetches);
    }
}

// One pane goes through all four calls, so each starts from the address the call before left. This
// shows that the local copy is left again once the connection is back.
TEST(AdPaneUpkeep, FollowsTheConnectionThroughItsChanges)
{
    RecordingPane pane;
    pane.Navigate("about:blank");
    AdPaneUpkeep(pane, false, support::programFolder());
    EXPECT_EQ(pane.LocationURL(), "about:blank") << "offline from the start: stays blank";
    AdPaneUpkeep(pane, true, support::programFolder());
    EXPECT_EQ(pane.LocationURL(), app::SideLinks::remoteAdPage());
    AdPaneUpkeep(pane, false, support::programFolder());
    EXPECT_EQ(pane.LocationURL(), app::SideLinks::localAdPage(support::programFolder()));
    AdPaneUpkeep(pane, true, support::programFolder());
    EXPECT_EQ(pane.LocationURL(), app::SideLinks::remoteAdPage());
}

TEST(AdPaneUpkeep, WithoutAFolderOfTheUsersOwnOfflineIsBlank)
{
    // What lies in a folder another user may write is never shown: no local copy is opened.
    RecordingPane pane;
    pane.Navigate(app::SideLinks::remoteAdPage());
    // With a folder given, the ad page would give way to its local copy here; without one, the
    // pane goes blank and does not stay on the web address.
    AdPaneUpkeep(pane, false, QString());
    EXPECT_EQ(pane.LocationURL(), "about:blank");
}

TEST(AdPaneUpkeep, LocalCopyIsShownOffline)
{
    ASSERT_TRUE(support::writeFile(app::SideLinks::localAdPage(support::programFolder()),
        "<html><body>Yerel reklam</body></html>"));
    WebPagePane pane(support::pageRenderer());
    // The upkeep runs before the event loop turns again, so the address is still the ad page when
    // it looks, whatever becomes of the fetch.
    pane.Navigate(app::SideLinks::remoteAdPage());
    AdPaneUpkeep(pane, false, support::programFolder());
    EXPECT_EQ(pane.LocationURL(), app::SideLinks::localAdPage(support::programFolder()));
    // The address changes at once, but text and picture come from the renderer, so they are read
    // after the layout has ended.
    ASSERT_TRUE(support::waitUntil([&] { return !pane.layingOut(); }, 30000));
    EXPECT_TRUE(pane.shownText().contains("Yerel reklam"));
    EXPECT_FALSE(pane.picture().isNull());
    QFile::remove(app::SideLinks::localAdPage(support::programFolder()));
}

// Records the fetches the pane reports as ended, and the layouts.
struct ShownPages {
    explicit ShownPages(WebPagePane& pane)
    {
        // A fetch and a layout are counted apart because a failed fetch reports here without a
        // layout following it.
        QObject::connect(&pane, &WebPagePane::webPageFetched, [this](const QString&, bool ok) {
            ++count;
            fetched.push_back(ok);
        });
        QObject::connect(&pane, &BrowserPane::laidOut, [this](bool shown) {
            ++layouts;
            laidOut.push_back(shown);
        });
    }
    int count = 0;
    std::vector<bool> fetched;
    int layouts = 0;
    std::vector<bool> laidOut;
};

using support::waitUntil;

TEST(WebPagePane, ShowsAFetchedPageWithoutHoldingTheWindow)
{
    support::HttpTestServer server([](const support::Request& request) {
        // The bytes fd, f0 and fe are ı, ğ and ş in Windows-1254 and are not valid UTF-8, so the
        // text check at the end fails if the page is read in the wrong encoding.
        if (request.target == "/tr")
            return support::Reply::http(200, "<p>Reklam: \xfd\xf0\xfe</p>");
        return support::Reply::http(200,
            "<html><body><p>Tarnic reklam</p>"
            "<p><a href=\"/tr\">next page</a></p></body></html>");
    });
    WebPagePane pane(support::pageRenderer());
    pane.resize(400, 80);
    ShownPages shown(pane);
    const QString address = QString::fromStdString(server.url("/tarnic/adpage.htm"));
    pane.Navigate(address);
    EXPECT_EQ(pane.LocationURL(), address);
    EXPECT_TRUE(pane.picture().isNull()) << "Navigate returns before the page is there";
    ASSERT_TRUE(waitUntil([&] { return shown.layouts == 1; }, 30000));
    EXPECT_EQ(shown.laidOut, std::vector<bool> { true });
    EXPECT_TRUE(pane.shownText().contains("Tarnic reklam"));
    // The page is laid out to the width the pane was given, 400, and not to a width of its own.
    EXPECT_EQ(pane.picture().width(), 400);

    // A click on the link in the picture follows it inside the pane; a Windows-1254 page
    // reads right.
    ASSERT_EQ(pane.links().size(), 1u);
    support::clickInPane(pane, pane.links().front().area.center());
    EXPECT_EQ(pane.LocationURL(), QString::fromStdString(server.url("/tr")));
    // The count runs on from the first page, so 2 means that the linked page has been laid out;
    // until then the pane's text may still be the old one.
    ASSERT_TRUE(waitUntil([&] { return shown.layouts == 2; }, 30000));
    EXPECT_TRUE(pane.shownText().contains(QString::fromUtf8("Reklam: ığş")));
}

// Tries four clicks that must leave the address alone, then one on the link that must change it.
// The address can be checked right after each click, because Navigate sets it before the page is
// fetched.
TEST(WebPagePane, OnlyAClickOnALinkFollowsIt)
{
    support::HttpTestServer server([](const support::Request& request) {
        if (request.target == "/next")
            return support::Reply::http(200, "<p>next</p>");
        return support::Reply::http(200,
            "<p>Tarnic reklam, a long line of text before the link: "
            "<a href=\"/next\">next</a></p>");
    });
    WebPagePane pane(support::pageRenderer());
    pane.resize(500, 80);
    ShownPages shown(pane);
    const QString address = QString::fromStdString(server.url("/tarnic/adpage.htm"));
    pane.Navigate(address);
    ASSERT_TRUE(waitUntil([&] { return shown.layouts == 1; }, 30000));
    ASSERT_EQ(pane.links().size(), 1u);
    const QRect link = pane.links().front().area;
    // The misses at x = 10 rely on this: a link starting further left could lie under them.
    EXPECT_GT(link.left(), 100) << "the link lies after the text, where the page draws it";

    struct Case {
        const char* name;
        QPoint press;
        QPoint release;
        Qt::MouseButton button;
    };
    const Case missed[] = {
        { "on the text before the link", QPoint(10, link.center().y()),
            QPoint(10, link.center().y()), Qt::LeftButton },
        { "below the link", QPoint(link.center().x(), link.bottom() + 20),
            QPoint(link.center().x(), link.bottom() + 20), Qt::LeftButton },
        { "pressed on the link, released off it", link.center(), QPoint(10, 10), Qt::LeftButton },
        { "with the right button", link.center(), link.center(), Qt::RightButton },
    };
    for (const Case& c : missed) {
        SCOPED_TRACE(c.name);
        support::pressAndReleaseInPane(pane, c.press, c.release, c.button);
        EXPECT_EQ(pane.LocationURL(), address);
    }
    // The same point that did nothing with the right button works with the left, so the misses
    // above did not fail for want of a working link.
    support::clickInPane(pane, link.center());
    EXPECT_EQ(pane.LocationURL(), QString::fromStdString(server.url("/next")));
}

// Counts the calls queued to the application object that have been delivered: a fetch of
// the pane reports its end through such a call.
class CallsToTheApplication : public QObject {
public:
    // A filter on the application object is shown events for other objects of the main thread too,
    // which is why eventFilter compares the receiver.
    CallsToTheApplication() { QCoreApplication::instance()->installEventFilter(this); }
    ~CallsToTheApplication() override { QCoreApplication::instance()->removeEventFilter(this); }

    int delivered = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A queued call arrives as a MetaCall event; other events for the application object are
        // not counted.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            ++delivered;
        // False lets the event go on to its receiver, so counting a report does not swallow it.
        return false;
    }
};

TEST(WebPagePane, PageOfAnEarlierAddressNeverReplacesTheCurrentOne)
{
    // Shared, because the server's handler keeps a hold on the gate as well as the test.
    auto sentElsewhere = std::make_shared<support::Gate>();
    support::HttpTestServer server([sentElsewhere](const support::Request&) {
        return support::Reply::bytes("HTTP/1.0 200 OK\r\n\r\n")
            .waitFor(sentElsewhere)
            .send("<p>stale</p>");
    });
    WebPagePane pane(support::pageRenderer());
    ShownPages shown(pane);
    // In place before the fetch starts, so that its report cannot be missed.
    CallsToTheApplication calls;
    pane.Navigate(QString::fromStdString(server.url("/a")));
    // The request must have reached the server before the pane is sent away; otherwise there might
    // be no earlier page under way to arrive late.
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    pane.Navigate("about:blank");
    // The earlier page comes in whole only now, after the pane was sent elsewhere.
    sentElsewhere->open();
    ASSERT_TRUE(waitUntil([&] { return pane.runningFetches() == 0; }));
    // The fetch may have stopped running while its report still waits in the queue. Without this
    // wait, the count of 0 below could hold just because the report had not been delivered yet.
    ASSERT_TRUE(waitUntil([&] { return calls.delivered >= 1; })) << "the fetch never reported";
    EXPECT_EQ(shown.count, 0);
    EXPECT_FALSE(pane.layingOut());
    EXPECT_TRUE(pane.picture().isNull());
    // The body was held back until the gate opened and did not go out because a wait ran out.
    EXPECT_EQ(sentElsewhere->expiredCount(), 0);
}

TEST(WebPagePane, FailedFetchLeavesThePaneEmpty)
{
    int port = 0;
    {
        // A server that has come and gone leaves a port number on which nothing listens any more,
        // so the connection fails without a wait for an answer.
        support::HttpTestServer gone;
        port = gone.port();
    }
    WebPagePane pane(support::pageRenderer());
    ShownPages shown(pane);
    pane.Navigate(QString("http://127.0.0.1:%1/tarnic/adpage.htm").arg(port));
    ASSERT_TRUE(waitUntil([&] { return shown.count == 1; }));
    // The fetch is reported even though it failed, and no layout follows it.
    EXPECT_FALSE(shown.fetched.at(0));
    EXPECT_FALSE(pane.layingOut());
    EXPECT_TRUE(pane.picture().isNull());
}

// The pane is destroyed at the end of the inner block while its request is still unanswered. Its
// destructor must give the fetch up and not wait for an end that never comes.
TEST(WebPagePane, DeletingThePaneStopsAFetchThatNeverEnds)
{
    support::HttpTestServer server([](const support::Request&) { return support::Reply::never(); });
    QElapsedTimer clock;
    clock.start();
    {
        WebPagePane pane(support::pageRenderer());
        pane.Navigate(QString::fromStdString(server.url("/")));
        // Makes sure a connection is open at the server, which the last check expects to see
        // closed.
        ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    }
    support::handleEventsFor(10); // a report, had one been queued, finds the pane gone
    // The clock also covers making the pane and waiting for the request, so the limit is generous;
    // a destructor that waited for the reply would go past it.
    EXPECT_LT(clock.elapsed(), 15000) << "dropping the fetch waited for it";
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(5)))
        << "the fetch's connection was left open";
}

TEST(WebPagePane, APageFromTheWebNeverOpensALocalFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString secret = folder.filePath("secret.htm");
    ASSERT_TRUE(support::writeFile(secret, "<p>private notes</p>"));

    support::HttpTestServer server(
        [](const support::Request&) { return support::Reply::http(200, "<p>Tarnic reklam</p>"); });
    WebPagePane pane(support::pageRenderer());
    ShownPages shown(pane);
    const QString address = QString::fromStdString(server.url("/tarnic/adpage.htm"));
    pane.Navigate(address);
    ASSERT_TRUE(waitUntil([&] { return shown.layouts == 1; }, 30000));

    // The same file is named in two spellings, beside a device that never ends.
    const QUrl links[]
        = { QUrl::fromLocalFile(secret), QUrl("file:///dev/zero"), QUrl("file:" + secret) };
    for (const QUrl& link : links) {
        SCOPED_TRACE(link.toString().toStdString());
        // The signal is sent directly because the served page has no link to click; the pane's own
        // handling of a followed link is what is tested.
        emit pane.linkClicked(link);
        EXPECT_EQ(pane.LocationURL(), address);
        // Checked at once: a local file that was accepted would have changed the address and
        // started a layout by now.
        EXPECT_FALSE(pane.layingOut());
        EXPECT_TRUE(pane.shownText().contains("Tarnic reklam"));
    }
}

TEST(BrowserPane, ShowsOnlyPlainLocalFilesOfAPagesSize)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString small = folder.filePath("small.htm");
    const QString large = folder.filePath("large.htm");
    const QString pipe = folder.filePath("pipe.htm");
    ASSERT_TRUE(support::writeFile(small, "<p>yerel sayfa</p>"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>too large</p>");
        // Growing the file one byte past the limit keeps its readable beginning, so the size alone
        // is what rules it out.
        ASSERT_TRUE(file.resize(BrowserPane::kLargestLocalPage + 1));
    }
    // Nobody ever writes into the pipe: opening it for reading would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = folder.filePath("link.htm");
    ASSERT_TRUE(QFile::link(small, link));

    struct Case {
        const char* name;
        QString path;
        const char* shownText; // nullptr: the pane is left empty
    };
    // Links are refused even when they lead to the small page that is accepted under its own name,
    // both as a path and as a file: address.
    const Case cases[] = {
        { "a small page", small, "yerel sayfa" },
        { "a page over the size limit", large, nullptr },
        { "a device that never ends", "/dev/zero", nullptr },
        { "a named pipe", pipe, nullptr },
        { "a link to a small page", link, nullptr },
        { "a link to a small page, as a file: address", QUrl::fromLocalFile(link).toString(),
            nullptr },
        { "a folder", folder.path(), nullptr },
        { "a missing file", folder.filePath("none.htm"), nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pane for each case, so no picture from the case before can be taken for this
        // one's.
        RecordingPane pane;
        pane.Navigate(c.path);
        EXPECT_EQ(pane.LocationURL(), c.path);
        // The choice is made within Navigate: an accepted file is being laid out when it returns,
        // a refused one starts nothing, though the address is kept either way.
        EXPECT_EQ(pane.layingOut(), c.shownText != nullptr);
        ASSERT_TRUE(waitUntil([&] { return !pane.layingOut(); }, 30000));
        if (c.shownText)
            EXPECT_TRUE(pane.shownText().contains(c.shownText));
        else
            EXPECT_TRUE(pane.picture().isNull());
    }
}

} // namespace
