// SPDX-License-Identifier: GPL-3.0-or-later
// How a transfer of the download control ends, told by the control's own end value and
// turned into the reason a row gives. The value is read as it stands when the control raises
// its code, and afterwards; nothing else of the transfer (its request, its file) is looked at.

#include "download/DownLoad.h"
#include "platform/InternetTransfer.h"
#include "queue/RowFailure.h"
#include "support/ClosedPort.h"
#include "support/EnvironmentGuard.h"
#include "support/FakeDisk.h"
#include "support/HttpTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

using namespace download;
using namespace queue;

namespace {

using Kind = download::TransferEnd::Kind;
using std::chrono::milliseconds;
using support::BodySource;
using support::Reply;
using support::Request;

// Runs real transfers of the download control against a loopback HTTP server and checks the end
// value each one leaves. A table row pairs an answer that goes wrong in one way with the expected
// kind, code, status and reason. The first test builds a new control per row, asks for the head,
// and starts the body just when the head was read; it compares the value both while the code is
// being raised and after the calls return. The second test sends three requests through a single
// control, so values left over from an earlier request would show.
constexpr qint64 kGiB = 1024LL * 1024 * 1024;

// The location goes into the header as given, so a caller can point it back at the same address or
// at another scheme.
Reply redirectTo(int status, const std::string& location)
{
    return Reply::http(status, "moved", { { "Location", location } });
}

// The rows fill this by position, so a new field in the middle would shift the values after it.
// reasonStatus and prepare have defaults and may be left off the end of a row.
struct Case {
    const char* name;
    // Runs on a connection thread of the server, not on the test's thread. When it is null, the
    // loop installs a plain 200 answer instead.
    std::function<Reply(const Request&)> answer;
    Kind kind;
    // Expected both as the argument of DLECode and as the code stored in the end value.
    int code;
    int status; // of the final answer
    bool timedOut;
    FailureKind reason;
    int reasonStatus = 0;
    // Sets up what the case needs besides the answer: bounds, the target, the address.
    std::function<void(DownLoadControl&, QString& address)> prepare = {};
};

class TransferEndTest : public ::testing::Test {
protected:
    QString target(const QString& name) const { return dir.path() + "/" + name; }

    // Declared first, so the variables are unset before the server is built and put back after it
    // has stopped. A proxy set on the machine could otherwise draw the loopback requests away from
    // the server.
    support::EnvironmentGuard proxyVariables { "http_proxy", "HTTP_PROXY", "https_proxy",
        "HTTPS_PROXY", "no_proxy", "NO_PROXY" };
    support::HttpTestServer server;
    QTemporaryDir dir;
};

TEST_F(TransferEndTest, EachKindOfEndNamesItsReason)
{
    // Both addresses are built here, once the port is known, and the handlers capture them by
    // copy, so the connection threads share no string with the test.
    const std::string self = server.url("/loop.flv");
    const std::string hop = server.url("/hop");
    const Case cases[] = {
        { "404", [](const Request&) { return Reply::http(404, "not here"); }, Kind::Refused, 2, 404,
            false, FailureKind::ServerRefused, 404 },
        { "403", [](const Request&) { return Reply::http(403, "go away"); }, Kind::Refused, 403,
            403, false, FailureKind::ServerRefused, 403 },
        { "a connection refused", nullptr, Kind::NoHead, 3, 0, false, FailureKind::NoAnswer, 0,
            [](DownLoadControl&, QString& address) {
                // Replaces the server's address with a port where nothing listens. The test server
                // is not asked at all, which is why this row has no answer.
                address
                    = "http://" + QString::fromLatin1(support::closedLoopbackAddress()) + "/x.flv";
            } },
        { "no head in time", [](const Request&) { return Reply::never(); }, Kind::NoHead, 3, 0,
            true, FailureKind::NoAnswer, 0,
            [](DownLoadControl& control, QString&) { control.I1().setHeadTimeout(200); } },
        { "a body that stops",
            [](const Request& request) {
                // The head announces 5000 bytes, 100 arrive, and the connection stays open.
                // Nothing but the 200 ms stall timeout below can tell the control that the rest is
                // not coming.
                return Reply::ranged(request, BodySource::pattern(5000))
                    .cutAfterBodyBytes(100)
                    .endWith(Reply::Ending::HoldOpen);
            },
            Kind::Stalled, 1, 200, true, FailureKind::NoAnswer, 0,
            [](DownLoadControl& control, QString&) { control.I1().setStallTimeout(200); } },
        { "a body that trickles",
            [](const Request& request) {
                // 1100 bytes every 50 ms is at most 22,000 bytes a second, so the whole body would
                // take about 45 seconds.
                return Reply::ranged(request, BodySource::pattern(1'000'000))
                    .throttle(1100, milliseconds(50));
            },
            Kind::Stalled, 1, 200, true, FailureKind::NoAnswer, 0,
            [](DownLoadControl& control, QString&) {
                // Bytes keep coming far more often than every 20 seconds, so the stall timeout
                // stays out of play. The end has to come from the lowest rate, whose 40,000 lies
                // above the 22,000 being sent.
                control.I1().setStallTimeout(20000);
                control.I1().setLowestRate(40'000, 500);
            } },
        { "a body cut off",
            [](const Request& request) {
                // Content-Length says 10000, and the server closes in an orderly way after 5000.
                // The missing bytes, not a connection error, are what marks the body as cut.
                return Reply::ranged(request, BodySource::pattern(10000)).cutAfterBodyBytes(5000);
            },
            Kind::Cut, 1, 200, false, FailureKind::CutShort },
        { "a chunked body cut off before its last chunk",
            [](const Request& request) {
                // No length is announced here. The server leaves out the final empty chunk when
                // the limit is reached, and that absence is the sign that the body is incomplete.
                return Reply::unsized(request, BodySource::pattern(10000), Reply::Framing::Chunked)
                    .cutAfterBodyBytes(3000);
            },
            Kind::Cut, 1, 200, false, FailureKind::CutShort },
        { "a file that cannot be made",
            [](const Request& request) {
                return Reply::ranged(request, BodySource::pattern(3000));
            },
            Kind::WriteFailed, 1, 200, false, FailureKind::WriteFailed, 0,
            [this](DownLoadControl& control, QString&) {
                // The answer itself is complete and good. The folder in this path is not created,
                // so the failure arises on the local side, yet the status must still be 200.
                control.setSaveLocation(target("no such folder/x.flv"));
            } },
        { "a redirect loop", [self](const Request&) { return redirectTo(302, self); },
            Kind::TooManyRedirects, 3, 0, false, FailureKind::TooManyRedirects },
        { "an eleventh hop",
            [hop](const Request& request) {
                // Skips the four characters of "/hop" and reads the number behind them: a request
                // for "/hop3" is sent on to "/hop4". No address repeats, so the control must count
                // the hops, not look for a loop.
                const int at = std::stoi(request.target.substr(4));
                return redirectTo(301, hop + std::to_string(at + 1));
            },
            Kind::TooManyRedirects, 3, 0, false, FailureKind::TooManyRedirects, 0,
            [this](DownLoadControl&, QString& address) {
                // The chain has to start at "/hop0". The default "/video.flv" would leave "eo.flv"
                // for std::stoi, which throws.
                address = QString::fromStdString(server.url("/hop0"));
            } },
        { "a redirect to ftp",
            [](const Request&) { return redirectTo(302, "ftp://127.0.0.1/x.flv"); },
            Kind::RedirectNotHttp, 3, 0, false, FailureKind::RedirectNotHttp },
        { "a length the disk has no room for",
            [](const Request&) {
                // Announces 10^12 bytes, far above the 5 GiB (5,368,709,120 bytes) the fake disk
                // has free. The pattern is computed piece by piece, so offering a body of that
                // size costs no memory.
                return Reply::bytes(
                    support::httpHead(
                        200, { { "Content-Length", "1000000000000" }, { "Connection", "close" } }))
                    .stream(BodySource::pattern(1'000'000'000'000ULL), 0, 1'000'000'000'000ULL);
            },
            Kind::NoDiskSpace, 1, 200, false, FailureKind::NoDiskSpace },
        { "an empty answer", [](const Request&) { return Reply::http(200, ""); }, Kind::Empty, 1,
            200, false, FailureKind::NoAnswer },
        { "a length that is no number",
            [](const Request&) {
                // The value starts with digits, so a parser that stops at the space would take 12
                // as the length. The answer must be treated as a bad head instead.
                return Reply::bytes(support::httpHead(
                    200, { { "Content-Length", "12 34" }, { "Connection", "close" } }));
            },
            Kind::BadHead, 3, 200, false, FailureKind::BadAnswer },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A disk of 10 GiB with 5 GiB free: room for everything but a terabyte.
        DownLoad control { DownLoadServices { platform::timeOfDay,
            platform::InternetGetConnectedState,
            support::FakeDisk::readingOf(support::FakeDisk::of(5 * kGiB, 10 * kGiB)) } };
        // Long enough that a row ends by a timeout just when it asks for one. prepare runs after
        // these lines and can therefore shorten them.
        control.I1().setHeadTimeout(10000);
        control.I1().setStallTimeout(10000);
        control.setSaveLocation(target(QStringLiteral("video.flv")));
        QString address = QString::fromStdString(server.url("/video.flv"));
        if (c.prepare)
            c.prepare(control, address);
        // The rows share one server, so the handler is replaced before each transfer starts.
        server.setHandler(
            c.answer ? c.answer : [](const Request&) { return Reply::http(200, "unused"); });
        std::optional<download::TransferEnd> atCode;
        QObject::connect(&control, &DownLoadControl::DLECode, [&](int code) {
            if (!atCode) {
                // Keeps a copy from the first code raised. It holds what a receiver of the signal
                // can read at that moment, whatever the control writes into its value afterwards.
                atCode = control.LastTransfer();
                EXPECT_EQ(atCode->code, code) << "the value names the code being raised";
            }
        });
        control.setURL(address);
        control.GetFileInformation();
        // A row whose request already ended at the head, such as a 404 or a redirect loop, must
        // not go on to the body, or a second end would replace the one being checked.
        if (control.LastTransfer().kind == Kind::HeadRead)
            control.DownLoad();

        const download::TransferEnd& end = control.LastTransfer();
        // Stops the test if no code was raised, since the next line reads the optional.
        ASSERT_TRUE(atCode.has_value());
        EXPECT_EQ(atCode->kind, c.kind) << "filled before the code is raised";
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_TRUE(end.failed());
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.timedOut, c.timedOut);
        const RowFailure reason = transferFailure(end);
        EXPECT_EQ(reason.kind, c.reason);
        EXPECT_EQ(reason.statusCode, c.reasonStatus);
    }
}

// What the value keeps besides the kind: the redirect that was not followed, the length
// announced and the bytes the file holds.
TEST_F(TransferEndTest, TheValueKeepsTheRedirectTheLengthAndTheBytesHeld)
{
    DownLoad control;
    control.I1().setHeadTimeout(10000);
    control.setSaveLocation(target(QStringLiteral("video.flv")));

    server.setHandler([](const Request&) { return redirectTo(307, "ftp://127.0.0.1/x.flv"); });
    control.setURL(QString::fromStdString(server.url("/moved.flv")));
    control.GetFileInformation();
    // The redirect's status is kept in its own field. The table above expects a status of 0 for
    // the same kind of end.
    EXPECT_EQ(control.LastTransfer().unfollowedRedirect, 307);
    EXPECT_EQ(control.LastTransfer().held, 0);

    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(10000)).cutAfterBodyBytes(4000);
    });
    control.setURL(QString::fromStdString(server.url("/cut.flv")));
    control.GetFileInformation();
    // An ASSERT, because starting the body makes sense just after a head was read, and the checks
    // that follow would be misleading otherwise.
    ASSERT_EQ(control.LastTransfer().kind, Kind::HeadRead);
    EXPECT_EQ(control.LastTransfer().unfollowedRedirect, 0) << "the earlier request's";
    EXPECT_EQ(control.LastTransfer().length, 10000);
    EXPECT_TRUE(control.LastTransfer().http11);
    control.DownLoad();
    EXPECT_EQ(control.LastTransfer().kind, Kind::Cut);
    // The announced length stays at 10000 although 4000 bytes arrived. The two fields together
    // show how much is missing.
    EXPECT_EQ(control.LastTransfer().length, 10000);
    EXPECT_EQ(control.LastTransfer().held, 4000);

    server.setHandler([](const Request& request) {
        // The arguments in between keep range requests honoured and add no headers. With this
        // version the reply has no Connection header either, and http11 must turn false after
        // having been true for the previous request.
        return Reply::ranged(request, BodySource::pattern(10000), false, {}, "HTTP/1.0");
    });
    control.setURL(QString::fromStdString(server.url("/whole.flv")));
    control.GetFileInformation();
    EXPECT_FALSE(control.LastTransfer().http11);
    control.DownLoad();
    EXPECT_EQ(control.LastTransfer().kind, Kind::Complete);
    EXPECT_FALSE(control.LastTransfer().failed());
    EXPECT_EQ(control.LastTransfer().held, 10000);
    // A complete transfer is told by code 0, after the earlier transfers through the same control
    // had ended in failure.
    EXPECT_EQ(control.LastTransfer().code, 0);
}

} // namespace
