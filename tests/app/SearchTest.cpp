// The search button on the real window, offscreen, against the local HTTP server: the
// controls are used as a user would (address box, site list, button) and the outcome read
// from the status line, the add button, the status panel and the reply box.

#include "app/frmMain2.h"

#include "app/DataArrivalBox.h"

#include "lookup/FakeResolver.h"
#include "lookup/LCWinsock.h"
#include "lookup/ReplyReceiver.h"
#include "lookup/VideoProbe.h"
#include "platform/MessagePump.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/PeakMemory.h"
#include "support/RecordingMessageBoxes.h"
#include "support/SearchClocks.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

const QString kCountdownPrefix = QStringLiteral("Dosya aran\u0131yor..... ");

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        support::RecordingMessageBoxes::current().boxes.clear();
        window.endProgram = [] {};
        ASSERT_TRUE(window.Form_Load());
        window.show();
    }
    void TearDown() override
    {
        lookup::setSearchClockForTesting(nullptr);
        if (window.hSock > 0)
            LCWinsock::closesocket(window.hSock);
        LCWinsock::CloseWinsock();
    }

    // Types the address, picks the site and presses the search button. With a clock, the
    // search runs on it; the status line is recorded at every sleep of the wait.
    void search(const QString& address, int site, std::optional<lookup::SearchClock> clock = {})
    {
        window.txtURL->setText(address);
        window.Combo1->setCurrentIndex(site);
        if (clock)
            lookup::setSearchClockForTesting(&*clock);
        window.cmdGet->click();
        lookup::setSearchClockForTesting(nullptr);
    }

    // Runs the search on a clock that stands still: its wait can only end by the fetch ending.
    void searchUntilTheFetchEnds(const QString& address, int site = 0)
    {
        support::FrozenClock time;
        time.onSleep = [this](int) { countdown << window.lblStatus->text(); };
        search(address, site, time.clock());
        EXPECT_FALSE(time.gaveUp()) << "the wait did not end with the fetch";
    }

    bool found() const
    {
        return window.Command1->isEnabled() && window.Picture2->isHidden()
            && window.lblStatus->text() == window.foundText;
    }
    bool notFound() const
    {
        return !window.Command1->isEnabled() && !window.Picture2->isHidden()
            && window.lblStatus->text() == window.notFoundText;
    }

    // No proxy unless a test sets one.
    support::EnvironmentGuard environment { support::kProxyVariables };
    support::FakeResolver names;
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
            support::httpHead(302, { { "Location", "http://www.youtube.com/player2.swf?v=1" } })
                + "moved" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpTestServer server([&](const Request&) { return Reply::bytes(c.reply); });
        countdown.clear();
        searchUntilTheFetchEnds(QString::fromStdString(server.url("/watch?v=1&youtube.com")));
        EXPECT_TRUE(found());
        // The reply is kept exactly; the text box shows it with its line ends as line breaks.
        const QString reply = QString::fromStdString(c.reply);
        EXPECT_EQ(window.replyBox().text(), reply);
        EXPECT_EQ(window.DataArrival->toPlainText(), QString(reply).replace("\r\n", "\n"));
        EXPECT_EQ(window.hSock, 0);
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
    time.onSleep = [this](int) { countdown << window.lblStatus->text(); };

    search(QString::fromStdString(server.url("/watch?v=1&youtube.com")), 0, time.clock());
    givenUp->open();

    QStringList expected;
    for (int remaining = 10; remaining >= 1; --remaining)
        expected << kCountdownPrefix + QString::number(remaining);
    EXPECT_EQ(countdown, expected);
    EXPECT_TRUE(notFound());
    EXPECT_GT(window.hSock, 0); // keeps its number until the next search
    EXPECT_FALSE(LCWinsock::isOpenSocket(window.hSock));
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    for (int i = 0; i < 20; ++i)
        platform::waitForMessages(50);
    EXPECT_TRUE(window.DataArrival->toPlainText().isEmpty());
}

TEST_F(SearchTest, AnUnreachableAddressEndsAtOnce)
{
    int closedPort = 0;
    {
        HttpTestServer gone;
        closedPort = gone.port();
    }
    support::SteppingClock time;
    time.onSleep = [this](int) { countdown << window.lblStatus->text(); };
    search(QStringLiteral("http://127.0.0.1:%1/youtube.com").arg(closedPort), 0, time.clock());

    EXPECT_TRUE(notFound());
    EXPECT_TRUE(countdown.isEmpty());
    EXPECT_EQ(window.hSock, -1);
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
    // The proxy's password stays where the user put it.
    EXPECT_EQ(request.raw.find("gizli"), std::string::npos);
    EXPECT_EQ(request.raw.find("kullanici"), std::string::npos);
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
            { "empty address", QString(), 0, window.enterAddressText },
            { "address of another site",
                QString::fromStdString(server.url("/watch?v=1&youtube.com")), 1,
                window.badAddressText },
            { "the placeholder", window.enterAddressText, 0, window.badAddressText },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", language " + std::to_string(language));
            auto& boxes = support::RecordingMessageBoxes::current().boxes;
            boxes.clear();
            window.lblStatus->setText(QStringLiteral("before"));
            search(c.address, c.site);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_FALSE(c.text.isEmpty());
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Information);
            EXPECT_FALSE(window.Command1->isEnabled());
            EXPECT_FALSE(window.Picture2->isHidden());
            EXPECT_EQ(window.lblStatus->text(), QStringLiteral("before"));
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
    EXPECT_EQ(window.DataArrival->toPlainText(), QStringLiteral("nothing"));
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
    EXPECT_EQ(window.hSock, 0);
    EXPECT_EQ(window.replyBox().text().size(), lookup::ReplyReceiver::kReplyLimit);
    EXPECT_TRUE(window.replyBox().text().startsWith(QString::fromStdString(head)));
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    if (!peakReset)
        GTEST_SKIP() << "the peak memory cannot be reset here";
    EXPECT_LT(growthKiB, 100ll << 10);
}

TEST_F(SearchTest, ClosingTheWindowWhileTheSearchConnectsEndsIt)
{
    // The page's host never answers its lookup; the user gives up and closes the window.
    support::FakeResolver silent(support::FakeResolver::Mode::NeverAnswer);
    bool ended = false;
    window.endProgram = [&ended] { ended = true; };
    QTimer::singleShot(100, &window, [this] { window.close(); });
    QElapsedTimer clock;
    clock.start();

    search(QStringLiteral("http://www.youtube.com/watch?v=1"), 0);

    EXPECT_TRUE(ended);
    EXPECT_LT(clock.elapsed(), LCWinsock::connectTimeout() / 4);
    EXPECT_EQ(silent.asked(), QStringList { QStringLiteral("www.youtube.com") });
    EXPECT_TRUE(notFound());
    EXPECT_EQ(window.hSock, -1);
}

} // namespace
