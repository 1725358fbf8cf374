// SPDX-License-Identifier: GPL-3.0-or-later
// The real window with a stream that breaks off half-way: the queue continues the partial
// file with a Range request instead of throwing it away, and gives up on a server that
// answers that request with something else than the missing part.

#include "MainRoadFixture.h"
#include "support/WindowAccess.h"

#include "platform/InternetTransfer.h"
#include "queue/DownloadQueue.h"

using namespace app;
using namespace download;
using namespace queue;

using support::fields;
using support::ui;

namespace {

using namespace mainroad;

bool isStreamRequest(const Request& request)
{
    return request.target.find("get_video") != std::string::npos;
}

class ResumeTest : public MainRoadFixture {
protected:
    void SetUp() override
    {
        MainRoadFixture::SetUp();
        window.downloadQueue().setResumeDelay(20);
        ui(window).DownLoad1->I1().setStallTimeout(400);
    }

    // The first request of the stream gets half the FLV and then breaks off as `ending`
    // says; a Range request is answered by `rangeAnswer`.
    void cutAtHalf(Reply::Ending ending, std::function<Reply(const Request&)> rangeAnswer)
    {
        streamReply = [ending, rangeAnswer](const Request& request) {
            if (request.hasHeader("Range"))
                return rangeAnswer(request);
            Reply reply
                = Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
            reply.cutAfterBodyBytes(half()).endWith(ending);
            return reply;
        };
    }

    static std::uint64_t half() { return support::flvFixture().size() / 2; }
    static Reply whole(const Request& request, bool ignoreRange)
    {
        return Reply::ranged(
            request, support::BodySource::fromString(support::flvFixture()), ignoreRange);
    }

    std::vector<Request> streamRequests() const
    {
        std::vector<Request> found;
        for (const Request& request : proxy.requests())
            if (isStreamRequest(request))
                found.push_back(request);
        return found;
    }

    QString downloadFile(int row)
    {
        return window.downloadQueue().downloadFileOf(
            ui(window).MSFlexGrid1->grid().TextMatrix(row, ColStamp).trimmed());
    }
};

TEST_F(ResumeTest, ABrokenOffStreamIsContinuedAndTheRowConverted)
{
    const struct {
        const char* name;
        Reply::Ending ending;
    } cases[] = {
        { "closed at half", Reply::Ending::Close },
        { "reset at half", Reply::Ending::Reset },
        { "stalled at half", Reply::Ending::HoldOpen },
    };
    int caseIndex = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "cut" + std::to_string(caseIndex++);
        const int requestsBefore = static_cast<int>(streamRequests().size());
        cutAtHalf(c.ending, [](const Request& request) { return whole(request, false); });
        const QString address = youtubeVideo("Kesik" + id, id);
        ASSERT_TRUE(search(0, address));
        const int row = rows();
        // The file the encoder gets, read the moment the conversion starts.
        QByteArray downloadedWhenConverting;
        onStatus = [&](int changedRow, const QString& text) {
            if (changedRow == row && text.startsWith(fields(window).convertingText)
                && downloadedWhenConverting.isEmpty()) {
                QFile file(downloadFile(row));
                if (file.open(QIODevice::ReadOnly))
                    downloadedWhenConverting = file.readAll();
            }
        };
        add();
        onStatus = nullptr;

        EXPECT_EQ(status(row), fields(window).finishedText);
        EXPECT_TRUE(converted("Kesik" + QString::fromStdString(id)));
        EXPECT_EQ(downloadedWhenConverting.toStdString(), support::flvFixture());
        const std::vector<Request> requests = streamRequests();
        ASSERT_EQ(static_cast<int>(requests.size()), requestsBefore + 2);
        EXPECT_FALSE(requests[requestsBefore].hasHeader("Range"));
        EXPECT_EQ(requests.back().header("Range"), "bytes=" + std::to_string(half()) + "-");
        // The resumed part shows its progress in the row like the first part did.
        bool showedFull = false;
        for (const StatusWrite& write : writes)
            showedFull = showedFull || (write.row == row && write.text == percentText(100));
        EXPECT_TRUE(showedFull);
        EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
    }
}

TEST_F(ResumeTest, AResumeRedirectedToAnotherHostContinuesTheFileThere)
{
    // The other host (127.0.0.2) is reached directly, not through the proxy.
    qputenv("no_proxy", "127.0.0.2");
    support::HttpTestServer other([](const Request& request) { return whole(request, false); },
        support::HttpTestServer::Loopback::IPv4Other);
    const std::string location = other.url("/cdn/kesik.flv");
    cutAtHalf(Reply::Ending::Close, [location](const Request&) {
        return Reply::http(302, "<html>moved</html>", { { "Location", location } });
    });
    ASSERT_TRUE(search(0, youtubeVideo("Yonlu", "redirected")));
    QByteArray downloadedWhenConverting;
    onStatus = [&](int row, const QString& text) {
        QFile file(downloadFile(row));
        if (text.startsWith(fields(window).convertingText) && downloadedWhenConverting.isEmpty()
            && file.open(QIODevice::ReadOnly))
            downloadedWhenConverting = file.readAll();
    };
    add();
    onStatus = nullptr;

    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(status(1), fields(window).finishedText);
    EXPECT_TRUE(converted("Yonlu"));
    EXPECT_EQ(downloadedWhenConverting.toStdString(), support::flvFixture());
    ASSERT_EQ(streamRequests().size(), 2u);
    EXPECT_EQ(streamRequests().back().header("Range"), "bytes=" + std::to_string(half()) + "-");
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests().front().header("Range"), "bytes=" + std::to_string(half()) + "-");
    EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
}

TEST_F(ResumeTest, AServerThatSendsTheWholeFileAgainFailsTheRowWithoutADoubledFile)
{
    cutAtHalf(Reply::Ending::Close, [](const Request& request) { return whole(request, true); });
    ASSERT_TRUE(search(0, youtubeVideo("Ikiz", "twice")));
    // The partial file as the last try left it, read when the row shows its failure (the
    // failed row then removes it).
    QByteArray partialAtFailure;
    bool failed = false;
    onStatus = [&](int row, const QString& text) {
        if (row != 1 || !text.startsWith(fields(window).failedText) || failed)
            return;
        failed = true;
        QFile file(downloadFile(1));
        if (file.open(QIODevice::ReadOnly))
            partialAtFailure = file.readAll();
    };
    add();
    onStatus = nullptr;

    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(status(1), QString::fromUtf8("Hata! kesildi ve devam edilemedi"));
    EXPECT_FALSE(converted("Ikiz"));
    // Every try asked for the missing part; none of the whole bodies was appended.
    const std::vector<Request> requests = streamRequests();
    ASSERT_EQ(requests.size(), 1u + DownloadQueue::kResumeAttempts);
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].header("Range"), "bytes=" + std::to_string(half()) + "-");
    ASSERT_TRUE(failed);
    EXPECT_EQ(partialAtFailure.toStdString(), support::flvFixture().substr(0, half()));
    EXPECT_FALSE(QFile::exists(downloadFile(1)));
    EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
}

TEST_F(ResumeTest, AnHttp10StreamIsNotResumedEvenAfterAnHttp11Row)
{
    streamReply = [](const Request& request) {
        const auto flv = support::BodySource::fromString(support::flvFixture());
        if (request.target.find("old") == std::string::npos)
            return Reply::ranged(request, flv);
        Reply reply = Reply::ranged(request, flv, false, {}, "HTTP/1.0");
        reply.cutAfterBodyBytes(half());
        return reply;
    };
    ASSERT_TRUE(search(0, youtubeVideo("Yeni", "new11")));
    add();
    ASSERT_EQ(status(1), fields(window).finishedText);
    ASSERT_TRUE(search(0, youtubeVideo("Eski", "old10")));
    add();

    EXPECT_EQ(status(2), QString::fromUtf8("Hata! kesildi ve devam edilemedi"));
    int oldRequests = 0;
    for (const Request& request : streamRequests()) {
        if (request.target.find("old") != std::string::npos) {
            ++oldRequests;
            EXPECT_FALSE(request.hasHeader("Range"));
        }
    }
    EXPECT_EQ(oldRequests, 1);
}

TEST_F(ResumeTest, ACancelDuringThePauseEndsTheTriesAtOnce)
{
    constexpr int kPauseMs = 20000;
    window.downloadQueue().setResumeDelay(kPauseMs);
    cutAtHalf(Reply::Ending::Close, [](const Request& request) { return whole(request, false); });
    ASSERT_TRUE(search(0, youtubeVideo("Iptal", "cancelled")));
    // The first part breaks off (code 1); the cancel comes from the event loop, which only
    // the pause before the resume runs at that point.
    bool cancelled = false;
    QObject::connect(ui(window).DownLoad1, &DownLoad::DLECode, &window, [&](int code) {
        if (code == 1 && !cancelled) {
            cancelled = true;
            QTimer::singleShot(0, &window, [this] { ui(window).DownLoad1->Cancel(); });
        }
    });
    QElapsedTimer clock;
    clock.start();
    add();

    ASSERT_TRUE(cancelled);
    EXPECT_LT(clock.elapsed(), kPauseMs / 2) << "the pause went on after the cancel";
    EXPECT_TRUE(status(1).startsWith(fields(window).failedText + " ")) << status(1).toStdString();
    EXPECT_EQ(streamRequests().size(), 1u) << "no Range request after the cancel";
    EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
}

} // namespace
