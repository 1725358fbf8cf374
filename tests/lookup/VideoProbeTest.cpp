// SPDX-License-Identifier: GPL-3.0-or-later
// The search's own steps, on a recording host over the real socket client and reply
// handler: what is written to the status line and when, the countdown, the end of the wait,
// and the markers. The window's side of the search is tested with the window itself.

#include "lookup/VideoProbe.h"

#include "FakeResolver.h"
#include "lookup/LCWinsock.h"
#include "lookup/ReplyReceiver.h"
#include "lookup/ReplyTextBox.h"
#include "platform/RegistryView.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestCertificates.h"
#include "support/TlsFront.h"
#include "support/WaitClocks.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
using lookup::SearchOutcome;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

class RecordingHost : public lookup::SearchHost {
public:
    QString addressText() const override { return address; }
    QString siteKey() const override { return site; }
    QString enterAddressText() const override { return QStringLiteral("Adres girin"); }
    QString badAddressText() const override { return QStringLiteral("Yanl\u0131\u015f adres"); }
    QString searchingText() const override { return QStringLiteral("Dosya aran\u0131yor.."); }
    QString foundText() const override { return QStringLiteral("Bulundu"); }
    QString notFoundText() const override { return QStringLiteral("Bulunamad\u0131"); }
    // Notes the reason it is asked for; the text itself is the window's.
    QString failureReasonText(const lookup::SearchFailureReason& reason) const override
    {
        reasons.push_back(reason);
        return reasonText;
    }
    mutable std::vector<lookup::SearchFailureReason> reasons;
    QString reasonText;

    void setStatus(const QString& text) override
    {
        statuses << text;
        if (onStatus)
            onStatus(text);
    }
    void setStatusPanelVisible(bool visible) override { panelVisible = visible; }
    void setAddEnabled(bool enabled) override { addEnabled = enabled; }

    lookup::LCWinsock::SocketLayer& socketLayer() override { return layer; }

    QString replyText() const override { return box.text(); }
    void clearReply() override { box.setText(QString()); }
    lookup::LCWinsock::NotifyTarget replyHandler() override { return receiver.notifyTarget(); }
    void flushReply() override { receiver.flush(); }

    platform::MessageBoxes& messageBoxes() override
    {
        return support::RecordingMessageBoxes::current();
    }
    const platform::RegistrySource& proxySettings() const override { return settings; }
    const lookup::LCWinsock::ConnectSettings& connectSettings() const override { return connect; }
    platform::EnvironmentRegistry settings;
    lookup::LCWinsock::ConnectSettings connect; // its resolver is the test's

    QString address;
    QString site = QStringLiteral("youtube.com");
    QStringList statuses;
    std::function<void(const QString&)> onStatus;
    bool panelVisible = false;
    bool addEnabled = true;
    // The host's own socket layer, as the window has one; socket is its hSock.
    lookup::LCWinsock::SocketLayer layer;
    int& socket = layer.hSock;
    lookup::ReplyText box;
    lookup::ReplyReceiver receiver { layer, box, {} };
};

QStringList countdown(const QStringList& statuses)
{
    QStringList lines;
    for (const QString& s : statuses) {
        if (s.startsWith(QStringLiteral("Dosya aran\u0131yor..")))
            lines << s;
    }
    return lines;
}

QString countdownLine(int remaining)
{
    return QStringLiteral("Dosya aran\u0131yor..... %1").arg(remaining);
}

class VideoProbeTest : public ::testing::Test {
protected:
    VideoProbeTest() { host.connect.resolver = names.resolver(); }

    void SetUp() override { support::RecordingMessageBoxes::current().boxes.clear(); }

    QString addressOn(const HttpTestServer& server, const char* path = "/watch?v=x&s=youtube.com")
    {
        return QString::fromStdString(server.url(path));
    }

    // No proxy unless a test sets one.
    support::EnvironmentGuard environment { support::kProxyVariables };
    support::FakeResolver names;
    RecordingHost host;
};

TEST(PlayerMarkers, AnyOfTheFourInExactLetterCase)
{
    struct Case {
        const char* reply;
        bool found;
    } const cases[] = {
        { "<a href=\"/watch?izle=12\">", true },
        { "<embed src=\"videoplayer2.swf\">", true },
        { "player.swf?file=/v/1.flv", true },
        { "/player2.swf?id=9", true },
        { "X-Player: player2.swf?v=1\r\n\r\n<html></html>", true },
        { "<html>no player here</html>", false },
        { "VIDEOPLAYER2.SWF ?IZLE= SWF?FILE= PLAYER2.SWF?", false },
        { "player2.swf", false },
        { "izle=", false },
        { "", false },
        // At the very start and end, inside each other, and after near misses.
        { "?izle=", true },
        { "videoplayer2.swf", true },
        { "swf?file=", true },
        { "player2.swf?", true },
        { "x?izle=", true },
        { "layer2.swf? ?izl= wf?file= ideoplayer2.swf videoplayer2.sw 2?2?2?", false },
        { "22222222videoplayer2.sw22222222f????????", false },
        { "????????????????swf?file", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup::hasPlayerMarker(QString::fromLatin1(c.reply)), c.found) << c.reply;
    // Every marker at every place of a page of other letters (some of them not Latin-1),
    // including across the blocks the reply is read in.
    const char* const markers[] = { "?izle=", "videoplayer2.swf", "swf?file=", "player2.swf?" };
    for (const char* marker : markers) {
        for (int at = 0; at <= 40; ++at) {
            QString page = QString(40, u'\u0131') + QString(40, QLatin1Char('2'));
            page.insert(at, QLatin1String(marker));
            EXPECT_TRUE(lookup::hasPlayerMarker(page)) << marker << " at " << at;
            page.remove(at, 1);
            EXPECT_FALSE(lookup::hasPlayerMarker(page)) << marker << " cut, at " << at;
        }
    }
}

TEST(EmptyReply, OnlyBlanksCount)
{
    EXPECT_TRUE(lookup::isEmptyReply(QString()));
    EXPECT_TRUE(lookup::isEmptyReply(QStringLiteral("      ")));
    EXPECT_FALSE(lookup::isEmptyReply(QStringLiteral("  \r\n  ")));
    EXPECT_FALSE(lookup::isEmptyReply(QStringLiteral("\n")));
    EXPECT_FALSE(lookup::isEmptyReply(QStringLiteral(" \t ")));
    EXPECT_FALSE(lookup::isEmptyReply(QStringLiteral(" x ")));
}

TEST_F(VideoProbeTest, SilentServerCountsDownToOneThenClosesTheSocket)
{
    // The reply comes only once the search has given up, and must not be read then.
    auto givenUp = std::make_shared<support::Gate>();
    HttpTestServer server([givenUp](const Request&) {
        return Reply::never().waitFor(givenUp).send("HTTP/1.0 200 OK\r\n\r\nplayer2.swf?");
    });
    host.address = addressOn(server);
    support::SteppingClock time;

    EXPECT_EQ(lookup::cmdGet_Click(host, time), SearchOutcome::NotFound);
    givenUp->open();

    QStringList expected;
    for (int remaining = 10; remaining >= 1; --remaining)
        expected << countdownLine(remaining);
    EXPECT_EQ(countdown(host.statuses), expected);
    EXPECT_EQ(time.sleeps, 10);
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Bulunamad\u0131"));
    EXPECT_EQ(host.statuses.at(host.statuses.size() - 2), QStringLiteral("Bulundu"));
    EXPECT_FALSE(host.addEnabled);
    EXPECT_TRUE(host.panelVisible);

    // The socket was closed, but hSock keeps its number.
    EXPECT_GT(host.socket, 0);
    EXPECT_FALSE(lookup::LCWinsock::isOpenSocket(host.socket));
    EXPECT_TRUE(server.waitForClientCloses(1, 5s));
    for (int i = 0; i < 20; ++i)
        support::handleEventsFor(50);
    EXPECT_TRUE(host.box.text().isEmpty());
}

TEST_F(VideoProbeTest, CountdownIsTheSameWhereverTheClockStands)
{
    HttpTestServer server([](const Request&) { return Reply::never(); });
    host.address = addressOn(server);
    // The count passes 2^32 milliseconds during the wait, where a 32-bit clock would wrap.
    support::SteppingClock time(0xFFFFFFFFll - 2500);

    lookup::cmdGet_Click(host, time);

    const QStringList lines = countdown(host.statuses);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), countdownLine(10));
    EXPECT_EQ(lines.last(), countdownLine(1));
}

// The ten seconds are a deadline fixed when the wait starts: a handler that runs inside the
// wait (one that takes 30 s, or 4.5 s, as the clock counts) uses them up, and the countdown
// goes on from where the time really is.
TEST_F(VideoProbeTest, AHandlerInsideTheWaitUsesUpItsSecondsAndNeverAddsAny)
{
    HttpTestServer server([](const Request&) { return Reply::never(); });
    host.address = addressOn(server);
    struct Case {
        const char* name;
        qint64 handlerRuns;
        QList<int> shown; // the countdown's values
    };
    const Case cases[] = {
        { "30 s: the search ends as soon as control comes back", 30000, { 10 } },
        { "4.5 s: the countdown goes on from 5", 4500, { 10, 5, 4, 3, 2, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.statuses.clear();
        support::SteppingClock time;
        QObject context;
        bool ran = false;
        host.onStatus = [&](const QString& text) {
            if (text == countdownLine(10))
                QMetaObject::invokeMethod(
                    &context,
                    [&] {
                        ran = true;
                        time.advance(c.handlerRuns);
                    },
                    Qt::QueuedConnection);
        };

        EXPECT_EQ(lookup::cmdGet_Click(host, time), SearchOutcome::NotFound);
        host.onStatus = nullptr;

        EXPECT_TRUE(ran);
        QStringList expected;
        for (const int remaining : c.shown)
            expected << countdownLine(remaining);
        EXPECT_EQ(countdown(host.statuses), expected);
        EXPECT_FALSE(lookup::LCWinsock::isOpenSocket(host.socket));
    }
}

TEST_F(VideoProbeTest, SleepsUntilTheNextSecondAtMost)
{
    HttpTestServer server([](const Request&) { return Reply::never(); });
    host.address = addressOn(server);
    support::SteppingClock time;
    std::vector<int> sleeps;
    time.onSleep = [&](int ms) { sleeps.push_back(ms); };

    lookup::cmdGet_Click(host, time, 3);

    EXPECT_EQ(sleeps, (std::vector<int> { 1000, 1000, 1000 }));
}

TEST_F(VideoProbeTest, StepsOfAFoundSearchInOrder)
{
    HttpTestServer server([](const Request&) {
        return Reply::http(200, "<embed src=\"/player2.swf?video_id=1\">", {}, "HTTP/1.0");
    });
    host.address = addressOn(server);
    support::FrozenClock time;

    EXPECT_EQ(lookup::cmdGet_Click(host, time), SearchOutcome::Found);

    EXPECT_FALSE(time.gaveUp());
    ASSERT_GE(host.statuses.size(), 2);
    EXPECT_EQ(host.statuses.first(),
        QStringLiteral("Ba\u011flant\u0131 kurulmaya \u00e7al\u0131\u015f\u0131yor...."));
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Bulundu"));
    for (const QString& line : countdown(host.statuses))
        EXPECT_EQ(line, countdownLine(10));
    EXPECT_TRUE(host.addEnabled);
    EXPECT_FALSE(host.panelVisible);
    EXPECT_EQ(host.socket, 0); // the server closed; the reply handler dropped it
    EXPECT_TRUE(host.box.text().startsWith(QStringLiteral("HTTP/1.0 200 OK\r\n")));

    ASSERT_EQ(server.requests().size(), 1u);
    const Request request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/watch?v=x&s=youtube.com");
    EXPECT_EQ(request.header("Host"), "127.0.0.1");
}

TEST_F(VideoProbeTest, ANewSearchEmptiesTheOldReply)
{
    HttpTestServer server([](const Request&) { return Reply::bytes("no player"); });
    host.address = addressOn(server);
    host.box.setText(QStringLiteral("player2.swf? from the search before"));
    support::FrozenClock time;

    EXPECT_EQ(lookup::cmdGet_Click(host, time), SearchOutcome::NotFound);
    EXPECT_EQ(host.box.text(), QStringLiteral("no player"));
}

TEST_F(VideoProbeTest, InputProblemsStopBeforeAnyConnection)
{
    HttpTestServer server;
    struct Case {
        const char* what;
        QString address;
        QString expectedBox;
        SearchOutcome outcome;
    } const cases[] = {
        { "empty address", QString(), QStringLiteral("Adres girin"), SearchOutcome::EmptyAddress },
        { "other site", addressOn(server, "/izlesene.com/x"),
            QStringLiteral("Yanl\u0131\u015f adres"), SearchOutcome::WrongSite },
        { "blanks and line breaks only", QStringLiteral(" \t\r\n "), QStringLiteral("Adres girin"),
            SearchOutcome::EmptyAddress },
        { "a control character left after the cleaning",
            addressOn(server, "/watch?v=x&s=youtube.com") + QChar(0x01),
            QStringLiteral("Yanl\u0131\u015f adres"), SearchOutcome::WrongSite },
        { "delete inside the address",
            addressOn(server, "/watch?v=x") + QChar(0x7f) + QStringLiteral("&s=youtube.com"),
            QStringLiteral("Yanl\u0131\u015f adres"), SearchOutcome::WrongSite },
        { "a line tabulation (not a blank to drop)",
            QChar(0x0b) + addressOn(server, "/watch?v=x&s=youtube.com"),
            QStringLiteral("Yanl\u0131\u015f adres"), SearchOutcome::WrongSite },
        { "a C1 control (next line)",
            addressOn(server, "/watch?v=x") + QChar(0x85) + QStringLiteral("&s=youtube.com"),
            QStringLiteral("Yanl\u0131\u015f adres"), SearchOutcome::WrongSite },
    };
    auto& boxes = support::RecordingMessageBoxes::current().boxes;
    for (const Case& c : cases) {
        boxes.clear();
        host.address = c.address;
        host.addEnabled = true;
        host.panelVisible = false;
        host.statuses.clear();
        support::SteppingClock time;

        EXPECT_EQ(lookup::cmdGet_Click(host, time), c.outcome) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, c.expectedBox) << c.what;
        EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Information) << c.what;
        EXPECT_FALSE(host.addEnabled) << c.what;
        EXPECT_TRUE(host.panelVisible) << c.what;
        EXPECT_TRUE(host.statuses.isEmpty()) << c.what;
        EXPECT_EQ(time.sleeps, 0) << c.what;
    }
    boxes.clear();
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(VideoProbeTest, UnreachableAddressEndsAtOnce)
{
    int closedPort = 0;
    {
        HttpTestServer gone;
        closedPort = gone.port();
    }
    host.address = QStringLiteral("http://127.0.0.1:%1/youtube.com").arg(closedPort);
    support::SteppingClock time;

    EXPECT_EQ(lookup::cmdGet_Click(host, time), SearchOutcome::NotFound);
    EXPECT_EQ(host.socket, -1);
    EXPECT_EQ(time.sleeps, 0);
    EXPECT_TRUE(countdown(host.statuses).isEmpty());
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Bulunamad\u0131"));
}

TEST_F(VideoProbeTest, SearchGoesThroughTheProxyInEveryForm)
{
    const auto answer = [](const Request&) {
        return Reply::http(200, "<embed src=\"/player2.swf?video_id=1\">", {}, "HTTP/1.0");
    };
    HttpTestServer v4(answer);
    std::unique_ptr<HttpTestServer> v6;
    try {
        v6 = std::make_unique<HttpTestServer>(answer, HttpTestServer::Loopback::IPv6);
    } catch (const std::runtime_error&) {
        // No IPv6 loopback here: the IPv6 form is left out.
    }
    struct Case {
        std::string value;
        const HttpTestServer* server;
        const char* hostLine;
    };
    const std::string p4 = std::to_string(v4.port());
    std::vector<Case> cases = {
        { "http://127.0.0.1:" + p4, &v4, "127.0.0.1" },
        { "http://127.0.0.1:" + p4 + "/", &v4, "127.0.0.1" },
        { "127.0.0.1:" + p4, &v4, "127.0.0.1" },
        { "http://kullanici:gizli@127.0.0.1:" + p4, &v4, "127.0.0.1" },
    };
    if (v6)
        cases.push_back({ "http://[::1]:" + std::to_string(v6->port()), v6.get(), "[::1]" });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        environment.setOrUnset("http_proxy", c.value.c_str());
        host.address = QStringLiteral("www.youtube.com/watch?v=1");
        const std::size_t before = c.server->requests().size();
        support::FrozenClock time;

        EXPECT_EQ(lookup::cmdGet_Click(host, time), SearchOutcome::Found);
        EXPECT_FALSE(time.gaveUp());
        ASSERT_EQ(c.server->requests().size(), before + 1);
        const Request request = c.server->requests().back();
        EXPECT_EQ(request.target, "http://www.youtube.com/watch?v=1");
        EXPECT_EQ(request.header("Host"), c.hostLine);
        EXPECT_EQ(request.raw.find("gizli"), std::string::npos);
    }
    // The page's host is the proxy's business; the proxy was given as an address.
    EXPECT_TRUE(names.asked().isEmpty());
}

// A proxy named https:// is spoken to over TLS, its certificate checked and the login
// inside; it is never spoken to in clear, not even when its value cannot be read, and a
// certificate from an authority the search does not trust stops the search before anything
// is sent.
TEST_F(VideoProbeTest, AnHttpsProxyIsSpokenToOverTls)
{
    support::TestAuthority authority;
    support::TestAuthority stranger("Somebody Else's CA");
    host.connect.trust.authorities = authority.certificatePem();
    HttpTestServer proxy([](const Request&) {
        return Reply::http(200, "<embed src=\"/player2.swf?video_id=1\">", {}, "HTTP/1.0");
    });
    const support::TlsFront trusted(authority.issue({}, { "127.0.0.1" }), proxy.port());
    const support::TlsFront untrusted(stranger.issue({}, { "127.0.0.1" }), proxy.port());
    struct Case {
        const char* what;
        std::string value;
        SearchOutcome outcome;
        lookup::SearchFailure reason; // when not found
    } const cases[] = {
        { "trusted, with a login",
            "https://kullanici:gizli@127.0.0.1:" + std::to_string(trusted.port()),
            SearchOutcome::Found, lookup::SearchFailure::Unknown },
        { "in capitals, a trailing /", "HTTPS://127.0.0.1:" + std::to_string(trusted.port()) + "/",
            SearchOutcome::Found, lookup::SearchFailure::Unknown },
        { "an unknown authority", "https://127.0.0.1:" + std::to_string(untrusted.port()),
            SearchOutcome::NotFound, lookup::SearchFailure::CertificateRefused },
        { "a port that is no number", "https://127.0.0.1:notaport/", SearchOutcome::NotFound,
            lookup::SearchFailure::Unknown },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        environment.set("http_proxy", QByteArray::fromStdString(c.value));
        host.address = QStringLiteral("www.youtube.com/watch?v=1");
        host.reasons.clear();
        support::FrozenClock time;
        EXPECT_EQ(lookup::cmdGet_Click(host, time), c.outcome);
        if (c.outcome == SearchOutcome::NotFound) {
            ASSERT_EQ(host.reasons.size(), 1u);
            EXPECT_EQ(host.reasons.front().kind, c.reason);
        }
    }
    EXPECT_EQ(trusted.handshakes(), 2);
    EXPECT_EQ(untrusted.handshakes(), 0);
    EXPECT_TRUE(untrusted.waitForHandshakes(1, 5000));
    ASSERT_EQ(proxy.requests().size(), 2u);
    EXPECT_EQ(proxy.requests()[0].target, "http://www.youtube.com/watch?v=1");
    EXPECT_EQ(proxy.requests()[0].header("Proxy-Authorization"),
        "Basic " + QByteArray("kullanici:gizli").toBase64().toStdString());
    EXPECT_FALSE(proxy.requests()[1].hasHeader("Proxy-Authorization"));
    EXPECT_TRUE(names.asked().isEmpty());
}

TEST_F(VideoProbeTest, UnusableProxyEndsAtOnce)
{
    environment.setOrUnset("http_proxy", "http://127.0.0.1:notaport/");
    host.address = QStringLiteral("www.youtube.com/watch?v=1");
    support::SteppingClock time;

    EXPECT_EQ(lookup::cmdGet_Click(host, time), SearchOutcome::NotFound);
    EXPECT_EQ(host.socket, -1);
    EXPECT_EQ(time.sleeps, 0);
}

} // namespace
