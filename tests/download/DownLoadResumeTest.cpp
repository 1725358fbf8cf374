// SPDX-License-Identifier: GPL-3.0-or-later
// DLResume continues a partial file only with an answer that starts where the file ends;
// every other answer leaves the file as it was and ends the resume as a failed transfer.

#include "EventLog.h"

#include "download/DownLoad.h"
#include "platform/InternetTransfer.h"
#include "platform/TimeOfDay.h"
#include "support/EnvironmentGuard.h"
#include "support/HttpTestServer.h"
#include "support/Pattern.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

using namespace download;

using support::BodySource;
using support::HttpTestServer;
using support::Reply;
using support::Request;

namespace {

// Plays out resumed downloads against a local HTTP server, with a 5000-byte body of which the
// first 1000 bytes are already on disk. The fixture writes that partial file, and resumeWith first
// lets GetFileInformation learn the size, then runs DLResume against the answer a test supplies.
// Tests then judge the outcome from the file's bytes, the events in the log and the requests the
// servers saw. The order matters: DLResume relies on what the earlier GetFileInformation found
// out.
constexpr std::uint64_t kSize = 5000;
constexpr std::uint64_t kPartial = 1000;

using support::pattern;

using support::contentOf;

// The first request gets the whole body (size and HTTP/1.1 known); the Range request is
// answered as the case says. The partial file holds the body's first kPartial bytes.
class DownLoadResumeAnswer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        control.setSaveLocation(target());
        control.I1().setHeadTimeout(5000);
        control.I1().setStallTimeout(5000);
        QFile file(target());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes as SetUp returns, so all 1000 bytes are on disk before DLResume
        // measures the file.
        ASSERT_EQ(file.write(pattern(0, kPartial)), static_cast<qint64>(kPartial));
    }

    // The ASSERT inside returns from this helper only: if the size is wrong, DLResume is skipped
    // but the calling test still runs on to its own checks.
    void resumeWith(std::function<Reply(const Request&)> rangeAnswer)
    {
        // Captured by value because the server keeps the handler after this call has returned.
        server.setHandler([rangeAnswer](const Request& request) {
            if (request.hasHeader("Range"))
                return rangeAnswer(request);
            return Reply::ranged(request, BodySource::pattern(kSize));
        });
        control.setURL(url());
        control.GetFileInformation();
        ASSERT_EQ(control.Filesize(), static_cast<qint64>(kSize));
        // Attached after GetFileInformation, so the log holds DLResume's events alone. A test that
        // calls this helper again must disconnect the control first, or the next
        // GetFileInformation would be logged too.
        log.attach(control);
        control.DLResume();
    }

    QString target() const { return dir.path() + "/part.flv"; }
    QString url() const { return QString::fromStdString(server.url("/part.flv")); }

    // The control goes straight to the test server, whatever proxy the environment names.
    support::EnvironmentGuard noProxy { "http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY" };
    HttpTestServer server;
    QTemporaryDir dir;
    // A fixed time of day keeps rate and time left independent of how fast the machine runs.
    DownLoad control { DownLoadServices { [] { return 5000.0f; } } };
    EventLog log;
};

TEST_F(DownLoadResumeAnswer, PartialContentFromTheFilesEndIsAppended)
{
    resumeWith(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(kSize)); });
    ASSERT_EQ(server.requests().size(), 2u);
    // Offsets count from zero, so a file of 1000 bytes lacks byte 1000 onwards.
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=1000-");
    EXPECT_EQ(contentOf(target()), pattern(0, kSize));
    EXPECT_EQ(log.of("DLECode"), QStringList());
    EXPECT_EQ(log.of("DLComplete").size(), 1);
    EXPECT_EQ(log.of("Percent").last(), "100");
}

TEST_F(DownLoadResumeAnswer, RedirectedRangeRequestIsAnsweredByTheOtherHost)
{
    HttpTestServer other(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(kSize)); },
        HttpTestServer::Loopback::IPv4Other);
    resumeWith([&other](const Request&) {
        return Reply::http(302, "<html>moved</html>", { { "Location", other.url("/cdn.flv") } });
    });
    // Only the Range request is redirected; the opening request was answered by the first server.
    // The Range header has to survive the hop, or the other host would send the body from byte 0.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests().front().header("Range"), "bytes=1000-");
    EXPECT_EQ(contentOf(target()), pattern(0, kSize));
    EXPECT_EQ(log.of("DLECode"), QStringList());
    EXPECT_EQ(log.of("DLComplete").size(), 1);
    // The count includes the bytes already on disk: 1000 held plus 4000 received gives 5000.
    EXPECT_EQ(log.of("RecievedBytes").last(), QString::number(kSize));
}

TEST_F(DownLoadResumeAnswer, AnyOtherAnswerFailsAndLeavesThePartialFileAlone)
{
    struct Case {
        const char* name;
        std::function<Reply(const Request&)> answer;
    };
    const std::string whole = pattern(0, kSize).toStdString();
    // These are the right 4000 bytes for the gap, so the cases that send them can fail only
    // because of their Content-Range.
    const std::string tail = pattern(kPartial, kSize - kPartial).toStdString();
    const Case cases[] = {
        { "200 with the whole body",
            [](const Request& request) {
                return Reply::ranged(request, BodySource::pattern(kSize), /*ignoreRange=*/true);
            } },
        { "416",
            [](const Request&) {
                return Reply::http(416, "", { { "Content-Range", "bytes */5000" } });
            } },
        { "206 from the start of the file",
            [whole](const Request&) {
                // Appending this would give 6000 bytes, with the first 1000 in there twice.
                return Reply::http(206, whole, { { "Content-Range", "bytes 0-4999/5000" } });
            } },
        { "206 from a later offset",
            [](const Request&) {
                // Bytes 1000 to 1999 would be missing if this were appended, leaving a file of
                // 4000 bytes.
                return Reply::http(206, pattern(2000, 3000).toStdString(),
                    { { "Content-Range", "bytes 2000-4999/5000" } });
            } },
        { "206 without Content-Range", [tail](const Request&) { return Reply::http(206, tail); } },
        { "206 whose range has another unit",
            [tail](const Request&) {
                return Reply::http(206, tail, { { "Content-Range", "items 1000-4999/5000" } });
            } },
        { "hang-up before the head", [](const Request&) { return Reply::hangUp(); } },
        { "redirect to a file",
            [](const Request&) {
                return Reply::http(
                    302, "<html>moved</html>", { { "Location", "file:///etc/passwd" } });
            } },
        { "redirect to itself",
            [this](const Request&) {
                // The target is the address just asked for, so a followed request that still
                // carries Range gets the same redirect again.
                return Reply::http(
                    307, "<html>moved</html>", { { "Location", server.url("/part.flv") } });
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resumeWith(c.answer);
        // Comparing the whole log also proves that no progress event and no DLComplete was raised.
        EXPECT_EQ(log.lines,
            QStringList({ "DLError: Error Downloading File from : " + url(),
                "StatusChange: Download Aborted Due To Error In Download!", "DLECode: 1" }));
        // The next case depends on this too, since its resume must again start at byte 1000.
        EXPECT_EQ(contentOf(target()), pattern(0, kPartial));
        EXPECT_FALSE(control.InDL());
        // The next case starts from a fresh log on the same partial file.
        QObject::disconnect(&control, nullptr, nullptr, nullptr);
        log.clear();
    }
}

} // namespace
