// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLog.h"

#include "download/DownLoad.h"
#include "platform/InternetTransfer.h"
#include "platform/Network.h"
#include "platform/TimeOfDay.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/Pattern.h"
#include "support/PlantedEntries.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

using namespace download;

using support::BodySource;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

using support::contentOf;
using support::writeFile;

using support::pattern;

// The log of a GetFileInformation that connected but got no readable response head.
const QStringList kNoHeadLog = { "StatusChange: Initiating Connection.",
    "StatusChange: Connection Accepted, Retrieving File Information.",
    "DLError: Error Reading File Headers.", "StatusChange: Error Reading File Headers!",
    "DLECode: 3" };

std::string head(int status, const std::string& version = "HTTP/1.1",
    const std::string& extra = "Connection: close\r\n")
{
    return version + " " + std::to_string(status) + " " + support::reasonPhrase(status) + "\r\n"
        + extra + "\r\n";
}

// A control wired to a log, saving into a temporary folder, with a time of day the test
// sets (the transfer texts then come out the same on every run) and the connection state
// the test chooses, or else the machine's.
class DownLoadTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log.attach(control);
        control.setSaveLocation(target());
        // A test that goes wrong ends in seconds, not minutes.
        control.I1().setHeadTimeout(10000);
        control.I1().setStallTimeout(10000);
    }

    QString target(const QString& name = "file.flv") const { return dir.path() + "/" + name; }

    // Serves `body` at every address, with Range support.
    void serve(const QByteArray& body, const std::string& version = "HTTP/1.1")
    {
        const std::string bytes = body.toStdString();
        server.setHandler([bytes, version](const Request& request) {
            return Reply::ranged(request, BodySource::fromString(bytes), false, {}, version);
        });
    }

    void fetch(const std::string& path = "/video.flv")
    {
        control.setURL(QString::fromStdString(server.url(path)));
        control.GetFileInformation();
        control.DownLoad();
    }

    // Cleared: the test program may point them at a dead port.
    support::EnvironmentGuard proxyVariables { "http_proxy", "HTTP_PROXY", "https_proxy",
        "HTTPS_PROXY", "no_proxy", "NO_PROXY" };
    HttpTestServer server;
    QTemporaryDir dir;
    float now = 5000;
    bool systemClock = false; // the machine's time of day instead of `now`
    std::optional<bool> online;
    DownLoad control { DownLoadServices {
        [this] { return systemClock ? platform::timeOfDay() : now; },
        [this](std::uint32_t* flags) {
            return online ? platform::connectedStateFor(*online, flags)
                          : platform::InternetGetConnectedState(flags);
        } } };
    EventLog log;
};

TEST_F(DownLoadTransfer, WholeFileGivesItsEventsInOrderAndTheExactBytes)
{
    const QByteArray body = pattern(0, 3000);
    serve(body);
    fetch();

    EXPECT_EQ(contentOf(target()), body);
    // The clock stands still one second after the start, so the rate is the byte count.
    const QStringList chunk1 = { "Rate: 1 KB/S", "TimeLeft: 2 saniye", "RecievedBytes: 1024",
        "Percent: 34", "StatusChange: Recieving File, Inputting DATA to File." };
    const QStringList chunk2 = { "Rate: 2 KB/S", "TimeLeft: 0 saniye", "RecievedBytes: 2048",
        "Percent: 68", "StatusChange: Recieving File, Inputting DATA to File." };
    const QStringList lastBytes = { "Rate: 2.93 KB/S", "TimeLeft: 0 saniye", "RecievedBytes: 3000",
        "Percent: 100", "StatusChange: Recieving File, Inputting DATA to File." };
    QStringList expected = { "StatusChange: Initiating Connection.",
        "StatusChange: Connection Accepted, Retrieving File Information.",
        "StatusChange: Retrieving File Information Complete!",
        "StatusChange: Opening " + target() + " For DATA Input." };
    // The third chunk holds 952 bytes, so the loop reads once more and gets the empty end.
    expected << chunk1 << chunk2 << lastBytes << lastBytes << "DLComplete"
             << "StatusChange: Download Successful!";
    EXPECT_EQ(log.lines, expected);
    EXPECT_FALSE(control.InDL());
    EXPECT_TRUE(control.FileExists());
    EXPECT_TRUE(control.ResumeSupported());
    EXPECT_TRUE(control.AResume());
    EXPECT_EQ(control.Filesize(), 3000);
}

TEST_F(DownLoadTransfer, LargeFileWithBigChunksArrivesWholeWithRisingPercentages)
{
    constexpr std::uint64_t size = 6 * 1024 * 1024 + 123;
    server.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(size)); });
    systemClock = true;
    control.setCHUNK(65536);
    fetch();

    const QByteArray file = contentOf(target());
    ASSERT_EQ(file.size(), static_cast<qsizetype>(size));
    EXPECT_EQ(file, pattern(0, size));
    const QStringList percents = log.of("Percent");
    ASSERT_FALSE(percents.isEmpty());
    for (int i = 1; i < percents.size(); ++i)
        EXPECT_LE(percents[i - 1].toInt(), percents[i].toInt());
    EXPECT_GE(percents.first().toInt(), 0);
    EXPECT_EQ(percents.last(), "100");
    EXPECT_EQ(log.of("DLComplete").size(), 1);
}

TEST_F(DownLoadTransfer, HttpOneZeroAnswerLeavesResumeSupportedAsItWas)
{
    serve("abc", "HTTP/1.0");
    fetch();
    EXPECT_FALSE(control.ResumeSupported());
    EXPECT_EQ(contentOf(target()), QByteArray("abc"));
}

struct RefusalCase {
    const char* name;
    int status;
    QStringList events;
    bool fileExists;
    bool resumeSupported;
};

class DownLoadRefusal : public DownLoadTransfer,
                        public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(DownLoadRefusal, RaisesItsGroupAndSetsTheFlags)
{
    const RefusalCase& c = GetParam();
    // A first good answer sets Filesize and ResumeSupported, so the refusal's changes show.
    serve(pattern(0, 3000));
    control.setURL(QString::fromStdString(server.url("/good.flv")));
    control.GetFileInformation();
    ASSERT_EQ(control.Filesize(), 3000);
    ASSERT_TRUE(control.ResumeSupported());

    server.setHandler([&c](const Request&) { return Reply::http(c.status, "refused page"); });
    log.clear();
    control.GetFileInformation();
    QStringList expected = { "StatusChange: Initiating Connection.",
        "StatusChange: Connection Accepted, Retrieving File Information." };
    expected << c.events;
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(control.FileExists(), c.fileExists);
    EXPECT_EQ(control.ResumeSupported(), c.resumeSupported);
    EXPECT_EQ(control.AResume(), c.resumeSupported);
    EXPECT_EQ(control.Filesize(), 0);

    // The refused request was dropped: a DownLoad that follows fails with code 1.
    log.clear();
    control.DownLoad();
    EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
    EXPECT_EQ(contentOf(target()), QByteArray());
    EXPECT_TRUE(control.InDL()) << "InDL stays true after a failure";
}

INSTANTIATE_TEST_SUITE_P(Answers, DownLoadRefusal,
    ::testing::Values(RefusalCase { "Unauthorized", 401,
                          { "StatusChange: Unauthorized Access, Download Terminated!",
                              "DLECode: 401", "DLError: Unauthorized Access!" },
                          true, false },
        RefusalCase { "Forbidden", 403,
            { "StatusChange: Access Denied, Download Terminated!", "DLECode: 403",
                "DLError: Access Denied!" },
            true, false },
        RefusalCase { "NotFound", 404,
            { "DLError: File Not Found!", "StatusChange: File Not Found!", "DLECode: 2" }, false,
            true }),
    [](const auto& info) { return std::string(info.param.name); });

class DownLoadOtherAnswer : public DownLoadTransfer, public ::testing::WithParamInterface<int> { };

TEST_P(DownLoadOtherAnswer, CountsAsSuccessAndItsBodyBecomesTheFile)
{
    const int status = GetParam();
    server.setHandler([status](const Request&) { return Reply::http(status, "whatever body"); });
    fetch();
    EXPECT_EQ(contentOf(target()), QByteArray("whatever body"));
    EXPECT_EQ(log.of("DLComplete").size(), 1);
    EXPECT_TRUE(log.of("DLECode").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, DownLoadOtherAnswer, ::testing::Values(200, 206, 302, 500));

// A body without Content-Length ends with the connection or with its last chunk; either is
// read to its end, whatever length an earlier answer announced. While the length is unknown
// each chunk raises Rate, an empty TimeLeft, RecievedBytes and StatusChange, never Percent.
TEST_F(DownLoadTransfer, AStreamWithoutALengthIsReadToItsEndWhateverCameBefore)
{
    const struct {
        const char* name;
        Reply::Framing framing;
        bool afterAnotherLength;
    } cases[] = {
        { "ended by the close, first", Reply::Framing::CloseDelimited, false },
        { "ended by the close, after a length", Reply::Framing::CloseDelimited, true },
        { "chunked, first", Reply::Framing::Chunked, false },
        { "chunked, after a length", Reply::Framing::Chunked, true },
    };
    const QByteArray body = pattern(0, 5000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownLoad fresh { DownLoadServices { [this] { return now; } } };
        fresh.I1().setHeadTimeout(10000);
        fresh.setSaveLocation(target(QStringLiteral("stream.flv")));
        if (c.afterAnotherLength) {
            serve(pattern(0, 3000));
            fresh.setURL(QString::fromStdString(server.url("/first.flv")));
            fresh.GetFileInformation();
            fresh.DownLoad();
            ASSERT_EQ(fresh.Filesize(), 3000);
        }
        const Reply::Framing framing = c.framing;
        const std::string bytes = body.toStdString();
        server.setHandler([framing, bytes](const Request& request) {
            return Reply::unsized(request, BodySource::fromString(bytes), framing)
                .throttle(1500, std::chrono::milliseconds(0));
        });
        EventLog events;
        events.attach(fresh);
        fresh.setURL(QString::fromStdString(server.url("/stream.flv")));
        fresh.GetFileInformation();
        EXPECT_EQ(fresh.Filesize(), 0) << "unknown, never the earlier answer's size";
        EXPECT_EQ(events.lines.last(), "StatusChange: Retrieving File Information Complete!");
        fresh.DownLoad();

        EXPECT_EQ(contentOf(target(QStringLiteral("stream.flv"))), body);
        EXPECT_TRUE(events.of("DLECode").isEmpty());
        EXPECT_TRUE(events.of("Percent").isEmpty());
        EXPECT_EQ(events.of("RecievedBytes"),
            QStringList({ "1024", "2048", "3072", "4096", "5000", "5000" }));
        EXPECT_EQ(events.of("TimeLeft"), QStringList(6, QString()));
        // One chunk's events, in their order.
        const qsizetype opened = events.lines.indexOf(
            "StatusChange: Opening " + target(QStringLiteral("stream.flv")) + " For DATA Input.");
        ASSERT_GE(opened, 0);
        EXPECT_EQ(events.lines.mid(opened + 1, 4),
            QStringList({ "Rate: 1 KB/S", "TimeLeft: ", "RecievedBytes: 1024",
                "StatusChange: Recieving File, Inputting DATA to File." }));
        EXPECT_EQ(events.of("DLComplete").size(), 1);
        EXPECT_EQ(fresh.LastTransfer().kind, download::TransferEnd::Kind::Complete);
        EXPECT_EQ(fresh.LastTransfer().length, 0);
        EXPECT_EQ(fresh.LastTransfer().held, 5000);
    }
}

// A length that is there but no number is no answer the control can use; one that is
// missing is no failure (above). The transfer itself refuses some such heads before the
// control sees them: no head came, as far as the control can tell.
TEST_F(DownLoadTransfer, ALengthThatIsNoNumberFailsTheHeadersWithCode3)
{
    using Kind = download::TransferEnd::Kind;
    const struct {
        const char* length;
        Kind kind;
        int status;
    } cases[] = {
        { "12 34", Kind::BadHead, 200 },
        { "abc", Kind::NoHead, 0 },
        { "-5", Kind::NoHead, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string extra = std::string("Content-Length: ") + c.length + "\r\n";
        server.setHandler(
            [extra](const Request&) { return Reply::bytes(head(200, "HTTP/1.1", extra)); });
        log.clear();
        control.setURL(QString::fromStdString(server.url("/x.flv")));
        control.GetFileInformation();
        EXPECT_EQ(log.lines, kNoHeadLog);
        EXPECT_EQ(control.LastTransfer().kind, c.kind);
        EXPECT_EQ(control.LastTransfer().status, c.status);
        EXPECT_EQ(control.LastTransfer().code, 3);
    }
}

TEST_F(DownLoadTransfer, EmptyBodyFailsWithCode1AndLeavesAnEmptyFile)
{
    serve(QByteArray());
    fetch();
    EXPECT_EQ(control.Filesize(), 0);
    EXPECT_EQ(log.of("Rate").size(), 0) << "the remaining-time division fails before any event";
    EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
    EXPECT_TRUE(QFile::exists(target()));
    EXPECT_EQ(contentOf(target()), QByteArray());
}

TEST_F(DownLoadTransfer, OneByteFinalChunkEndsTheLoopAfterBeingWritten)
{
    const QByteArray body = pattern(0, 2049);
    serve(body);
    fetch();
    EXPECT_EQ(contentOf(target()), body);
    EXPECT_EQ(log.of("RecievedBytes"), QStringList({ "1024", "2048", "2049" }));
    EXPECT_EQ(log.of("DLComplete").size(), 1);
}

TEST_F(DownLoadTransfer, ServerHangingUpMidBodyGivesCode1AndKeepsTheBytesSoFar)
{
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(10000)).cutAfterBodyBytes(5000);
    });
    fetch();
    EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
    EXPECT_EQ(log.of("DLComplete").size(), 0);
    EXPECT_EQ(contentOf(target()), pattern(0, 5000));
    EXPECT_TRUE(control.InDL());
}

TEST_F(DownLoadTransfer, BodyThatStallsFailsWithCode1AfterTheBytesThatCame)
{
    server.setHandler([](const Request&) {
        return Reply::bytes(
            head(200, "HTTP/1.1", "Content-Length: 5000\r\n") + std::string(100, 'x'))
            .endWith(Reply::Ending::HoldOpen);
    });
    control.I1().setStallTimeout(200);
    fetch();
    // The 100 bytes that came are written and reported; then the stall is the failure.
    EXPECT_EQ(log.of("RecievedBytes"), QStringList({ "100" }));
    EXPECT_EQ(log.lines.mid(log.lines.size() - 3),
        QStringList({ "DLError: Error Downloading File from : " + control.URL(),
            "StatusChange: Download Aborted Due To Error In Download!", "DLECode: 1" }));
    EXPECT_EQ(log.of("DLComplete").size(), 0);
    EXPECT_EQ(contentOf(target()), QByteArray(100, 'x'));
}

TEST_F(DownLoadTransfer, HeadThatNeverComesGivesCode3ThenTheBodyGivesCode1)
{
    server.setHandler([](const Request&) { return Reply::never(); });
    control.I1().setHeadTimeout(200);
    control.setURL(QString::fromStdString(server.url("/x.flv")));
    control.GetFileInformation();
    EXPECT_EQ(log.lines, kNoHeadLog);
    EXPECT_EQ(control.Filesize(), 0);

    log.clear();
    control.DownLoad();
    EXPECT_EQ(log.lines,
        QStringList({ "StatusChange: Opening " + target() + " For DATA Input.",
            "DLError: Error Downloading File from : " + control.URL(),
            "StatusChange: Download Aborted Due To Error In Download!", "DLECode: 1" }));
}

TEST_F(DownLoadTransfer, CancelFromATimerWhileTheBodyIsSlowIsHonouredAfterThatChunk)
{
    // The window's timer starts when the first KiB is reported, and the server holds the
    // rest of the body until the timer has fired and cancelled: it fires while the chunk
    // loop waits for the second chunk, however slow the machine.
    constexpr std::uint64_t size = 20 * 1024;
    auto timerFired = std::make_shared<support::Gate>();
    server.setHandler([timerFired](const Request&) {
        const BodySource body = BodySource::pattern(size);
        return Reply::bytes(
            head(200, "HTTP/1.1",
                "Content-Length: " + std::to_string(size) + "\r\nConnection: close\r\n"))
            .stream(body, 0, 1024)
            .waitFor(timerFired)
            .stream(body, 1024, size - 1024);
    });
    control.setURL(QString::fromStdString(server.url("/x.flv")));
    control.GetFileInformation();
    log.clear();
    QObject::connect(&control, &DownLoadControl::RecievedBytes, &control, [&](qint64 bytes) {
        if (bytes == 1024)
            QTimer::singleShot(1, &control, [&] {
                control.Cancel();
                timerFired->open();
            });
    });
    control.DownLoad();

    EXPECT_EQ(log.lines.mid(log.lines.size() - 2),
        QStringList({ "DLECode: 4", "StatusChange: Cancelled." }));
    const int cancelling = log.lines.indexOf("StatusChange: Cancelling..");
    EXPECT_GT(cancelling, log.lines.indexOf("RecievedBytes: 1024"));
    EXPECT_LT(cancelling, log.lines.indexOf("RecievedBytes: 2048"));
    EXPECT_EQ(log.of("RecievedBytes"), QStringList({ "1024", "2048" }));
    EXPECT_EQ(contentOf(target()), pattern(0, 2048));
    EXPECT_EQ(timerFired->expiredCount(), 0);
}

// A host that will not wait for the next check drops the request after its cancel: a wait
// for a head or for body bytes that are slow to come then ends at once, honouring the cancel
// with its usual events, and the file keeps what it held.
TEST_F(DownLoadTransfer, ACancelWithItsRequestDroppedEndsAWaitAtOnce)
{
    constexpr std::uint64_t size = 20 * 1024;
    struct Case {
        const char* name;
        bool resume; // DLResume of a partial file of 1024 bytes instead of DownLoad
        bool headHeld; // the server holds the head, else the body after its first KiB
        const char* cancelledText;
        std::optional<QByteArray> file; // what the target holds afterwards; none: no file
    };
    const Case cases[] = {
        { "the head", false, true, "StatusChange: cancelled.", std::nullopt },
        { "the body", false, false, "StatusChange: Cancelled.", pattern(0, 1024) },
        { "a resume's head", true, true, "StatusChange: Cancelled.", pattern(0, 1024) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target());
        auto gate = std::make_shared<support::Gate>(std::chrono::seconds(30));
        const bool holdHead = c.headHeld;
        const bool resume = c.resume;
        server.setHandler([gate, holdHead, resume](const Request& request) {
            const BodySource body = BodySource::pattern(size);
            // The resume's first request, for the head that DLResume relies on, is answered.
            if (resume && !request.hasHeader("Range"))
                return Reply::ranged(request, body);
            Reply reply;
            if (holdHead)
                reply.waitFor(gate);
            reply.send(head(200, "HTTP/1.1",
                "Content-Length: " + std::to_string(size) + "\r\nConnection: close\r\n"));
            reply.stream(body, 0, 1024).waitFor(gate).stream(body, 1024, size - 1024);
            return reply;
        });
        control.setURL(QString::fromStdString(server.url("/x.flv")));
        if (c.resume) {
            writeFile(target(), pattern(0, 1024));
            control.GetFileInformation();
            control.DropAnswer();
        }
        log.clear();
        // Once the server holds the request, the host cancels and drops it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &control, [&] {
            if (gate->waitingCount() == 0)
                return;
            poll.stop();
            control.Cancel();
            control.DropAnswer();
        });
        poll.start(5);
        QElapsedTimer took;
        took.start();
        if (c.resume)
            control.DLResume();
        else if (c.headHeld)
            control.GetFileInformation();
        else {
            control.GetFileInformation();
            control.DownLoad();
        }

        EXPECT_LT(took.elapsed(), 10000); // the server would have held it 30 s
        EXPECT_EQ(log.lines.mid(log.lines.size() - 2),
            QStringList({ "DLECode: 4", QString::fromLatin1(c.cancelledText) }));
        EXPECT_EQ(control.LastTransfer().kind, download::TransferEnd::Kind::Cancelled);
        EXPECT_FALSE(control.CCancel());
        if (c.file)
            EXPECT_EQ(contentOf(target()), *c.file);
        else
            EXPECT_FALSE(QFile::exists(target()));
        gate->open();
    }
}

TEST_F(DownLoadTransfer, CancelWhileIdleMakesTheNextDownLoadReturnSilently)
{
    serve(pattern(0, 3000));
    control.Cancel();
    log.clear();
    control.DownLoad();
    control.DLResume();
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_TRUE(control.CCancel()) << "the request stays pending";
    EXPECT_FALSE(QFile::exists(target()));

    // GetFileInformation consumes it without a word about it.
    fetch();
    EXPECT_FALSE(control.CCancel());
    EXPECT_TRUE(log.of("DLECode").isEmpty());
    EXPECT_EQ(log.of("DLComplete").size(), 1);
}

TEST_F(DownLoadTransfer, CancelDuringTheRequestWaitIsReportedAsLowerCaseCancelled)
{
    // The head comes only once the window's timer has cancelled, so the cancel arrives
    // during the wait for it.
    auto cancelled = std::make_shared<support::Gate>();
    server.setHandler([cancelled](const Request&) {
        return Reply()
            .waitFor(cancelled)
            .send(head(200, "HTTP/1.1", "Content-Length: 3000\r\nConnection: close\r\n"))
            .stream(BodySource::pattern(3000), 0, 3000);
    });
    control.setURL(QString::fromStdString(server.url("/x.flv")));
    QTimer::singleShot(1, &control, [&] {
        control.Cancel();
        cancelled->open();
    });
    control.GetFileInformation();
    EXPECT_EQ(log.lines,
        QStringList({ "StatusChange: Initiating Connection.", "StatusChange: Cancelling..",
            "StatusChange: Connection Accepted, Retrieving File Information.", "DLECode: 4",
            "StatusChange: cancelled." }));
    EXPECT_FALSE(control.CCancel());
    EXPECT_FALSE(control.FileExists());
}

// Small chunks reach the file in blocks; wherever the body is cut, around and across the
// block boundaries, the file holds exactly the bytes reported (a lone last byte of a cut
// body is never handed out, so the end cannot look complete).
TEST_F(DownLoadTransfer, BodyCutAnywhereLeavesExactlyTheBytesThatCame)
{
    for (const std::size_t cut : { std::size_t(1), std::size_t(65535), std::size_t(65536),
             std::size_t(65537), std::size_t(150001) }) {
        SCOPED_TRACE(cut);
        server.setHandler([cut](const Request& request) {
            return Reply::ranged(request, BodySource::pattern(200000)).cutAfterBodyBytes(cut);
        });
        log.clear();
        fetch();
        EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
        const QStringList reported = log.of("RecievedBytes");
        const std::size_t held = reported.isEmpty() ? 0 : reported.last().toULongLong();
        EXPECT_GE(held + 1, cut);
        EXPECT_EQ(contentOf(target()), pattern(0, held));
    }
}

TEST_F(DownLoadTransfer, WhilePausedTheFileHoldsEveryByteReceived)
{
    serve(pattern(0, 100000));
    control.setCHUNK(4096);
    qint64 received = 0;
    QObject::connect(&control, &DownLoadControl::RecievedBytes, &control,
        [&](qint64 bytes) { received = bytes; });
    bool paused = false;
    QObject::connect(&control, &DownLoadControl::RecievedBytes, &control, [&](qint64 bytes) {
        if (bytes == 8192 && !paused) {
            paused = true;
            control.Pause(true);
        }
    });
    QByteArray whilePaused;
    QObject::connect(&control, &DownLoadControl::StatusChange, &control, [&](const QString& text) {
        if (text == "Paused." && whilePaused.isEmpty()) {
            whilePaused = contentOf(target());
            EXPECT_EQ(received, 8192);
            control.Pause(false);
        }
    });
    fetch();
    EXPECT_EQ(whilePaused, pattern(0, 8192));
    EXPECT_EQ(contentOf(target()), pattern(0, 100000));
    EXPECT_EQ(log.of("DLComplete").size(), 1);
}

TEST_F(DownLoadTransfer, CancelDuringTheChunkLoopIsReportedAsCancelled)
{
    serve(pattern(0, 5000));
    bool cancelled = false;
    QObject::connect(&control, &DownLoadControl::RecievedBytes, &control, [&](qint64 bytes) {
        if (bytes == 1024 && !cancelled) {
            cancelled = true;
            control.Cancel();
        }
    });
    fetch();
    EXPECT_EQ(log.lines.mid(log.lines.size() - 5),
        QStringList({ "StatusChange: Cancelling..", "Percent: 20",
            "StatusChange: Recieving File, Inputting DATA to File.", "DLECode: 4",
            "StatusChange: Cancelled." }));
    EXPECT_EQ(log.of("DLECode"), QStringList({ "4" }));
    EXPECT_EQ(log.of("DLComplete").size(), 0);
    EXPECT_TRUE(control.InDL());
    EXPECT_FALSE(control.CCancel());
    EXPECT_EQ(contentOf(target()), pattern(0, 1024));

    // The next complete transfer clears InDL.
    fetch();
    EXPECT_FALSE(control.InDL());
    EXPECT_EQ(contentOf(target()), pattern(0, 5000));
}

TEST_F(DownLoadTransfer, PauseBeforeDownLoadWaitsAfterTheFirstChunkUntilUnpaused)
{
    const QByteArray body = pattern(0, 3000);
    serve(body);
    control.Pause(true);
    control.setURL(QString::fromStdString(server.url("/x.flv")));
    control.GetFileInformation();
    log.clear();
    QTimer::singleShot(250, &control, [this] { control.Pause(false); });
    control.DownLoad();

    EXPECT_EQ(contentOf(target()), body);
    const int firstPaused = log.lines.indexOf("StatusChange: Paused.");
    const int unpausing = log.lines.indexOf("StatusChange: Unpausing");
    ASSERT_GT(firstPaused, 0);
    ASSERT_GT(unpausing, firstPaused);
    EXPECT_EQ(log.lines.indexOf("RecievedBytes: 1024"), firstPaused - 3)
        << "the wait starts right after the first chunk's events";
    EXPECT_EQ(log.lines.indexOf("RecievedBytes: 2048"), unpausing + 4)
        << "one more turn reports Paused., then the next chunk follows";
    EXPECT_EQ(log.lines.at(unpausing + 1), "StatusChange: Paused.");
    EXPECT_EQ(log.of("DLComplete").size(), 1);
}

TEST_F(DownLoadTransfer, ExistingTargetIsReplacedEvenWithPromptOverwrite)
{
    ASSERT_TRUE(writeFile(target(), QByteArray(10000, 'o')));
    control.setPromptOverwrite(true);
    serve("new");
    fetch();
    EXPECT_EQ(contentOf(target()), QByteArray("new"));
}

// A pipe at the save location is left alone and fails the transfer at once, like any file
// that cannot be opened: it is never opened for writing, so nothing waits for a reader.
TEST_F(DownLoadTransfer, APipeAtTheTargetFailsWithoutWaiting)
{
    support::PlantedFifo pipe(target());
    ASSERT_TRUE(pipe.created());
    serve("body");
    fetch();
    pipe.stop();
    EXPECT_FALSE(pipe.heldUp()) << "the download waited on the pipe";
    EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
    EXPECT_EQ(log.of("DLError"), QStringList({ "Error Downloading File from : " + control.URL() }));
    EXPECT_TRUE(log.of("StatusChange").filter("Opening").isEmpty());
    EXPECT_TRUE(log.of("DLComplete").isEmpty());
    EXPECT_TRUE(support::isFifo(target()));
}

// An existing entry at the save location goes before writing; a link goes as the link
// itself. What it points at is never opened: a file of the user's keeps its content, and
// nothing is made where a dangling link points.
TEST_F(DownLoadTransfer, ALinkAtTheTargetIsReplacedAndWhatItPointsAtIsUntouched)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString usersFile = elsewhere.path() + "/notes.txt";
    ASSERT_TRUE(writeFile(usersFile, "the user's own words"));
    const QString nowhere = elsewhere.path() + "/made through the link";
    serve("fresh body");
    for (const QString& pointsAt : { usersFile, nowhere }) {
        SCOPED_TRACE(pointsAt.toStdString());
        ASSERT_TRUE(support::plantLink(target(), pointsAt));
        log.clear();
        fetch();
        EXPECT_EQ(log.of("DLComplete").size(), 1);
        EXPECT_FALSE(QFileInfo(target()).isSymLink());
        EXPECT_EQ(contentOf(target()), QByteArray("fresh body"));
        ASSERT_TRUE(QFile::remove(target()));
    }
    EXPECT_EQ(contentOf(usersFile), QByteArray("the user's own words"));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(DownLoadTransfer, KeepTypeSavesUnderTheAddressExtension)
{
    serve("flv bytes");
    control.setSaveLocation(target("clip.tmp"));
    control.setKeepType(true);
    fetch("/video.flv");
    EXPECT_EQ(contentOf(target("clip.flv")), QByteArray("flv bytes"));
    EXPECT_FALSE(QFile::exists(target("clip.tmp")));
    EXPECT_TRUE(
        log.lines.contains("StatusChange: Opening " + target("clip.flv") + " For DATA Input."));
}

TEST_F(DownLoadTransfer, KeepTypeFailureTouchesNoFile)
{
    serve("bytes");
    ASSERT_TRUE(writeFile(target("clip.tmp"), "old"));
    control.setSaveLocation(target("clip.tmp"));
    control.setKeepType(true);
    fetch("/video"); // no dot among the last six characters: the "extension" has a ":"
    EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
    EXPECT_TRUE(log.of("StatusChange").filter("Opening").isEmpty());
    EXPECT_EQ(contentOf(target("clip.tmp")), QByteArray("old"));
    EXPECT_FALSE(control.InDL());
}

TEST_F(DownLoadTransfer, WindowsFormSaveLocationIsWrittenUnderTheNativePath)
{
    serve("data");
    // The queue builds its paths as program folder + "\" + name.
    control.setSaveLocation(dir.path() + "\\row1.flv");
    fetch();
    EXPECT_EQ(contentOf(target("row1.flv")), QByteArray("data"));
    EXPECT_TRUE(
        log.lines.contains("StatusChange: Opening " + dir.path() + "\\row1.flv For DATA Input."));
}

struct ClockCase {
    const char* name;
    float atRequest; // time of day when the headers are read
    float atChunks; // time of day during the chunk loop
    QStringList events; // from the first chunk on
};

class DownLoadClock : public DownLoadTransfer, public ::testing::WithParamInterface<ClockCase> { };

TEST_P(DownLoadClock, TimeOfDayDrivesTheRateAndTimeLeft)
{
    const ClockCase& c = GetParam();
    serve(pattern(0, 2048));
    control.setURL(QString::fromStdString(server.url("/x.flv")));
    now = c.atRequest;
    control.GetFileInformation();
    now = c.atChunks;
    log.clear();
    control.DownLoad();
    QStringList expected = c.events;
    expected.replaceInStrings("%URL%", control.URL());
    EXPECT_EQ(log.lines.mid(1), expected) << log.lines.join("\n").toStdString();
}

const QString kReceiving = "StatusChange: Recieving File, Inputting DATA to File.";

INSTANTIATE_TEST_SUITE_P(Clock, DownLoadClock,
    ::testing::Values(
        // Across midnight the elapsed time is negative: no rate text, hours going backwards.
        ClockCase { "AcrossMidnight", 86399.5f, 5.0f,
            { "Rate: ", "TimeLeft: -24 saat 0 dakika", "RecievedBytes: 1024", "Percent: 50",
                kReceiving, "Rate: ", "TimeLeft: 0 saniye", "RecievedBytes: 2048", "Percent: 100",
                kReceiving, "Rate: ", "TimeLeft: 0 saniye", "RecievedBytes: 2048", "Percent: 100",
                kReceiving, "DLComplete", "StatusChange: Download Successful!" } },
        // The start time is one second before the headers; the same time again means no
        // time has passed and the rate divides by zero.
        ClockCase { "NoTimeElapsed", 100.0f, 99.0f,
            { "DLError: Error Downloading File from : %URL%",
                "StatusChange: Download Aborted Due To Error In Download!", "DLECode: 1" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownLoadTransfer, FileAddressIsRefused)
{
    ASSERT_TRUE(writeFile(target("secret.txt"), "secret"));
    control.setURL("file://" + target("secret.txt"));
    control.GetFileInformation();
    EXPECT_EQ(log.lines,
        QStringList({ "DLError: Error Reading File Headers.",
            "StatusChange: Error Reading File Headers!", "DLECode: 3" }));
    log.clear();
    control.DownLoad();
    EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
    EXPECT_EQ(contentOf(target()), QByteArray());
}

TEST_F(DownLoadTransfer, AddressWithoutSchemeIsFetchedOverHttp)
{
    serve("plain");
    control.setURL(QString::fromStdString(server.hostPort() + "/x.flv"));
    control.GetFileInformation();
    control.DownLoad();
    EXPECT_EQ(contentOf(target()), QByteArray("plain"));
}

TEST_F(DownLoadTransfer, OfflineCheckStopsBothStepsWithCode5)
{
    online = false;
    serve("x");
    control.setOnlineCheck(true);
    fetch();
    const QStringList group = { "DLECode: 5", "DLError: No Connection Found!",
        "StatusChange: Download aborted, no connection present!" };
    EXPECT_EQ(log.lines, group + group);
    EXPECT_FALSE(control.Connected());
    EXPECT_EQ(server.requests().size(), 0u);
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(DownLoadTransfer, OnlineCheckReportsEachKindOfConnectionInOrder)
{
    online = true;
    // The test server stands in for the proxy too: the request reaches it in absolute form.
    qputenv("http_proxy", QByteArray::fromStdString(server.url("")));
    serve("through the proxy");
    control.setOnlineCheck(true);
    control.setURL(QString::fromStdString(server.url("/clip.flv")));
    control.GetFileInformation();
    control.DownLoad();
    EXPECT_EQ(log.lines.mid(0, 2),
        QStringList({ "ConnectionState: Connected Via LAN.",
            "ConnectionState: Connected Through A Proxy." }));
    EXPECT_TRUE(control.Connected());
    EXPECT_EQ(contentOf(target()), QByteArray("through the proxy"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().target, server.url("/clip.flv"));
}

TEST_F(DownLoadTransfer, NextTransferStartedFromDLCompleteRunsNestedInside)
{
    serve(pattern(0, 3000));
    bool started = false;
    QObject::connect(&control, &DownLoadControl::DLComplete, &control, [&] {
        if (started)
            return;
        started = true;
        control.Cancel();
        control.setURL(QString::fromStdString(server.url("/second.flv")));
        control.setSaveLocation(target("second.flv"));
        control.GetFileInformation();
        control.DownLoad();
    });
    fetch("/first.flv");
    EXPECT_EQ(contentOf(target()), pattern(0, 3000));
    EXPECT_EQ(contentOf(target("second.flv")), pattern(0, 3000));
    const QStringList ends = log.lines.filter(QRegularExpression("DLComplete|Successful"));
    EXPECT_EQ(ends,
        QStringList({ "DLComplete", "DLComplete", "StatusChange: Download Successful!",
            "StatusChange: Download Successful!" }));
    EXPECT_EQ(log.lines.last(), "StatusChange: Download Successful!");
}

// --- Redirects ----------------------------------------------------------------------------

// A redirect as servers send it: the status, a Location and a small HTML page of its own.
Reply redirectTo(int status, const std::string& location)
{
    return Reply::http(status, "<html>moved</html>", { { "Location", location } });
}

// `server` redirects; `other` is the other host (127.0.0.2) the stream lives on.
class DownLoadRedirect : public DownLoadTransfer {
protected:
    HttpTestServer other { {}, HttpTestServer::Loopback::IPv4Other };
};

class DownLoadRedirected : public DownLoadRedirect, public ::testing::WithParamInterface<int> { };

TEST_P(DownLoadRedirected, FinalAnswerIsSavedWithItsSize)
{
    const int status = GetParam();
    const QByteArray body = pattern(0, 3000);
    server.setHandler(
        [this, status](const Request&) { return redirectTo(status, other.url("/real.flv")); });
    other.setHandler([bytes = body.toStdString()](const Request& request) {
        return Reply::ranged(request, BodySource::fromString(bytes));
    });
    fetch();
    EXPECT_EQ(contentOf(target()), body);
    EXPECT_EQ(control.Filesize(), 3000) << "the final answer's Content-Length";
    EXPECT_TRUE(control.ResumeSupported());
    EXPECT_EQ(log.of("DLECode"), QStringList());
    EXPECT_EQ(log.of("DLComplete").size(), 1);
    EXPECT_EQ(log.of("Percent").last(), "100");
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests().front().target, "/real.flv");
}

INSTANTIATE_TEST_SUITE_P(Statuses, DownLoadRedirected, ::testing::Values(301, 302, 303, 307, 308));

struct BadRedirectCase {
    const char* name;
    // Answers every request of `server` (this) and `other` (the second server).
    std::function<Reply(const Request&, const HttpTestServer& self, const HttpTestServer& other)>
        answer;
};

class DownLoadBadRedirect : public DownLoadRedirect,
                            public ::testing::WithParamInterface<BadRedirectCase> { };

TEST_P(DownLoadBadRedirect, FailsBeforeTheHeadAndSavesNothing)
{
    const auto& answer = GetParam().answer;
    server.setHandler(
        [this, answer](const Request& request) { return answer(request, server, other); });
    other.setHandler(
        [this, answer](const Request& request) { return answer(request, other, server); });
    ASSERT_TRUE(writeFile(target(), "an older file"));
    control.setURL(QString::fromStdString(server.url("/hop0")));
    control.GetFileInformation();
    EXPECT_EQ(log.lines, kNoHeadLog);
    EXPECT_EQ(control.Filesize(), 0);

    // As after any head that did not come: the body fails and leaves the file empty.
    log.clear();
    control.DownLoad();
    EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
    EXPECT_EQ(log.of("DLComplete").size(), 0);
    EXPECT_EQ(contentOf(target()), QByteArray()) << "no redirect page in the file";
}

// /hopN sends the request to /hop(N+1) on the other server.
Reply nextHop(const Request& request, const HttpTestServer&, const HttpTestServer& other)
{
    const int hop = std::stoi(request.target.substr(4));
    return redirectTo(302, other.url("/hop" + std::to_string(hop + 1)));
}

INSTANTIATE_TEST_SUITE_P(Redirects, DownLoadBadRedirect,
    ::testing::Values(BadRedirectCase { "LoopBetweenTwoHosts",
                          [](const Request&, const HttpTestServer&, const HttpTestServer& other) {
                              return redirectTo(303, other.url("/hop0"));
                          } },
        // /hop11 would be the video; it is never asked for.
        BadRedirectCase { "ElevenHops",
            [](const Request& request, const HttpTestServer& self, const HttpTestServer& other) {
                if (request.target == "/hop11")
                    return Reply::ranged(request, BodySource::pattern(3000));
                return nextHop(request, self, other);
            } },
        BadRedirectCase { "ToAFile",
            [](const Request&, const HttpTestServer&, const HttpTestServer&) {
                return redirectTo(302, "file:///etc/passwd");
            } },
        BadRedirectCase { "ToFtp",
            [](const Request&, const HttpTestServer&, const HttpTestServer& other) {
                return redirectTo(301, "ftp://" + other.hostPort() + "/x.flv");
            } }),
    [](const auto& info) { return std::string(info.param.name); });

class DownLoadResume : public DownLoadTransfer {
protected:
    void prepare(std::uint64_t size, std::uint64_t partial, bool ignoreRange,
        const std::string& version = "HTTP/1.1")
    {
        server.setHandler([size, ignoreRange, version](const Request& request) {
            return Reply::ranged(request, BodySource::pattern(size), ignoreRange, {}, version);
        });
        ASSERT_TRUE(writeFile(target(), pattern(0, partial)));
        control.setURL(QString::fromStdString(server.url("/x.flv")));
        control.GetFileInformation();
        log.clear();
    }
};

TEST_F(DownLoadResume, AsksForTheMissingBytesAndAppendsThem)
{
    prepare(5000, 1000, false);
    control.DLResume();
    EXPECT_EQ(contentOf(target()), pattern(0, 5000));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=1000-");
    EXPECT_EQ(log.of("RecievedBytes").first(), "2024");
    EXPECT_EQ(log.of("Percent").first(), "40");
    EXPECT_EQ(log.of("Percent").last(), "100");
    // The rate and time left count only this call's bytes.
    EXPECT_EQ(log.of("Rate").first(), "1 KB/S");
    EXPECT_EQ(log.of("TimeLeft").first(), "4 saniye");
    EXPECT_EQ(log.of("DLComplete").size(), 1);
    EXPECT_FALSE(control.InDL());
}

TEST_F(DownLoadResume, MissingPartialFileGivesCode6)
{
    prepare(5000, 0, false);
    QFile::remove(target());
    control.DLResume();
    EXPECT_EQ(log.lines,
        QStringList({ "DLError: Resume File Not Found!", "DLECode: 6",
            "StatusChange: Resume File Not Found, Aborting Download!" }));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DownLoadResume, UnsupportedResumeGivesCode7)
{
    prepare(5000, 1000, false, "HTTP/1.0");
    control.DLResume();
    EXPECT_EQ(log.lines,
        QStringList({ "DLError: Resume Not Supported!", "DLECode: 7",
            "StatusChange: Resume NotSupported, Aborting Download!" }));
    EXPECT_EQ(contentOf(target()), pattern(0, 1000));
}

// A resume appends only to a plain file of its own. Through a link it would write into
// whatever the link points at, and the Range header would tell the server that file's size;
// a pipe would hold the open until a reader came.
TEST_F(DownLoadResume, ALinkOrPipeAtTheTargetIsNeitherFollowedNorWaitedFor)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString usersFile = elsewhere.path() + "/notes.txt";
    ASSERT_TRUE(writeFile(usersFile, pattern(0, 1000)));
    struct Case {
        const char* name;
        bool pipe;
        const char* code;
    };
    const Case cases[] = {
        { "link to a file of the user's", false, "1" },
        { "pipe", true, "6" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(5000, 1000, false);
        ASSERT_TRUE(QFile::remove(target()));
        std::optional<support::PlantedFifo> pipe;
        if (c.pipe)
            pipe.emplace(target());
        else
            ASSERT_TRUE(support::plantLink(target(), usersFile));
        ASSERT_TRUE(!pipe || pipe->created());
        const std::size_t requestsBefore = server.requests().size();
        control.DLResume();
        if (pipe)
            pipe->stop();
        EXPECT_FALSE(pipe && pipe->heldUp()) << "the resume waited on the pipe";
        EXPECT_EQ(log.of("DLECode"), QStringList({ c.code }));
        EXPECT_TRUE(log.of("StatusChange").filter("Opening").isEmpty());
        EXPECT_EQ(server.requests().size(), requestsBefore) << "a range was asked for";
        EXPECT_TRUE(c.pipe ? support::isFifo(target()) : support::isLinkTo(target(), usersFile));
        ASSERT_TRUE(QFile::remove(target()));
    }
    EXPECT_EQ(contentOf(usersFile), pattern(0, 1000));
}

TEST_F(DownLoadResume, SizesBeyondTwoGibibytesCountIn64Bits)
{
    constexpr std::uint64_t size = 3'000'000'000ULL;
    constexpr std::uint64_t partial = size - 3000;
    server.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(size)); });
    // A sparse partial file: only the last 3000 bytes travel.
    {
        QFile file(target());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(static_cast<qint64>(partial)));
    }
    control.setURL(QString::fromStdString(server.url("/big.flv")));
    control.GetFileInformation();
    EXPECT_EQ(control.Filesize(), static_cast<qint64>(size));
    log.clear();
    control.DLResume();
    EXPECT_EQ(log.of("DLECode"), QStringList());
    EXPECT_EQ(log.of("RecievedBytes").last(), "3000000000");
    EXPECT_EQ(log.of("Percent").first(), "100");
    EXPECT_EQ(QFileInfo(target()).size(), static_cast<qint64>(size));
    QFile file(target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(static_cast<qint64>(partial)));
    EXPECT_EQ(file.readAll(), pattern(partial, 3000));
}

} // namespace
