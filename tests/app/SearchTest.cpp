// SPDX-License-Identifier: GPL-3.0-or-later
// The search button on the real window, offscreen, against the local HTTP server: the
// controls are used as a user would (address box, site list, button) and the outcome read
// from the status line, the add button, the status panel and the reply box.

#include "app/frmMain2.h"

#include "app/DataArrivalBox.h"
#include "app/DownloadListView.h"
#include "queue/DownloadList.h"
#include "queue/DownloadListModel.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"

#include "app/FailureTexts.h"
#include "lookup/FakeResolver.h"
#include "lookup/LCWinsock.h"
#include "lookup/ReplyReceiver.h"
#include "lookup/VideoProbe.h"
#include "support/ClosedPort.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/PeakMemory.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestCertificates.h"
#include "support/TestServices.h"
#include "support/TlsFront.h"
#include "support/UnansweredPort.h"
#include "support/WaitClocks.h"
#include "support/WaitUntil.h"
#include "support/WindowAccess.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

using namespace app;
using namespace queue;

using support::fields;
using support::replyBox;
using support::socketLayer;
using support::ui;

using namespace std::chrono_literals;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

const QString kCountdownPrefix = QStringLiteral("Dosya aran\u0131yor..... ");

// A YouTube video page: the search finds its player, the list entry takes its title as the
// file name and cuts the stream address (streamOf) out of it.
std::string videoPage(const std::string& title, const std::string& id)
{
    return support::httpHead(200, {}, "HTTP/1.0") + "<html><head><title>" + title
        + "</title></head><body><embed src=\"/player2.swf?video_id=" + id
        + "\"><script>var swfArgs = {hl:'en',video_id:'" + id + "',t:'T" + id
        + "',sk:'q'};</script></body></html>";
}

QString streamOf(const std::string& id)
{
    return QString::fromStdString("www.youtube.com/get_video?video_id=" + id + "&t=T" + id);
}

lookup::LCWinsock::HostAddresses loopback()
{
    return { *lookup::LCWinsock::literalAddress(QStringLiteral("127.0.0.1")) };
}

// Every text of the window a user can see or point at.
QStringList visibleTexts(const QWidget& window)
{
    QStringList texts { window.windowTitle() };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        texts << widget->toolTip() << widget->windowTitle();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        else if (const auto* line = qobject_cast<const QLineEdit*>(widget))
            texts << line->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        else if (const auto* box = qobject_cast<const QPlainTextEdit*>(widget))
            texts << box->toPlainText();
        else if (const auto* list = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < list->count(); ++i)
                texts << list->itemText(i);
    }
    return texts;
}

class SearchTest : public ::testing::Test {
protected:
    // The window's page fetch looks its names up through `resolveNames` and gives up on a
    // connect after `connectTimeoutMs`.
    explicit SearchTest(int connectTimeoutMs = lookup::LCWinsock::kDefaultConnectTimeoutMs)
        : window(services(connectTimeoutMs), clock)
    {
    }

    app::Services services(int connectTimeoutMs)
    {
        app::Services services = support::testServices();
        services.pageFetch.resolver
            = [this](const QString& name, lookup::LCWinsock::ResolveDone done) {
                  resolveNames(name, std::move(done));
              };
        services.pageFetch.timeoutMs = connectTimeoutMs;
        services.pageFetch.trust.authorities = authority().certificatePem();
        services.pageFetch.clock = &connectClock;
        return services;
    }

    // The authority the window's page fetch trusts; its servers' certificates come from it.
    static support::TestAuthority& authority()
    {
        static support::TestAuthority made;
        return made;
    }

    void SetUp() override
    {
        support::RecordingMessageBoxes::current().boxes.clear();
        window.endProgram = [] {};
        ASSERT_TRUE(window.Form_Load());
        window.show();
    }
    void TearDown() override
    {
        clock.use(nullptr);
        connectClock.use(nullptr);
    }

    // Types the address, picks the site and presses the search button. With a clock, the
    // search runs on it; the status line is recorded at every sleep of the wait.
    void search(const QString& address, int site, platform::WaitClock* time = nullptr)
    {
        ui(window).txtURL->setText(address);
        ui(window).Combo1->setCurrentIndex(site);
        clock.use(time);
        ui(window).cmdGet->click();
        clock.use(nullptr);
    }

    // Runs the search on a clock that stands still: its wait can only end by the fetch ending.
    void searchUntilTheFetchEnds(const QString& address, int site = 0)
    {
        support::FrozenClock time;
        time.onSleep = [this](int) { countdown << ui(window).lblStatus->text(); };
        search(address, site, &time);
        EXPECT_FALSE(time.gaveUp()) << "the wait did not end with the fetch";
    }

    bool found() const
    {
        return ui(window).Command1->isEnabled() && ui(window).Picture2->isHidden()
            && ui(window).lblStatus->text() == fields(window).foundText;
    }
    // Not found, for whatever reason the status line gives after the not-found text.
    bool notFound() const
    {
        return !ui(window).Command1->isEnabled() && !ui(window).Picture2->isHidden()
            && ui(window).lblStatus->text().startsWith(fields(window).notFoundText);
    }

    // Presses the search button as a second click would come: posted, so it is handled by
    // the event loop, inside the wait of a search that runs.
    void postClick()
    {
        QMetaObject::invokeMethod(ui(window).cmdGet, "click", Qt::QueuedConnection);
    }

    // No proxy unless a test sets one.
    support::EnvironmentGuard environment { support::kProxyVariables };
    support::FakeResolver names;
    lookup::LCWinsock::NameResolver resolveNames = names.resolver(); // a test may put another here
    // The window's waits count on this; a test sets the clock a search runs on.
    support::ClockSwitch clock;
    // The page fetch's lookup and connects count on this one.
    support::ClockSwitch connectClock;
    frmMain2 window;
    QStringList countdown; // the status line at each sleep of the wait
};

TEST_F(SearchTest, EachPlayerMarkerIsFound)
{
    struct Case {
        const char* what;
        std::string reply;
    } const cases[] = {
        { "?izle=", support::httpHead(200, {}, "HTTP/1.0") + "<a href=\"/video?izle=77\">" },
        { "videoplayer2.swf", support::httpHead(200, {}) + "<embed src=\"videoplayer2.swf\">" },
        { "swf?file=", support::httpHead(200, {}) + "<embed src=\"/flvplayer.swf?file=a.flv\">" },
        { "player2.swf?", support::httpHead(200, {}) + "<embed src=\"/player2.swf?video_id=1\">" },
        { "player2.swf? only in a header line",
            support::httpHead(200, { { "X-Player", "http://www.youtube.com/player2.swf?v=1" } })
                + "<html></html>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpTestServer server([&](const Request&) { return Reply::bytes(c.reply); });
        countdown.clear();
        searchUntilTheFetchEnds(QString::fromStdString(server.url("/watch?v=1&youtube.com")));
        EXPECT_TRUE(found());
        // The reply is kept exactly; the text box shows it with its line ends as line breaks.
        const QString reply = QString::fromStdString(c.reply);
        EXPECT_EQ(replyBox(window).text(), reply);
        EXPECT_EQ(ui(window).DataArrival->toPlainText(), QString(reply).replace("\r\n", "\n"));
        EXPECT_EQ(socketLayer(window).hSock, 0);
    }
    EXPECT_TRUE(support::RecordingMessageBoxes::current().boxes.empty());
}

TEST_F(SearchTest, RepliesWithoutAMarkerAreNotFound)
{
    struct Case {
        const char* what;
        std::string reply;
    } const cases[] = {
        { "page without a player", support::httpHead(200, {}) + "<html><p>Merhaba</p></html>" },
        { "marker in other letter case", support::httpHead(200, {}) + "PLAYER2.SWF?v=1" },
        { "blanks only", "        " },
        { "a line end and blanks", "   \r\n   " },
        { "nothing at all", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpTestServer server([&](const Request&) { return Reply::bytes(c.reply); });
        searchUntilTheFetchEnds(QString::fromStdString(server.url("/watch?v=1&youtube.com")));
        EXPECT_TRUE(notFound());
    }
}

TEST_F(SearchTest, AServerThatAnswersAtOnceEndsTheWaitEarly)
{
    HttpTestServer server([](const Request&) {
        return Reply::http(200, "<embed src=\"/player2.swf?video_id=1\">", {}, "HTTP/1.0");
    });
    searchUntilTheFetchEnds(QString::fromStdString(server.url("/watch?v=abc&s=youtube.com")));
    EXPECT_TRUE(found());
    // Only the countdown's first value was ever shown.
    for (const QString& line : countdown)
        EXPECT_EQ(line, kCountdownPrefix + "10");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].raw,
        "GET /watch?v=abc&s=youtube.com HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Tarnic\r\n"
        "Host: 127.0.0.1\r\n\r\n");
}

TEST_F(SearchTest, ASilentServerIsGivenTenSecondsThenLeft)
{
    // Sent only once the search has given up: it must not be read then.
    auto givenUp = std::make_shared<support::Gate>();
    HttpTestServer server([givenUp](const Request&) {
        return Reply::never().waitFor(givenUp).send("HTTP/1.0 200 OK\r\n\r\nplayer2.swf?");
    });
    support::SteppingClock time;
    time.onSleep = [this](int) { countdown << ui(window).lblStatus->text(); };

    search(QString::fromStdString(server.url("/watch?v=1&youtube.com")), 0, &time);
    givenUp->open();

    QStringList expected;
    for (int remaining = 10; remaining >= 1; --remaining)
        expected << kCountdownPrefix + QString::number(remaining);
    EXPECT_EQ(countdown, expected);
    EXPECT_TRUE(notFound());
    EXPECT_GT(socketLayer(window).hSock, 0); // keeps its number until the next search
    EXPECT_FALSE(lookup::LCWinsock::isOpenSocket(socketLayer(window).hSock));
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    for (int i = 0; i < 20; ++i)
        support::handleEventsFor(50);
    EXPECT_TRUE(ui(window).DataArrival->toPlainText().isEmpty());
}

TEST_F(SearchTest, AnUnreachableAddressEndsAtOnce)
{
    int closedPort = 0;
    {
        HttpTestServer gone;
        closedPort = gone.port();
    }
    support::SteppingClock time;
    time.onSleep = [this](int) { countdown << ui(window).lblStatus->text(); };
    search(QStringLiteral("http://127.0.0.1:%1/youtube.com").arg(closedPort), 0, &time);

    EXPECT_TRUE(notFound());
    EXPECT_TRUE(countdown.isEmpty());
    EXPECT_EQ(socketLayer(window).hSock, -1);
}

TEST_F(SearchTest, AddressIsMatchedInLowerCaseAndSentAsTyped)
{
    HttpTestServer server([](const Request&) { return Reply::bytes("swf?file=x.flv"); });
    const QString address
        = QStringLiteral("http://127.0.0.1:%1/Izle/IZLESENE.COM/Kedim").arg(server.port());
    searchUntilTheFetchEnds(address, 1);
    EXPECT_TRUE(found());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/Izle/IZLESENE.COM/Kedim");
}

TEST_F(SearchTest, TheSiteKeyMayStandOnlyInTheQuery)
{
    HttpTestServer server([](const Request&) { return Reply::bytes("?izle=1"); });
    searchUntilTheFetchEnds(QString::fromStdString(server.url("/video/123?from=trtube.com")), 3);
    EXPECT_TRUE(found());
}

TEST_F(SearchTest, GoesThroughTheProxyOfTheEnvironment)
{
    HttpTestServer proxy([](const Request&) { return Reply::bytes("videoplayer2.swf"); });
    environment.set("http_proxy",
        QByteArray("http://kullanici:gizli@127.0.0.1:") + QByteArray::number(proxy.port()) + "/");

    searchUntilTheFetchEnds(QStringLiteral("www.youtube.com/watch?v=Kedim"));

    EXPECT_TRUE(found());
    ASSERT_EQ(proxy.requests().size(), 1u);
    const Request request = proxy.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "http://www.youtube.com/watch?v=Kedim");
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.header("Host"), "127.0.0.1");
    // The login travels in the proxy's header only, never in clear text.
    EXPECT_EQ(request.header("Proxy-Authorization"),
        "Basic " + QByteArray("kullanici:gizli").toBase64().toStdString());
    EXPECT_EQ(request.raw.find("gizli"), std::string::npos);
    EXPECT_EQ(request.raw.find("kullanici"), std::string::npos);
}

TEST_F(SearchTest, AProxyThatAsksForALoginGetsTheOneOfTheVariable)
{
    const std::string login = "Basic " + QByteArray("user:p@ss").toBase64().toStdString();
    HttpTestServer proxy([login](const Request& request) {
        if (request.header("Proxy-Authorization") != login)
            return Reply::http(407, "Proxy login needed",
                { { "Proxy-Authenticate", "Basic realm=\"vekil\"" } }, "HTTP/1.0");
        return Reply::bytes(support::httpHead(200, {}) + "<embed src=\"/player2.swf?v=1\">");
    });
    const QByteArray port = QByteArray::number(proxy.port());
    struct Case {
        const char* what;
        QByteArray variable;
        bool found;
    } const cases[] = {
        { "the right login, its @ written as %40", "http://user:p%40ss@127.0.0.1:" + port, true },
        { "a wrong password", "http://user:wrong@127.0.0.1:" + port, false },
        { "no login", "http://127.0.0.1:" + port, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        environment.set("http_proxy", c.variable);
        const std::size_t before = proxy.requests().size();
        searchUntilTheFetchEnds(QStringLiteral("www.youtube.com/watch?v=1"));
        EXPECT_EQ(found(), c.found);
        EXPECT_EQ(notFound(), !c.found);
        ASSERT_EQ(proxy.requests().size(), before + 1);
        EXPECT_EQ(proxy.requests().back().target, "http://www.youtube.com/watch?v=1");
    }
    // Neither the login nor its encoded form shows anywhere or is kept.
    const QStringList texts = visibleTexts(window);
    QSettings settings(QStringLiteral("dedividizorariri"), QStringLiteral("dedividizorariri"));
    QFile stored(settings.fileName());
    const QByteArray storedBytes
        = stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    for (const char* secret : { "p@ss", "p%40ss", "user:", "dXNlcjpwQHNz" }) {
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(QLatin1String(secret)))
                << secret << " in " << text.toStdString();
        EXPECT_FALSE(storedBytes.contains(secret)) << secret;
    }
    EXPECT_TRUE(support::RecordingMessageBoxes::current().boxes.empty());
}

TEST_F(SearchTest, HostsOfNoProxyAreFetchedDirectly)
{
    const std::string page = support::httpHead(200, {}) + "<embed src=\"/player2.swf?v=1\">";
    HttpTestServer origin([page](const Request&) { return Reply::bytes(page); });
    HttpTestServer proxy([page](const Request&) { return Reply::bytes(page); });
    names.add(QStringLiteral("video.youtube.com"), { "127.0.0.1" });
    environment.set("http_proxy", "http://user:pw@" + QByteArray::fromStdString(proxy.hostPort()));
    const QString port = QString::number(origin.port());
    struct Case {
        const char* what;
        const char* noProxy;
        const char* upperNoProxy;
        QString address;
        bool direct;
    } const cases[] = {
        { "the origin's address", "127.0.0.1", nullptr,
            "http://127.0.0.1:" + port + "/watch?youtube.com", true },
        { "the origin's domain, in NO_PROXY", nullptr, ".youtube.com",
            "http://video.youtube.com:" + port + "/watch", true },
        { "every host", "*", nullptr, "video.youtube.com:" + port + "/watch", true },
        { "another host", "izlesene.com", nullptr, "http://video.youtube.com:" + port + "/watch",
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        environment.setOrUnset("no_proxy", c.noProxy);
        environment.setOrUnset("NO_PROXY", c.upperNoProxy);
        const std::size_t originBefore = origin.requests().size();
        const std::size_t proxyBefore = proxy.requests().size();
        searchUntilTheFetchEnds(c.address);
        EXPECT_TRUE(found());
        HttpTestServer& used = c.direct ? origin : proxy;
        EXPECT_EQ(origin.requests().size(), originBefore + (c.direct ? 1 : 0));
        EXPECT_EQ(proxy.requests().size(), proxyBefore + (c.direct ? 0 : 1));
        ASSERT_FALSE(used.requests().empty());
        const Request request = used.requests().back();
        EXPECT_EQ(request.target.front() == '/', c.direct) << request.target;
        // The proxy's login goes to the proxy alone.
        EXPECT_EQ(request.hasHeader("Proxy-Authorization"), !c.direct);
    }
}

TEST_F(SearchTest, InputProblemsAreShownInTheCurrentLanguage)
{
    HttpTestServer server;
    for (int language : { 0, 4 }) {
        window.Image1_Click(language);
        struct Case {
            const char* what;
            QString address;
            int site;
            QString text;
        } const cases[] = {
            { "empty address", QString(), 0, fields(window).enterAddressText },
            { "address of another site",
                QString::fromStdString(server.url("/watch?v=1&youtube.com")), 1,
                fields(window).badAddressText },
            { "the placeholder", fields(window).enterAddressText, 0,
                fields(window).badAddressText },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(language));
            auto& boxes = support::RecordingMessageBoxes::current().boxes;
            boxes.clear();
            ui(window).lblStatus->setText(QStringLiteral("before"));
            search(c.address, c.site);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_FALSE(c.text.isEmpty());
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Information);
            EXPECT_FALSE(ui(window).Command1->isEnabled());
            EXPECT_FALSE(ui(window).Picture2->isHidden());
            EXPECT_EQ(ui(window).lblStatus->text(), QStringLiteral("before"));
            boxes.clear();
        }
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(SearchTest, ANewSearchCoversTheOptionsAgain)
{
    HttpTestServer server([](const Request& request) {
        return Reply::bytes(
            request.target.find("first") != std::string::npos ? "player2.swf?" : "nothing");
    });
    searchUntilTheFetchEnds(QString::fromStdString(server.url("/first?youtube.com")));
    ASSERT_TRUE(found());
    searchUntilTheFetchEnds(QString::fromStdString(server.url("/second?youtube.com")));
    EXPECT_TRUE(notFound());
    EXPECT_EQ(ui(window).DataArrival->toPlainText(), QStringLiteral("nothing"));
}

TEST_F(SearchTest, APageWithoutEndIsCutAtTheLimitAndStillSearched)
{
    // 100 MiB of letters, the player near the start; the reply ends after 32 MiB.
    const std::uint64_t size = 100ull << 20;
    const std::string head = support::httpHead(200, {}, "HTTP/1.0");
    const std::string marker = "<embed src=\"/player2.swf?video_id=1\">";
    const support::BodySource page { size,
        [&marker](std::uint64_t offset, char* buffer, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t at = offset + i;
                buffer[i] = at >= 500 && at < 500 + marker.size() ? marker[at - 500] : 'x';
            }
        } };
    HttpTestServer server([&](const Request&) { return Reply().send(head).stream(page, 0, size); });
    const bool peakReset = support::resetPeakMemory();
    const qint64 before = support::statusKiB("VmHWM");

    searchUntilTheFetchEnds(QString::fromStdString(server.url("/watch?v=1&youtube.com")));

    const qint64 growthKiB = support::statusKiB("VmHWM") - before;
    EXPECT_TRUE(found());
    EXPECT_EQ(socketLayer(window).hSock, 0);
    EXPECT_EQ(replyBox(window).text().size(), lookup::ReplyReceiver::kReplyLimit);
    EXPECT_TRUE(replyBox(window).text().startsWith(QString::fromStdString(head)));
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    if (!peakReset)
        GTEST_SKIP() << "the peak memory cannot be reset here";
    if (!support::peakMemoryIsTheProgramsOwn())
        GTEST_SKIP() << "the sanitizer's own memory hides the program's peak";
    EXPECT_LT(growthKiB, 100ll << 10);
}

TEST_F(SearchTest, ClosingTheWindowWhileTheSearchConnectsEndsIt)
{
    // The page's host never answers its lookup; the user gives up and closes the window.
    support::FakeResolver silent(support::FakeResolver::Mode::NeverAnswer);
    resolveNames = silent.resolver();
    bool ended = false;
    window.endProgram = [&ended] { ended = true; };
    QTimer::singleShot(100, &window, [this] { window.close(); });
    // The lookup's time stands still: only the close can end its wait.
    support::FrozenClock time;
    connectClock.use(&time);

    search(QStringLiteral("http://www.youtube.com/watch?v=1"), 0);

    EXPECT_TRUE(ended);
    EXPECT_FALSE(time.gaveUp());
    EXPECT_EQ(silent.asked(), QStringList { QStringLiteral("www.youtube.com") });
    EXPECT_TRUE(notFound());
    EXPECT_EQ(socketLayer(window).hSock, -1);
}

TEST_F(SearchTest, ClosingTheWindowDuringATlsHandshakeEndsIt)
{
    // The server takes the connection and never answers the handshake.
    HttpTestServer silent([](const Request&) { return Reply::never(); });
    bool ended = false;
    window.endProgram = [&ended] { ended = true; };
    QTimer::singleShot(100, &window, [this] { window.close(); });
    QElapsedTimer clock;
    clock.start();

    search(QStringLiteral("https://localhost:%1/watch?youtube.com").arg(silent.port()), 0);

    EXPECT_TRUE(ended);
    EXPECT_LT(clock.elapsed(), window.services().pageFetch.timeoutMs / 4);
    EXPECT_EQ(socketLayer(window).hSock, -1);
    EXPECT_TRUE(silent.waitForClientCloses(1, 5s));
}

TEST_F(SearchTest, ASearchStartedDuringAnotherEndsItAndIsJudgedOnItsOwnPage)
{
    // Page A trickles: its first part at once, the rest (with its player) only once the gate
    // is opened. Page B comes whole.
    const std::string pageA = videoPage("Sayfa A", "aaaa");
    const std::string pageB = videoPage("Sayfa B", "bbbb");
    const std::string firstPartOfA = pageA.substr(0, pageA.find("<embed"));
    auto restOfA = std::make_shared<support::Gate>();
    HttpTestServer serverA([&](const Request&) {
        return Reply::gatedPieces({ firstPartOfA, pageA.substr(firstPartOfA.size()) }, restOfA);
    });
    HttpTestServer serverB([&](const Request&) { return Reply::bytes(pageB); });
    const QString addressA = QString::fromStdString(serverA.url("/watch?v=aaaa&youtube.com"));
    const QString addressB
        = QStringLiteral("http://b.youtube.com:%1/watch?v=bbbb").arg(serverB.port());

    // B's name is answered from the event loop inside B's lookup, after A's server has sent
    // the rest of A and B's search has had every chance to receive it.
    resolveNames = [&](const QString& name, lookup::LCWinsock::ResolveDone done) {
        QTimer::singleShot(0, &window, [&, name, done] {
            restOfA->open();
            support::waitUntil([&] {
                return serverA.clientCloseCount() > 0
                    || replyBox(window).text().contains(QLatin1String("aaaa"));
            });
            done(name == QLatin1String("b.youtube.com") ? loopback()
                                                        : lookup::LCWinsock::HostAddresses());
        });
    };
    // The user types B's address and presses the button again while A's page arrives.
    support::FrozenClock time;
    bool pressedAgain = false;
    time.onSleep = [&](int) {
        if (pressedAgain || !replyBox(window).text().contains(QString::fromStdString(firstPartOfA)))
            return;
        pressedAgain = true;
        ui(window).txtURL->setText(addressB);
        postClick();
    };
    search(addressA, 0, &time);

    EXPECT_TRUE(pressedAgain);
    EXPECT_FALSE(time.gaveUp());
    EXPECT_TRUE(found());
    EXPECT_EQ(replyBox(window).text().toStdString(), pageB);
    EXPECT_EQ(socketLayer(window).hSock, 0);
    EXPECT_EQ(serverA.clientCloseCount(), 1); // A's connection was ended by the new search
    EXPECT_EQ(serverB.requests().size(), 1u);

    // B's video goes on the list. Its download may go nowhere but to a closed port here.
    environment.set("http_proxy", "http://" + support::closedLoopbackAddress());
    ui(window).Command1->click();
    FlexGrid& list = ui(window).MSFlexGrid1->grid();
    ASSERT_EQ(list.Rows(), 2);
    EXPECT_EQ(list.TextMatrix(1, queue::downloadlist::ColFileName), QStringLiteral("Sayfa B.mpeg"));
    EXPECT_EQ(list.TextMatrix(1, queue::downloadlist::ColStreamAddress), streamOf("bbbb"));
    EXPECT_EQ(list.TextMatrix(1, queue::downloadlist::ColPageAddress), addressB);
    EXPECT_TRUE(support::RecordingMessageBoxes::current().boxes.empty());
}

TEST_F(SearchTest, ADoubleClickGivesOneCleanResultForTheAddress)
{
    const std::string page = videoPage("Kedi", "kedi1");
    const std::string firstPart = page.substr(0, page.find("<embed"));
    enum class Second { SamePass, WhileLookingUp, WhileReceiving };
    struct Case {
        const char* what;
        Second second;
        std::size_t requests; // the page is asked for this often
    } const cases[] = {
        { "both clicks handled in one pass", Second::SamePass, 1 },
        { "the second while the first looks the name up", Second::WhileLookingUp, 1 },
        { "the second while the first receives", Second::WhileReceiving, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // While receiving, the first connection gets only the first part of the page, and
        // the rest should it ever be released; the second gets the whole page.
        auto never = std::make_shared<support::Gate>(std::chrono::milliseconds(3000));
        std::atomic<int> connections { 0 };
        HttpTestServer server([&](const Request&) {
            if (c.second == Second::WhileReceiving && connections++ == 0)
                return Reply::gatedPieces({ firstPart, page.substr(firstPart.size()) }, never);
            return Reply::bytes(page);
        });
        int lookups = 0;
        resolveNames = [&](const QString&, lookup::LCWinsock::ResolveDone done) {
            if (c.second == Second::WhileLookingUp && lookups++ == 0) {
                postClick(); // and this lookup is never answered
                return;
            }
            done(loopback());
        };
        support::FrozenClock time;
        bool pressedAgain = false;
        time.onSleep = [&](int) {
            if (c.second != Second::WhileReceiving || pressedAgain
                || !replyBox(window).text().contains(QString::fromStdString(firstPart)))
                return;
            pressedAgain = true;
            postClick();
        };
        clock.use(&time);
        ui(window).txtURL->setText(
            QStringLiteral("http://kedi.youtube.com:%1/watch?v=kedi1").arg(server.port()));
        ui(window).Combo1->setCurrentIndex(0);
        replyBox(window).setText(QStringLiteral("an earlier reply"));
        postClick();
        if (c.second == Second::SamePass)
            postClick();
        EXPECT_TRUE(support::waitUntil([&] { return found() || notFound(); }, 15000));
        clock.use(nullptr);

        EXPECT_FALSE(time.gaveUp());
        EXPECT_TRUE(found());
        EXPECT_EQ(replyBox(window).text().toStdString(), page);
        EXPECT_EQ(socketLayer(window).hSock, 0);
        EXPECT_EQ(server.requests().size(), c.requests);
        EXPECT_TRUE(support::RecordingMessageBoxes::current().boxes.empty());
        // Nothing of the first search comes later.
        for (int i = 0; i < 10; ++i)
            support::handleEventsFor(20);
        EXPECT_TRUE(found());
        EXPECT_EQ(replyBox(window).text().toStdString(), page);
    }
}

// Connects bounded by 5 s: shorter than the product's 20 s, and still far beyond the second
// a connect may take.
class ShortConnectSearchTest : public SearchTest {
protected:
    ShortConnectSearchTest()
        : SearchTest(5000)
    {
    }
};

TEST_F(ShortConnectSearchTest, ADeadAddressOfThePageHostDoesNotHideALiveOne)
{
    HttpTestServer server([](const Request&) {
        return Reply::bytes(support::httpHead(200, {}) + "<embed src=\"/player2.swf?v=1\">");
    });
    // A broken route: the first address the name gives never answers.
    support::UnansweredPort dead("127.0.0.2", server.port());
    ASSERT_TRUE(dead.full());
    names.add(QStringLiteral("www.youtube.com"), { "127.0.0.2", "127.0.0.1" });
    // The connects' clock moves only while nothing arrives: the live address starts after
    // one attempt delay and is made before the next would start.
    support::IdleClock time;
    connectClock.use(&time);
    const qint64 start = time.now();
    searchUntilTheFetchEnds(
        QStringLiteral("http://www.youtube.com:%1/watch?v=1").arg(server.port()));
    EXPECT_TRUE(found());
    EXPECT_GE(time.now() - start, lookup::LCWinsock::kAttemptDelayMs);
    EXPECT_LT(time.now() - start, 2 * lookup::LCWinsock::kAttemptDelayMs);
    EXPECT_EQ(server.requests().size(), 1u);
}

// A row handed over while the search waits (the hand-over's tick runs in any pass of the
// loop) is entered at once, but its download starts only once the search is over: a whole
// download inside the search's lookup, connect or reply wait would hold the search and use
// up its time. The hand-over here is what the pick-up's posted call does: the page into the
// reply box, then the list entry in web mode.
TEST_F(SearchTest, ARowHandedOverDuringTheSearchStartsOnlyOnceTheSearchIsOver)
{
    enum class Inside { PaintPass, Lookup, Connect, Reply };
    struct Case {
        const char* name;
        Inside inside;
    } const cases[] = {
        { "the pass that paints the connecting text", Inside::PaintPass },
        { "the name lookup", Inside::Lookup },
        { "the connect", Inside::Connect },
        { "the wait for the reply", Inside::Reply },
    };
    // The handed-over video's stream is refused at once.
    HttpTestServer streams([](const Request&) { return Reply::http(404, "no"); });
    const QString handedOver = QStringLiteral("<PURL>http://www.trtube.com/izle/5</PURL>"
                                              "<VISERVER>trtube.com</VISERVER>"
                                              "<title>Devredilen</title>"
                                              "<PARAM VALUE=\"file=http://%1/5.flv&amp;i=1\">")
                                   .arg(QString::fromStdString(streams.hostPort()));
    const std::string page = videoPage("Kedi", "kedi1");
    FlexGrid& list = ui(window).MSFlexGrid1->grid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto replyGate = std::make_shared<support::Gate>();
        int handedOverRow = 0;
        QString statusAtHandOver;
        QString statusAtRowStart;
        const std::function<void()> handOver = [&] {
            statusAtHandOver = ui(window).lblStatus->text();
            replyBox(window).setText(handedOver);
            window.addlist(QStringLiteral("web"));
            handedOverRow = list.Rows() - 1;
            replyGate->open();
        };
        const auto post = [this](std::function<void()> call) {
            QMetaObject::invokeMethod(&window, std::move(call), Qt::QueuedConnection);
        };
        QObject scope;
        QObject::connect(
            &list.model(), &DownloadListModel::cellTextChanged, &scope, [&](int row, int column) {
                const QString text = list.TextMatrix(row, queue::downloadlist::ColStatus);
                if (row == handedOverRow && column == queue::downloadlist::ColStatus
                    && statusAtRowStart.isEmpty() && !text.isEmpty()
                    && text != fields(window).waitingText)
                    statusAtRowStart = ui(window).lblStatus->text();
            });
        HttpTestServer pages([&](const Request&) {
            if (c.inside != Inside::Reply)
                return Reply::bytes(page);
            post(handOver);
            Reply reply;
            reply.waitFor(replyGate).send(page);
            return reply;
        });
        std::optional<support::UnansweredPort> dead;
        if (c.inside == Inside::Connect) {
            dead.emplace("127.0.0.2", pages.port());
            ASSERT_TRUE(dead->full());
        }
        resolveNames = [&](const QString&, lookup::LCWinsock::ResolveDone done) {
            switch (c.inside) {
            case Inside::Lookup:
                // Answered only after the hand-over, from the loop.
                post([&, done] {
                    handOver();
                    post([done] { done(loopback()); });
                });
                return;
            case Inside::Connect:
                // The first address never answers, the second is tried 250 ms later.
                post(handOver);
                done({ *lookup::LCWinsock::literalAddress(QStringLiteral("127.0.0.2")),
                    loopback()[0] });
                return;
            default:
                done(loopback());
            }
        };
        if (c.inside == Inside::PaintPass)
            post(handOver);

        search(QStringLiteral("http://kedi.youtube.com:%1/watch?v=kedi1").arg(pages.port()), 0);

        ASSERT_GT(handedOverRow, 0) << "the hand-over never ran";
        EXPECT_NE(statusAtHandOver.toStdString(), fields(window).foundText.toStdString())
            << "not inside the search";
        EXPECT_NE(statusAtHandOver.toStdString(), fields(window).notFoundText.toStdString())
            << "not inside the search";
        EXPECT_EQ(statusAtRowStart.toStdString(), fields(window).foundText.toStdString())
            << "the row started inside the search";
        EXPECT_NE(list.TextMatrix(handedOverRow, queue::downloadlist::ColStatus),
            fields(window).waitingText);
        // Each case hands the same page over, and a name held by an earlier row is not
        // given again.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Devredilen(-[0-9]{6}(-[0-9]+)?)?\\.mpeg$"))
                        .match(list.TextMatrix(handedOverRow, queue::downloadlist::ColFileName))
                        .hasMatch())
            << list.TextMatrix(handedOverRow, queue::downloadlist::ColFileName).toStdString();
        resolveNames = names.resolver(); // this case's resolver refers to its own locals
    }
}

} // namespace

namespace {

// What the word-wrapped status line shows of its text must fit its box whole.
bool statusLineShowsItWhole(const QLabel& label)
{
    const QRect room = label.contentsRect().adjusted(
        label.margin(), label.margin(), -label.margin(), -label.margin());
    const QRect used = QFontMetrics(label.font())
                           .boundingRect(QRect(0, 0, room.width(), 100000),
                               int(label.alignment()) | Qt::TextWordWrap, label.text());
    return used.width() <= room.width() && used.height() <= room.height();
}

// "https://localhost:PORT/watch?v=1&youtube.com" for a front.
QString secureAddress(const support::TlsFront& front, const char* path = "/watch?v=1&youtube.com")
{
    return QStringLiteral("https://localhost:%1%2").arg(front.port()).arg(QLatin1String(path));
}

} // namespace

TEST_F(SearchTest, AnHttpsPageIsFoundDirectlyAndThroughTheHttpsProxy)
{
    // A name the exception list of the tests does not hold, so the proxy is used.
    names.add(QStringLiteral("video.youtube.com"), { "127.0.0.1" });
    const std::string page = videoPage("Kedi", "kedi1");
    HttpTestServer site([&](const Request&) { return Reply::bytes(page); });
    support::TlsFront siteFront(authority().issue({ "video.youtube.com" }, {}), site.port());
    HttpTestServer proxy([&](const Request& request) {
        return request.method == "CONNECT" ? Reply::tunnel(siteFront.port()) : Reply::http(400, "");
    });
    support::TlsFront proxyFront(authority().issue({ "localhost" }, {}), proxy.port());
    // The http proxy is never asked for an https page.
    HttpTestServer httpProxy([](const Request&) { return Reply::http(500, ""); });
    environment.set("http_proxy", QByteArray::fromStdString(httpProxy.url()));
    struct Case {
        const char* what;
        QByteArray httpsProxy;
        std::size_t tunnels;
    } const cases[] = {
        { "directly", QByteArray(), 0 },
        { "through an https:// proxy", "https://localhost:" + QByteArray::number(proxyFront.port()),
            1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        environment.setOrUnset(
            "https_proxy", c.httpsProxy.isEmpty() ? nullptr : c.httpsProxy.constData());
        searchUntilTheFetchEnds(
            QStringLiteral("https://video.youtube.com:%1/watch?v=1").arg(siteFront.port()));
        EXPECT_TRUE(found());
        EXPECT_EQ(replyBox(window).text(), QString::fromStdString(page));
        ASSERT_EQ(proxy.requests().size(), c.tunnels);
        ASSERT_FALSE(site.requests().empty());
        EXPECT_EQ(site.requests().back().target, "/watch?v=1");
        EXPECT_EQ(site.requests().back().header("Host"), "video.youtube.com");
    }
    EXPECT_EQ(proxy.requests().front().raw,
        "CONNECT video.youtube.com:" + std::to_string(siteFront.port())
            + " HTTP/1.0\r\nHost: video.youtube.com:" + std::to_string(siteFront.port())
            + "\r\nUser-Agent: Tarnic\r\n\r\n");
    EXPECT_EQ(proxyFront.handshakes(), 1);
    EXPECT_TRUE(httpProxy.requests().empty());
    // The page found is entered like any other.
    ui(window).Command1->click();
    ASSERT_EQ(ui(window).MSFlexGrid1->grid().Rows(), 2);
}

// A site that answers http with a redirect to https (and back, as browsers allow) leads to
// its page; the reply box holds that last page only, and the list entry reads it.
TEST_F(SearchTest, ARedirectLeadsToThePageOverHttpOrHttps)
{
    const std::string page = videoPage("Sonunda", "son1");
    HttpTestServer site([&](const Request&) { return Reply::bytes(page); });
    support::TlsFront secureSite(authority().issue({ "localhost" }, {}), site.port());
    const std::string secureLocation
        = "https://localhost:" + std::to_string(secureSite.port()) + "/watch?v=son1";
    const std::string plainLocation = "http://localhost:" + std::to_string(site.port()) + "/son";
    struct Case {
        const char* what;
        std::string location;
        bool startSecure;
    } const cases[] = {
        { "301 from http to https", secureLocation, false },
        { "302 from https to http", plainLocation, true },
        { "a Location without a host, on the same site", "/watch?v=son1", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpTestServer mover([&](const Request&) {
            return Reply::bytes(support::httpHead(c.startSecure ? 302 : 301,
                                    { { "Location", c.location } }, "HTTP/1.0")
                + "<a href=\"elsewhere\">moved</a>");
        });
        support::TlsFront secureMover(authority().issue({ "localhost" }, {}), mover.port());
        const std::size_t before = site.requests().size();
        const QString start = c.startSecure
            ? secureAddress(secureMover, "/eski?youtube.com")
            : QStringLiteral("localhost:%1/eski?youtube.com")
                  .arg(c.location.front() == '/' ? site.port() : mover.port());
        if (c.location.front() == '/') {
            // The page's own server answers the first request with the redirect too.
            site.setHandler([&, first = std::make_shared<bool>(true)](const Request&) {
                if (std::exchange(*first, false))
                    return Reply::bytes(
                        support::httpHead(301, { { "Location", c.location } }, "HTTP/1.0"));
                return Reply::bytes(page);
            });
        }
        searchUntilTheFetchEnds(start);
        EXPECT_TRUE(found());
        EXPECT_EQ(replyBox(window).text(), QString::fromStdString(page));
        EXPECT_EQ(site.requests().size(), before + (c.location.front() == '/' ? 2 : 1));
        site.setHandler([&](const Request&) { return Reply::bytes(page); });
    }
    ui(window).Command1->click();
    FlexGrid& list = ui(window).MSFlexGrid1->grid();
    ASSERT_EQ(list.Rows(), 2);
    EXPECT_EQ(list.TextMatrix(1, queue::downloadlist::ColFileName), QStringLiteral("Sonunda.mpeg"));
}

TEST_F(SearchTest, TenRedirectsAreFollowedAndAnEleventhIsRefused)
{
    for (const int chain : { 10, 11 }) {
        SCOPED_TRACE(chain);
        HttpTestServer server([&](const Request& request) {
            const int hop = std::stoi(request.target.substr(request.target.rfind('/') + 1));
            if (hop == chain)
                return Reply::bytes(videoPage("Son", "son"));
            return Reply::bytes(support::httpHead(hop % 2 ? 302 : 301,
                { { "Location", "/hop/" + std::to_string(hop + 1) } }, "HTTP/1.0"));
        });
        searchUntilTheFetchEnds(
            QStringLiteral("http://127.0.0.1:%1/youtube.com/hop/0").arg(server.port()));
        // Ten redirects and the page, or ten redirects and the one not followed.
        EXPECT_EQ(server.requests().size(), 11u);
        if (chain == 10) {
            EXPECT_TRUE(found());
            continue;
        }
        EXPECT_TRUE(notFound());
        EXPECT_EQ(ui(window).lblStatus->text(),
            lookup::notFoundStatus(fields(window).notFoundText,
                app::languages::searchFailureReason(
                    { lookup::SearchFailure::ServerRefused, 301 }, 0)));
        EXPECT_TRUE(replyBox(window).text().startsWith(QStringLiteral("HTTP/1.0 301")));
    }
}

// The search's ten seconds start with the first request and cover every hop: a redirect
// that comes after three seconds, to a server that never answers, leaves the second hop the
// seven seconds that are left.
TEST_F(SearchTest, TheTenSecondsCoverEveryHop)
{
    auto givenUp = std::make_shared<support::Gate>();
    HttpTestServer silent([givenUp](const Request&) { return Reply::never().waitFor(givenUp); });
    auto threeSecondsGone = std::make_shared<support::Gate>();
    HttpTestServer mover([&](const Request&) {
        Reply reply;
        reply.waitFor(threeSecondsGone)
            .send(support::httpHead(301, { { "Location", silent.url("/later") } }, "HTTP/1.0"));
        return reply;
    });
    // The clock moves while the loop is idle; once the redirect is let go, it holds still
    // until the second hop's request is in, so the hop's connect takes no time of its own.
    support::IdleClock time;
    bool redirected = false;
    time.onSleep = [&](int) {
        const QString line = ui(window).lblStatus->text();
        if (countdown.isEmpty() || countdown.last() != line)
            countdown << line;
        if (!redirected && line == kCountdownPrefix + "7") {
            redirected = true;
            threeSecondsGone->open();
        }
    };
    time.mayMove = [&] { return !redirected || !silent.requests().empty(); };
    search(QString::fromStdString(mover.url("/watch?youtube.com")), 0, &time);
    givenUp->open();
    QStringList expected;
    for (int remaining = 10; remaining >= 1; --remaining)
        expected << kCountdownPrefix + QString::number(remaining);
    EXPECT_EQ(countdown, expected);
    EXPECT_TRUE(redirected);
    EXPECT_EQ(silent.requests().size(), 1u);
    EXPECT_TRUE(notFound());
}

// One failure of each kind, in every language: the status line gives the not-found text and
// why, and shows it whole.
TEST_F(SearchTest, EachFailedSearchSaysWhyInTheStatusLine)
{
    using lookup::SearchFailure;
    HttpTestServer noPlayer([](const Request&) {
        return Reply::bytes(support::httpHead(200, {}, "HTTP/1.0") + "<html>kedi yok</html>");
    });
    HttpTestServer missing([](const Request&) { return Reply::http(404, "yok", {}, "HTTP/1.0"); });
    auto givenUp = std::make_shared<support::Gate>();
    HttpTestServer silent([givenUp](const Request&) { return Reply::never().waitFor(givenUp); });
    HttpTestServer site([](const Request&) { return Reply::bytes(videoPage("K", "k")); });
    support::TlsFront wrongName(authority().issue({ "other.test" }, {}), site.port());
    HttpTestServer refusingProxy(
        [](const Request&) { return Reply::http(502, "", {}, "HTTP/1.0"); });
    const QString closed = QString::fromLatin1(support::closedLoopbackAddress());
    struct Case {
        const char* what;
        QString address;
        lookup::SearchFailureReason reason;
        bool silentServer = false;
        QByteArray httpsProxy = {};
    };
    const Case cases[] = {
        { "a page without a player", QString::fromStdString(noPlayer.url("/watch?youtube.com")),
            { SearchFailure::NoPlayer } },
        { "the server refuses the page", QString::fromStdString(missing.url("/watch?youtube.com")),
            { SearchFailure::ServerRefused, 404 } },
        { "the connection is refused", "http://" + closed + "/watch?youtube.com",
            { SearchFailure::ConnectionRefused } },
        { "the name is not known", QStringLiteral("http://nowhere.youtube.com/watch"),
            { SearchFailure::NameNotFound } },
        { "no answer in time", QString::fromStdString(silent.url("/watch?youtube.com")),
            { SearchFailure::NoAnswer }, true },
        { "the certificate names another host", secureAddress(wrongName),
            { SearchFailure::CertificateRefused } },
        { "the proxy refuses the tunnel", QStringLiteral("https://www.youtube.com/watch?v=1"),
            { SearchFailure::ServerRefused, 502 }, false,
            QByteArray::fromStdString(refusingProxy.url()) },
    };
    const QString shots = qEnvironmentVariable("TARNIC_SHOT_DIR");
    for (int language = 0; language < 5; ++language) {
        window.Image1_Click(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(language));
            environment.setOrUnset(
                "https_proxy", c.httpsProxy.isEmpty() ? nullptr : c.httpsProxy.constData());
            if (c.silentServer) {
                support::SteppingClock time;
                search(c.address, 0, &time);
            } else {
                searchUntilTheFetchEnds(c.address);
            }
            const QString reason = app::languages::searchFailureReason(c.reason, language);
            ASSERT_FALSE(reason.isEmpty());
            EXPECT_TRUE(notFound());
            EXPECT_EQ(ui(window).lblStatus->text(),
                fields(window).notFoundText + QStringLiteral(": ") + reason);
            EXPECT_TRUE(statusLineShowsItWhole(*ui(window).lblStatus))
                << ui(window).lblStatus->text().toStdString();
            // TARNIC_SHOT_DIR keeps a picture of each failure, to look at.
            if (!shots.isEmpty())
                window.grab().save(QDir(shots).filePath(
                    QStringLiteral("failed-search-%1-%2.png").arg(language).arg(&c - cases)));
        }
    }
    givenUp->open();
}
