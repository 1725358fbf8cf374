// SPDX-License-Identifier: GPL-3.0-or-later
// The download control never fills the disk it writes to: an announced length that does not
// fit beside the disk's margin is refused before a byte is written, and any body stops once
// the free space falls under the margin. The disk is read once per stretch of bytes, never
// once per chunk.

#include "EventLog.h"

#include "download/DownLoad.h"
#include "platform/InternetTransfer.h"
#include "support/EnvironmentGuard.h"
#include "support/FakeDisk.h"
#include "support/HttpTestServer.h"
#include "support/Pattern.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace download;

using support::BodySource;
using support::FakeDisk;
using support::Reply;
using support::Request;

namespace {

using Kind = download::TransferEnd::Kind;

constexpr qint64 kMiB = 1024 * 1024;
// A small file system: 200 MiB, its margin 64 MiB.
constexpr qint64 kTotal = 200 * kMiB;
constexpr qint64 kMargin = 64 * kMiB;

class DownLoadDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        control.setSaveLocation(target());
        control.I1().setHeadTimeout(10000);
        control.I1().setStallTimeout(10000);
        log.attach(control);
    }

    QString target() const { return dir.path() + "/video.flv"; }
    QString url(const std::string& path = "/video.flv") const
    {
        return QString::fromStdString(server.url(path));
    }

    support::EnvironmentGuard noProxy { "http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY" };
    support::HttpTestServer server;
    QTemporaryDir dir;
    std::shared_ptr<FakeDisk> disk = FakeDisk::of(kMargin + 10 * kMiB, kTotal);
    DownLoad control { DownLoadServices {
        [] { return 5000.0f; }, platform::InternetGetConnectedState, FakeDisk::readingOf(disk) } };
    EventLog log;
};

TEST_F(DownLoadDisk, ALengthBeyondTheRoomIsRefusedBeforeAByteIsWritten)
{
    const struct {
        const char* name;
        qint64 available;
        qint64 length;
        bool fits;
    } cases[] = {
        { "exactly the room", kMargin + kMiB, kMiB, true },
        { "one byte more than the room", kMargin + kMiB, kMiB + 1, false },
        { "a terabyte", kMargin + 10 * kMiB, 1'000'000'000'000LL, false },
        { "a small file on a disk already under its margin", kMargin - 1, 1000, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        disk->available = c.available;
        const qint64 length = c.length;
        server.setHandler([length](const Request&) {
            return Reply::bytes(
                support::httpHead(200,
                    { { "Content-Length", std::to_string(length) }, { "Connection", "close" } }))
                .stream(BodySource::pattern(static_cast<std::uint64_t>(length)), 0,
                    static_cast<std::uint64_t>(length));
        });
        QFile::remove(target());
        control.setURL(url());
        control.GetFileInformation();
        ASSERT_EQ(control.Filesize(), c.length);
        log.clear();
        control.DownLoad();
        if (c.fits) {
            EXPECT_EQ(control.LastTransfer().kind, Kind::Complete);
            EXPECT_EQ(QFileInfo(target()).size(), c.length);
            continue;
        }
        EXPECT_EQ(control.LastTransfer().kind, Kind::NoDiskSpace);
        EXPECT_EQ(control.LastTransfer().held, 0);
        EXPECT_FALSE(QFileInfo::exists(target())) << "no file is even made";
        EXPECT_TRUE(log.of("RecievedBytes").isEmpty());
        EXPECT_EQ(log.lines,
            QStringList({ "DLError: Error Downloading File from : " + control.URL(),
                "StatusChange: Download Aborted Due To Error In Download!", "DLECode: 1" }));
        EXPECT_EQ(disk->lastFolder, dir.path()) << "the disk of the target's folder";
    }
}

// A body of unknown length (or one whose length did fit) stops while the disk still has
// its margin, however much more the server would send.
TEST_F(DownLoadDisk, ABodyStopsOnceTheFreeSpaceFallsUnderTheMargin)
{
    const qint64 room = 3 * kMiB;
    disk->available = kMargin + room;
    // The disk fills as the file grows, and by nothing else.
    QObject::connect(&control, &DownLoadControl::RecievedBytes,
        [this, room](qint64 held) { disk->available = kMargin + room - held; });
    server.setHandler([](const Request& request) {
        return Reply::unsized(
            request, BodySource::pattern(1'000'000'000'000ULL), Reply::Framing::CloseDelimited);
    });
    control.setCHUNK(2048);
    control.setURL(url("/endless.flv"));
    control.GetFileInformation();
    ASSERT_EQ(control.Filesize(), 0);
    control.DownLoad();

    EXPECT_EQ(control.LastTransfer().kind, Kind::NoDiskSpace);
    EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
    const qint64 held = QFileInfo(target()).size();
    EXPECT_EQ(control.LastTransfer().held, held);
    EXPECT_GT(held, room) << "it stops at the first reading past the room";
    EXPECT_LE(held, room + DownLoadControl::kDiskCheckBytes) << "and no later";
    EXPECT_EQ(support::contentOf(target()), support::pattern(0, held));
}

TEST_F(DownLoadDisk, TheDiskIsReadOncePerMebibyteNeverPerChunk)
{
    disk->available = kMargin + 100 * kMiB;
    constexpr qint64 size = 5 * kMiB;
    server.setHandler(
        [](const Request& request) { return Reply::ranged(request, BodySource::pattern(size)); });
    control.setCHUNK(1024);
    control.setURL(url());
    control.GetFileInformation();
    control.DownLoad();
    ASSERT_EQ(control.LastTransfer().kind, Kind::Complete);
    EXPECT_EQ(log.of("RecievedBytes").size(), size / 1024 + 1);
    // Once before the file is made, then once after each MiB.
    EXPECT_EQ(disk->reads, 1 + size / DownLoadControl::kDiskCheckBytes);
}

TEST_F(DownLoadDisk, AResumeAsksForNothingWhenTheRestDoesNotFit)
{
    disk->available = kMargin + 10 * kMiB;
    constexpr qint64 size = 20 * kMiB;
    server.setHandler([](const Request& request) {
        return Reply::ranged(request, BodySource::pattern(size)).cutAfterBodyBytes(5 * kMiB);
    });
    control.setCHUNK(65536);
    control.setURL(url());
    control.GetFileInformation();
    // The length fits no more than its first part: the disk shrinks under the download.
    disk->available = kMargin + 30 * kMiB;
    control.DownLoad();
    ASSERT_EQ(control.LastTransfer().kind, Kind::Cut);
    ASSERT_EQ(QFileInfo(target()).size(), 5 * kMiB);

    disk->available = kMargin + 10 * kMiB;
    const std::size_t requests = server.requests().size();
    log.clear();
    control.DLResume();
    EXPECT_EQ(control.LastTransfer().kind, Kind::NoDiskSpace);
    EXPECT_EQ(log.of("DLECode"), QStringList({ "1" }));
    EXPECT_EQ(server.requests().size(), requests) << "no range request is made";
    EXPECT_EQ(QFileInfo(target()).size(), 5 * kMiB) << "the partial file stays as it was";
}

} // namespace
