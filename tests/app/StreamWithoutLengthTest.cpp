// SPDX-License-Identifier: GPL-3.0-or-later
// The real window against the local server: streams that announce no length (ended by the
// close, or chunked) are downloaded whole and converted, as the program's first row and after
// a row of another length, showing how much has arrived; and a stream that claims more than a
// small disk holds is refused at its head while the next row is converted.

#include "MainRoadFixture.h"

#include "queue/ListRow.h"
#include "support/FakeDisk.h"
#include "support/WindowAccess.h"

#include <QRegularExpression>

#include <algorithm>

using namespace app;
using namespace download;
using namespace queue;

using support::fields;
using support::ui;

namespace {

using namespace mainroad;

struct StreamCase {
    const char* name;
    Reply::Framing framing;
    bool afterAnotherLength;
};

class StreamWithoutLengthTest : public MainRoadFixture,
                                public ::testing::WithParamInterface<StreamCase> { };

TEST_P(StreamWithoutLengthTest, IsConvertedWholeAndShowsWhatHasArrived)
{
    const StreamCase& c = GetParam();
    const std::string& video = support::largerFlvFixture();
    ASSERT_GT(video.size(), 200'000u);
    const Reply::Framing framing = c.framing;
    streamReply = [framing, &video](const Request& request) {
        if (request.target.find("unsized") != std::string::npos)
            return Reply::unsized(request, support::BodySource::fromString(video), framing)
                .throttle(16 * 1024, std::chrono::milliseconds(1));
        return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
    };
    if (c.afterAnotherLength) {
        ASSERT_TRUE(search(0, youtubeVideo("Boylu", "sized1")));
        add();
        ASSERT_EQ(status(rows() - 1), fields(window).finishedText);
    }
    qint64 mostReceived = 0;
    QObject::connect(ui(window).DownLoad1, &DownLoad::RecievedBytes,
        [&](qint64 bytes) { mostReceived = std::max(mostReceived, bytes); });
    ASSERT_TRUE(search(0, youtubeVideo("Boysuz", "unsized1")));
    const int row = rows();
    add();

    EXPECT_EQ(status(row), fields(window).finishedText);
    EXPECT_TRUE(converted("Boysuz"));
    EXPECT_EQ(mostReceived, qint64(video.size())) << "the whole stream";
    QStringList arriving;
    for (const StatusWrite& w : writes) {
        if (w.row == row && w.text.endsWith(" MB") && !arriving.contains(w.text))
            arriving << w.text;
        // No row ever shows more than the whole.
        if (w.text.startsWith('%')) {
            EXPECT_LE(w.text.mid(1).toInt(), 100) << w.text.toStdString();
        }
    }
    const QRegularExpression amount(QStringLiteral("^\\d+,\\d MB$"));
    for (const QString& text : arriving)
        EXPECT_TRUE(amount.match(text).hasMatch()) << text.toStdString();
    EXPECT_GE(arriving.size(), 3) << arriving.join(" | ").toStdString();
    EXPECT_EQ(arriving.last(), queue::downloadlist::receivedText(qint64(video.size()), ','));
    EXPECT_EQ(programFolderFiles(), programFilesBefore);
}

INSTANTIATE_TEST_SUITE_P(Framings, StreamWithoutLengthTest,
    ::testing::Values(StreamCase { "EndedByTheCloseFirst", Reply::Framing::CloseDelimited, false },
        StreamCase { "EndedByTheCloseAfterALength", Reply::Framing::CloseDelimited, true },
        StreamCase { "ChunkedFirst", Reply::Framing::Chunked, false },
        StreamCase { "ChunkedAfterALength", Reply::Framing::Chunked, true }),
    [](const auto& info) { return std::string(info.param.name); });

constexpr qint64 kMiB = 1024 * 1024;

// The window's services with a disk of 200 MiB, 150 MiB of it free: room for 86 MiB beside
// its margin of 64 MiB.
app::Services smallDiskServices(std::shared_ptr<support::FakeDisk> disk)
{
    app::Services services = support::testServices();
    services.diskSpace = support::FakeDisk::readingOf(std::move(disk));
    return services;
}

class SmallDiskTest : public MainRoadFixture {
protected:
    SmallDiskTest()
        : MainRoadFixture(smallDiskServices(disk))
    {
    }

    static inline std::shared_ptr<support::FakeDisk> disk
        = support::FakeDisk::of(150 * kMiB, 200 * kMiB);
};

TEST_F(SmallDiskTest, AStreamClaimingATerabyteIsRefusedAtItsHeadAndTheNextRowIsConverted)
{
    // The head, 64 KiB of the body, and the rest (a terabyte) only once the test lets it go.
    auto rest = std::make_shared<support::Gate>();
    streamReply = [rest](const Request& request) {
        if (request.target.find("huge") == std::string::npos)
            return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
        constexpr std::uint64_t terabyte = 1'000'000'000'000ULL;
        const support::BodySource body = support::BodySource::pattern(terabyte);
        return Reply::bytes(
            support::httpHead(
                200, { { "Content-Length", std::to_string(terabyte) }, { "Connection", "close" } }))
            .stream(body, 0, 64 * 1024)
            .waitFor(rest)
            .stream(body, 64 * 1024, terabyte - 64 * 1024);
    };
    ASSERT_TRUE(search(0, youtubeVideo("Dev", "huge1")));
    const int huge = rows();
    const QString good = youtubeVideo("Kucuk", "small1");
    bool entered = false;
    onStatus = [&](int changed, const QString& text) {
        if (changed != huge || entered || text == fields(window).waitingText)
            return;
        entered = true;
        QTimer::singleShot(
            0, &window, [&] { enterWhileDownloading(good, youtubePage("Kucuk", "small1").page); });
    };
    const int readsBefore = disk->reads;
    add();
    onStatus = nullptr;
    // The row failed as soon as its head was in: the server had sent 64 KiB and waits at its
    // gate; the connection is gone once the failure shows.
    ASSERT_TRUE(proxy.waitForClientCloses(1, std::chrono::seconds(10)));
    rest->open();

    EXPECT_EQ(status(huge), QString::fromUtf8("Hata! diskte yeterli yer yok"));
    EXPECT_LT(proxy.bodyBytesSent(), std::uint64_t(kMiB));
    EXPECT_EQ(ui(window).DownLoad1->LastTransfer().kind, download::TransferEnd::Kind::Complete);
    EXPECT_EQ(status(huge + 1), fields(window).finishedText);
    EXPECT_TRUE(converted("Kucuk"));
    EXPECT_GT(disk->reads, readsBefore) << "the window's disk is the one handed in";
    EXPECT_EQ(programFolderFiles(), programFilesBefore);
}

} // namespace
