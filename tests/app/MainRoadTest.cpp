// SPDX-License-Identifier: GPL-3.0-or-later
// The main road on the real window, offscreen: a page address is searched, the video added,
// downloaded and converted, and the video appears in the videos folder. A local server stands
// in for the whole web as the HTTP proxy of the environment: it answers the page fetches of
// the search and the stream requests of the download control alike.

#include "CellFit.h"
#include "MainRoadFixture.h"

#include "queue/DownloadQueue.h"
#include "support/ProgramFolder.h"
#include "support/WindowAccess.h"

using namespace app;
using namespace download;
using namespace queue;

using support::fields;
using support::ui;

namespace {

using namespace mainroad;

class MainRoadTest : public MainRoadFixture { };

TEST_F(MainRoadTest, EachSiteFromPageAddressToConvertedVideo)
{
    for (const SitePage& site : fourSites())
        servePage(site);
    for (const SitePage& site : fourSites()) {
        SCOPED_TRACE(site.title);
        ASSERT_TRUE(search(site.site, QString::fromLatin1(site.address)))
            << ui(window).lblStatus->text().toStdString();
        const int row = rows();
        add();
        ASSERT_EQ(rows(), row + 1);
        EXPECT_TRUE(converted(QString::fromLatin1(site.title)));
        EXPECT_EQ(status(row), fields(window).finishedText);
        EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
        bool streamFetched = false;
        for (const Request& request : proxy.requests())
            streamFetched = streamFetched || request.target == site.streamRequest;
        EXPECT_TRUE(streamFetched) << site.streamRequest;
    }
    // No temporary download or converted file is left behind.
    EXPECT_EQ(programFolderFiles(), programFilesBefore);
    EXPECT_TRUE(support::RecordingMessageBoxes::current().boxes.empty());
}

TEST_F(MainRoadTest, RowsAddedWhileTheFirstDownloadsFollowInOrder)
{
    const QString first = youtubeVideo("Birinci", "v1");
    atFirstPercent([&] {
        enterWhileDownloading(
            "http://www.youtube.com/watch?v=v2", youtubePage("Ikinci", "v2").page);
        enterWhileDownloading(
            "http://www.youtube.com/watch?v=v3", youtubePage("Ucuncu", "v3").page);
        enterWhileDownloading(
            "http://www.youtube.com/watch?v=v4", youtubePage("Dorduncu", "v4").page);
        EXPECT_EQ(ui(window).DownLoad1->Tag(), "1");
    });
    ASSERT_TRUE(search(0, first));
    add();

    ASSERT_EQ(rows(), 5);
    for (const char* title : { "Birinci", "Ikinci", "Ucuncu", "Dorduncu" })
        EXPECT_TRUE(converted(title)) << title;
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(status(row), fields(window).finishedText) << "row " << row;
    // Each row shows its finished text before the next row shows a percentage.
    int lastFinished = 0;
    for (const StatusWrite& w : writes) {
        if (w.text.startsWith('%')) {
            EXPECT_EQ(w.row, lastFinished + 1) << "row " << w.row << " started early";
        }
        if (w.text == fields(window).finishedText) {
            EXPECT_EQ(w.row, lastFinished + 1) << "row " << w.row << " finished out of order";
            lastFinished = w.row;
        }
    }
    EXPECT_EQ(lastFinished, 4);
    EXPECT_EQ(programFolderFiles(), programFilesBefore);
}

TEST_F(MainRoadTest, RowQueuedInTurkishIsTakenAfterASwitchToEnglish)
{
    window.Image1_Click(0);
    const QString first = youtubeVideo("Turkce", "tr1");
    QString queuedStatus;
    QString statusAfterSwitch;
    atFirstPercent([&] {
        enterWhileDownloading(
            "http://www.youtube.com/watch?v=en2", youtubePage("Sonra", "en2").page);
        queuedStatus = status(2);
        window.Image1_Click(4);
        statusAfterSwitch = status(2);
    });
    ASSERT_TRUE(search(0, first));
    add();

    EXPECT_EQ(queuedStatus, QStringLiteral("bekliyor"));
    EXPECT_EQ(statusAfterSwitch, QStringLiteral("bekliyor"));
    EXPECT_EQ(fields(window).waitingText, QStringLiteral("waiting"));
    ASSERT_EQ(rows(), 3);
    EXPECT_TRUE(converted("Sonra"));
    EXPECT_EQ(status(2), fields(window).finishedText);
    EXPECT_NE(fields(window).finishedText, QString());
}

TEST_F(MainRoadTest, MissingStreamFailsItsRowAndTheNextIsConverted)
{
    for (int language : { 0, 4 }) {
        SCOPED_TRACE(language);
        window.Image1_Click(language);
        const std::string suffix = std::to_string(language);
        const QString broken = youtubeVideo("Kayip" + suffix, "missing" + suffix);
        ASSERT_TRUE(search(0, broken));
        const int brokenRow = rows();
        // The good row is entered while the broken row waits for the server's answer, which
        // comes only after that.
        bool added = false;
        const QMetaObject::Connection waiting = QObject::connect(
            ui(window).DownLoad1, &DownLoad::StatusChange, &window, [&](const QString& text) {
                if (added || text != "Initiating Connection.")
                    return;
                added = true;
                QTimer::singleShot(0, &window, [&] {
                    enterWhileDownloading(
                        QString::fromStdString("http://www.youtube.com/watch?v=good" + suffix),
                        youtubePage("Iyi" + suffix, "good" + suffix).page);
                    missingAnswer->open();
                });
            });
        add();
        QObject::disconnect(waiting);

        EXPECT_TRUE(added);
        ASSERT_EQ(rows(), brokenRow + 2);
        EXPECT_EQ(status(brokenRow),
            QString::fromUtf8(
                language == 0 ? "Hata! sunucu reddetti (404)" : "Error! server refused (404)"));
        EXPECT_FALSE(converted("Kayip" + QString::fromStdString(suffix)));
        EXPECT_EQ(status(brokenRow + 1), fields(window).finishedText);
        EXPECT_TRUE(converted("Iyi" + QString::fromStdString(suffix)));
        EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
    }
}

// The converted video of a failed copy is the only one: it stays in the program folder, and
// the row says where, whole, in the rectangle that shows it; the status line points there.
TEST_F(MainRoadTest, TargetFolderRemovedBeforeTheCopyKeepsTheConvertedFile)
{
    const QStringList flvBefore
        = QDir(support::programFolder()).entryList({ "*.flv" }, QDir::Files | QDir::Hidden);
    const QString first = youtubeVideo("Hedefsiz", "nofolder");
    // The videos folder disappears while the row is being converted.
    onStatus = [&](int, const QString& text) {
        if (text == fields(window).convertingText)
            QDir(videos()).removeRecursively();
    };
    ASSERT_TRUE(search(0, first));
    add();
    onStatus = nullptr;

    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(
        status(1), QString::fromUtf8("Hata! Videolar\xC4\xB1m'a ta\xC5\x9F\xC4\xB1namad\xC4\xB1"));
    const QString kept = platform::nativePath(support::programFolder() + "\\"
        + ui(window).MSFlexGrid1->grid().TextMatrix(1, ColStamp) + ".mpeg");
    EXPECT_GT(QFileInfo(kept).size(), 0);
    EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
    // The download is gone; the converted video is not.
    EXPECT_EQ(QDir(support::programFolder()).entryList({ "*.flv" }, QDir::Files | QDir::Hidden),
        flvBefore);

    // The row's description gains a line with the file, and the row grows to show it.
    const QString keptLine
        = ui(window).MSFlexGrid1->grid().TextMatrix(1, ColDescription).section(QChar(13), -1);
    EXPECT_EQ(keptLine,
        QString::fromUtf8("D\xC3\xB6n\xC3\xBC\xC5\x9Ft\xC3\xBCr\xC3\xBClen dosya: ") + kept);
    const QModelIndex cell = ui(window).MSFlexGrid1->model()->index(0, ColDescription - 1);
    const cellfit::CellMeasure measure = cellfit::measureCell(*ui(window).MSFlexGrid1, cell);
    EXPECT_EQ(measure.lines, 5);
    EXPECT_TRUE(measure.whole()) << cellfit::describe(measure);

    // The status line says the video stays in the program folder, on its one line.
    const QLabel& line = *ui(window).lblStatus;
    EXPECT_TRUE(line.text().startsWith(status(1) + ". ")) << line.text().toStdString();
    const QRect used = QFontMetrics(line.font())
                           .boundingRect(QRect(0, 0, line.contentsRect().width(), 100000),
                               int(line.alignment()) | Qt::TextWordWrap, line.text());
    EXPECT_LE(used.width(), line.contentsRect().width()) << line.text().toStdString();
    EXPECT_LE(used.height(), line.contentsRect().height()) << line.text().toStdString();
    QFile::remove(kept);
}

// The stream's server sends the request on to another host (127.0.0.2), reached directly.
class MainRoadRedirect : public MainRoadTest {
protected:
    void SetUp() override
    {
        MainRoadTest::SetUp();
        qputenv("no_proxy", "127.0.0.2");
    }

    static Reply redirectTo(int status, const std::string& location)
    {
        return Reply::http(status, "<html>moved</html>", { { "Location", location } });
    }

    support::HttpTestServer other { [](const Request& request) {
                                       return Reply::ranged(request,
                                           support::BodySource::fromString(support::flvFixture()));
                                   },
        support::HttpTestServer::Loopback::IPv4Other };
};

TEST_F(MainRoadRedirect, AStreamRedirectedToAnotherHostIsDownloadedAndConverted)
{
    for (const int code : { 302, 303, 307 }) {
        SCOPED_TRACE(code);
        const std::string id = "moved" + std::to_string(code);
        const std::string location = other.url("/cdn/" + id + ".flv");
        streamReply = [code, location](const Request&) { return redirectTo(code, location); };
        ASSERT_TRUE(search(0, youtubeVideo("Tasindi" + id, id)));
        const int row = rows();
        add();

        EXPECT_EQ(status(row), fields(window).finishedText);
        EXPECT_TRUE(converted("Tasindi" + QString::fromStdString(id)));
        ASSERT_FALSE(other.requests().empty());
        EXPECT_EQ(other.requests().back().target, "/cdn/" + id + ".flv");
    }
    EXPECT_EQ(programFolderFiles(), programFilesBefore);
}

TEST_F(MainRoadRedirect, ARedirectThatCannotBeFollowedFailsTheRowWithoutItsPage)
{
    const struct {
        const char* name;
        std::function<Reply(const Request&)> answer;
        const char* status; // the row's, word for word
    } cases[] = {
        { "loop", [](const Request& request) { return redirectTo(302, request.target); },
            "Hata! \xC3\xA7ok fazla y\xC3\xB6nlendirme" },
        { "file", [](const Request&) { return redirectTo(302, "file:///etc/passwd"); },
            "Hata! http olmayan adrese y\xC3\xB6nlendirme" },
    };
    int caseIndex = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "bad" + std::to_string(caseIndex++);
        streamReply = c.answer;
        ASSERT_TRUE(search(0, youtubeVideo("Kotu" + id, id)));
        const int row = rows();
        add();

        EXPECT_EQ(status(row), QString::fromUtf8(c.status));
        EXPECT_FALSE(converted("Kotu" + QString::fromStdString(id)));
        const QString kept = window.downloadQueue().downloadFileOf(
            ui(window).MSFlexGrid1->grid().TextMatrix(row, ColStamp).trimmed());
        EXPECT_FALSE(QFileInfo::exists(kept)) << "the redirect page is no download";
        QFile::remove(kept);
        EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
    }
    EXPECT_EQ(other.connectionCount(), 0);
}

} // namespace
