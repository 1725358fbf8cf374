// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/DownloadQueue.h"

#include "download/DownLoad.h"
#include "platform/EventWait.h"
#include "platform/Paths.h"
#include "queue/FlexGrid.h"
#include "queue/ListRow.h"
#include "queue/QueueHost.h"
#include "queue/makeflx.h"
#include "support/FakeDisk.h"
#include "support/FlvFixture.h"
#include "support/HttpTestServer.h"
#include "support/PlantedEntries.h"
#include "support/ProgramFolder.h"
#include "support/TestFiles.h"
#include "support/WaitClocks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

using namespace download;
using namespace queue;

using namespace queue::downloadlist;

namespace {

using support::flvFixture;

class FakeHost : public QueueHost {
public:
    QString convertingText() const override { return converting; }
    QString finishedText() const override { return finished; }
    // The failure word and a name for the reason, so a test sees which reason was given.
    QString failedText(const RowFailure& failure) const override
    {
        static const std::map<FailureKind, const char*> names = {
            { FailureKind::ServerRefused, "refused" },
            { FailureKind::NoAnswer, "no answer" },
            { FailureKind::TooManyRedirects, "too many redirects" },
            { FailureKind::RedirectNotHttp, "redirect not http" },
            { FailureKind::BadAnswer, "bad answer" },
            { FailureKind::CutShort, "cut short" },
            { FailureKind::WriteFailed, "write failed" },
            { FailureKind::NoDiskSpace, "no disk space" },
            { FailureKind::NoEncoder, "no encoder" },
            { FailureKind::ConversionFailed, "conversion failed" },
            { FailureKind::ConversionTooLong, "conversion too long" },
            { FailureKind::CopyFailed, "copy failed" },
            { FailureKind::FolderRefused, "folder refused" },
        };
        QString text = QStringLiteral("Hata! ") + QString::fromLatin1(names.at(failure.kind));
        if (failure.kind == FailureKind::ServerRefused)
            text += QLatin1Char(' ') + QString::number(failure.statusCode);
        return text;
    }
    QString resumingText() const override { return QStringLiteral("devam ediyor.."); }
    QString waitingText() const override { return QStringLiteral("bekliyor"); }
    QString cancelledText() const override { return QStringLiteral("Cancelled."); }
    QChar decimalSign() const override { return QLatin1Char(','); }
    void bekle(int n) override
    {
        if (duringPause)
            duringPause(n);
        // A few real passes: the queue's pauses must let other handlers run.
        for (int i = 0; i < (n > 0 ? 3 : 0); ++i)
            platform::handlePendingEvents();
    }
    void showProgress(int percent) override { progress.push_back(percent); }
    void showFailure(const RowFailure& failure) override
    {
        statusLine.push_back(failedText(failure));
    }
    void hideFailure() override
    {
        statusLine.push_back(QStringLiteral("(cleared)"));
        if (onHideFailure)
            onHideFailure();
    }

    QString converting = QString::fromUtf8("\xc3\xa7"
                                           "evriliyor..");
    QString finished = QStringLiteral("Bitti.");
    std::vector<int> progress;
    // What the status line was told, in order: a failure's text, or "(cleared)".
    QStringList statusLine;
    std::function<void()> onHideFailure;
    // What runs inside a pause of the queue, with the pause's n.
    std::function<void(int n)> duringPause;
};

struct StatusWrite {
    int row;
    QString text;
};

class DownloadQueueTest : public ::testing::Test {
protected:
    DownloadQueueTest()
        : server([this](const support::Request& request) { return serve(request); })
        , queue(grid, control, host, programFolder(), nullptr, clock,
              support::FakeDisk::readingOf(disk))
    {
        setUpDownloadListTable(grid);
        makeflx(grid);
        control.setPromptOverwrite(true);
        QDir(programFolder()).removeRecursively();
        QDir().mkpath(programFolder());
        QDir(videos()).removeRecursively();
        QDir().mkpath(videos());
        QObject::connect(
            &grid.model(), &DownloadListModel::cellTextChanged, [this](int row, int column) {
                if (column == ColStatus && row > 0)
                    writes.push_back({ row, grid.TextMatrix(row, ColStatus) });
            });
    }

    static QString programFolder() { return support::programFolder(); }
    static QString videos() { return platform::nativePath(platform::videosFolder()); }

    support::Reply serve(const support::Request& request)
    {
        const support::BodySource flv = support::BodySource::fromString(flvFixture());
        // The head and the first 1000 bytes at once, the rest once bodyGate is opened.
        if (request.target == "/gated.flv")
            return support::Reply::bytes(
                support::httpHead(200,
                    { { "Content-Length", std::to_string(flv.size) }, { "Connection", "close" } }))
                .stream(flv, 0, 1000)
                .waitFor(bodyGate)
                .stream(flv, 1000, flv.size - 1000);
        // Cut off after half the body; a request for the rest gets it.
        if (request.target == "/cut.flv" && !request.hasHeader("Range")) {
            support::Reply reply = support::Reply::ranged(request, flv);
            reply.cutAfterBodyBytes(flv.size / 2);
            return reply;
        }
        if (request.target.find("missing") != std::string::npos)
            return support::Reply::http(404, "not here");
        if (request.target.find("busy") != std::string::npos)
            return support::Reply::http(503, "an error page, no video");
        // No length: the body ends with the close, or comes in chunks.
        if (request.target.rfind("/unsized-", 0) == 0) {
            const auto framing = request.target.find("chunked") != std::string::npos
                ? support::Reply::Framing::Chunked
                : support::Reply::Framing::CloseDelimited;
            return support::Reply::unsized(
                request, support::BodySource::fromString(support::largerFlvFixture()), framing)
                .throttle(16 * 1024, std::chrono::milliseconds(1));
        }
        const auto other = bodies.find(request.target);
        const std::string& body = other != bodies.end() ? other->second : flvFixture();
        return support::Reply::ranged(request, support::BodySource::fromString(body));
    }

    int addRow(const QString& title, const QString& format = ".mpeg", const QString& sound = "1",
        const QString& folder = QString::fromUtf8("c:\\Videolar\xc4\xb1m\\"),
        const char* path = "/video.flv")
    {
        ListRow row;
        row.fileName = title + format;
        row.folder = folder;
        row.pageAddress = "http://www.youtube.com/watch?v=" + title;
        row.streamAddress = QString::fromStdString(server.url(path));
        row.format = format;
        row.stamp = QStringLiteral("20261215-1000%1").arg(grid.Rows(), 2, 10, QLatin1Char('0'));
        row.index = QString::number(grid.Rows());
        row.frameSize = "160x120";
        row.sound = sound;
        grid.AddItem(rowText(row));
        const int number = grid.Rows() - 1;
        grid.setTextMatrix(number, ColStatus, "bekliyor");
        return number;
    }

    QString status(int row) const { return grid.TextMatrix(row, ColStatus); }

    // An encoder in the program folder is preferred to the real one: a shell script whose
    // body sees the output name (the last argument) as $last.
    static bool writeEncoder(const char* body)
    {
        QFile encoder(programFolder() + "/ffmpeg");
        if (!encoder.open(QIODevice::WriteOnly))
            return false;
        encoder.write(QByteArray("#!/bin/sh\nfor last; do :; done\n") + body);
        encoder.close();
        return encoder.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QStringList programFolderFiles() const { return QDir(programFolder()).entryList(QDir::Files); }

    // The order of the status texts written into one row.
    QStringList statusesOf(int row) const
    {
        QStringList texts;
        for (const StatusWrite& w : writes)
            if (w.row == row && (texts.isEmpty() || texts.last() != w.text))
                texts << w.text;
        return texts;
    }

    // Bodies served instead of the FLV, by path; filled before the queue runs.
    std::map<std::string, std::string> bodies;
    std::shared_ptr<support::Gate> bodyGate = std::make_shared<support::Gate>();
    support::HttpTestServer server;
    FlexGrid grid;
    DownLoadControl control;
    FakeHost host;
    // The queue's deadlines count on this; a test may set the clock they run on.
    support::ClockSwitch clock;
    // The disk the encoder's output may fill, as the queue reads it: roomy unless a test
    // shrinks it.
    std::shared_ptr<support::FakeDisk> disk = support::FakeDisk::of(50LL << 30, 100LL << 30);
    DownloadQueue queue;
    std::vector<StatusWrite> writes;
};

TEST_F(DownloadQueueTest, EmptyListStartsNothing)
{
    queue.indir();
    EXPECT_EQ(control.Tag(), "");
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(DownloadQueueTest, OneRowIsDownloadedConvertedAndMoved)
{
    const int row = addRow("Kedim");
    queue.indir();

    EXPECT_TRUE(QFileInfo(videos() + "/Kedim.mpeg").size() > 0);
    EXPECT_EQ(status(row), "Bitti.");
    EXPECT_EQ(control.Tag(), "");
    EXPECT_TRUE(programFolderFiles().isEmpty()) << programFolderFiles().join(", ").toStdString();
    const QStringList seen = statusesOf(row);
    ASSERT_GE(seen.size(), 4);
    EXPECT_TRUE(seen.contains("%100"));
    // The converting text alone, then with the encoder's percentages, then the end.
    const int converting = seen.indexOf(host.converting);
    ASSERT_GE(converting, 0);
    for (const QString& text : seen.mid(converting + 1, seen.size() - converting - 3))
        EXPECT_TRUE(text.startsWith(host.converting + " %")) << text.toStdString();
    EXPECT_EQ(
        seen.mid(seen.size() - 2), QStringList({ QString::fromUtf8("haz\xc4\xb1r"), "Bitti." }));
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back(), 100);
    EXPECT_EQ(server.requests().front().target, "/video.flv");
}

// The program folder is chosen once, at the start; deleted while the program runs, it is made
// again (for the user alone) when the next row needs it, and the row goes through.
TEST_F(DownloadQueueTest, AProgramFolderDeletedSinceTheStartIsMadeAgainForTheNextRow)
{
    ASSERT_TRUE(QDir(programFolder()).removeRecursively());
    const int row = addRow("Kedim");
    queue.indir();

    EXPECT_EQ(status(row), "Bitti.");
    EXPECT_TRUE(QFileInfo(videos() + "/Kedim.mpeg").size() > 0);
    const QFileInfo folder(programFolder());
    ASSERT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
        QFileDevice::Permissions {});
}

TEST_F(DownloadQueueTest, RowsAreTakenInOrderEachFinishedBeforeTheNextStarts)
{
    const int first = addRow("bir");
    const int second = addRow("iki", ".avi", "0");
    grid.setTextMatrix(second, ColStatus, "waiting"); // queued in another language
    const int third = addRow("uc", ".wmv");
    grid.setTextMatrix(third, ColStatus, ""); // an empty status waits too
    queue.indir();

    for (const char* name : { "bir.mpeg", "iki.avi", "uc.wmv" })
        EXPECT_TRUE(QFile::exists(videos() + "/" + name)) << name;
    // Each row shows its finished text before the next row shows a percentage.
    int lastFinishedRow = 0;
    for (const StatusWrite& w : writes) {
        if (w.text.startsWith('%')) {
            EXPECT_EQ(w.row, lastFinishedRow + 1) << "row " << w.row << " started early";
        }
        if (w.text == "Bitti.")
            lastFinishedRow = w.row;
    }
    EXPECT_EQ(lastFinishedRow, third);
    EXPECT_EQ(status(first), "Bitti.");
}

TEST_F(DownloadQueueTest, RefusedTransferShowsItsStatusAndTheQueueGoesOn)
{
    struct Case {
        const char* path;
        const char* status;
    };
    // The control reports a 404 itself; it would take a 503 that carries a length for the
    // file, and an error page is no video.
    const Case cases[] = {
        { "/missing.flv", "Hata! refused 404" },
        { "/busy.flv", "Hata! refused 503" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const int broken
            = addRow("kayip", ".mpeg", "1", QString::fromUtf8("c:\\Videolar\xc4\xb1m\\"), c.path);
        const int good = addRow("iyi");
        queue.indir();
        EXPECT_EQ(status(broken), c.status);
        // No file of the refused download is left, not even an empty one.
        EXPECT_FALSE(QFile::exists(queue.downloadFileOf(grid.TextMatrix(broken, ColStamp))));
        EXPECT_EQ(status(good), "Bitti.");
        // The good row of the first case still holds "iyi.mpeg": the second one's video goes
        // beside it, under the name its row shows.
        EXPECT_TRUE(QFile::exists(DownloadList(grid).targetOf(good)));
        EXPECT_FALSE(QFile::exists(videos() + "/kayip.mpeg"));
        EXPECT_EQ(control.Tag(), "");
    }
}

TEST_F(DownloadQueueTest, MissingEncoderFailsTheRowWithoutDownloading)
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir emptyPath;
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    const int row = addRow("kodlayicisiz");
    // A file of that name that the row never wrote: the failed row leaves it alone.
    const QString download = queue.downloadFileOf(grid.TextMatrix(row, ColStamp));
    QFile other(download);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not this row's");
    other.close();
    queue.indir();
    qputenv("PATH", path);

    EXPECT_EQ(status(row), "Hata! no encoder");
    EXPECT_EQ(control.Tag(), "");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(QFileInfo(download).size(), 14);
    QFile::remove(download);
    EXPECT_FALSE(QFile::exists(videos() + "/kodlayicisiz.mpeg"));
}

// A program folder that is not the user's own is never written: each row fails at once,
// nothing is requested, and the queue goes on to the next row, which fails the same way.
TEST_F(DownloadQueueTest, ARefusedProgramFolderFailsEveryRowAtOnce)
{
    queue.refuseProgramFolder();
    const QStringList before = programFolderFiles();
    const int first = addRow("birinci");
    const int second = addRow("ikinci");
    queue.indir();

    EXPECT_EQ(status(first), "Hata! folder refused");
    EXPECT_EQ(status(second), "Hata! folder refused");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(control.Tag(), "");
    EXPECT_EQ(programFolderFiles(), before);
    EXPECT_TRUE(QDir(videos()).isEmpty());
}

TEST_F(DownloadQueueTest, EncoderThatFailsLeavesNoBrokenOutput)
{
    // This encoder writes half a file and fails.
    ASSERT_TRUE(writeEncoder("echo partial > \"$last\"\nexit 1\n"));

    const int row = addRow("bozuk");
    const int next = addRow("sonraki");
    queue.indir();
    QFile::remove(programFolder() + "/ffmpeg");

    EXPECT_EQ(status(row), "Hata! conversion failed");
    EXPECT_EQ(status(next), "Hata! conversion failed");
    // Neither the broken output nor the download stays: a row tried again downloads afresh.
    const QString stamp = grid.TextMatrix(row, ColStamp);
    EXPECT_FALSE(QFile::exists(programFolder() + "/" + stamp + ".mpeg"));
    EXPECT_FALSE(QFile::exists(queue.downloadFileOf(stamp)));
}

TEST_F(DownloadQueueTest, MissingTargetFolderKeepsTheConvertedFile)
{
    const int row = addRow("hedefsiz", ".avi", "1", "c:\\Silinmis\\");
    const int next = addRow("devam");
    queue.indir();

    EXPECT_EQ(status(row), "Hata! copy failed");
    const QString kept = programFolder() + "/" + grid.TextMatrix(row, ColStamp) + ".avi";
    EXPECT_TRUE(QFileInfo(kept).size() > 0);
    EXPECT_FALSE(QFile::exists(queue.downloadFileOf(grid.TextMatrix(row, ColStamp))));
    EXPECT_TRUE(grid.TextMatrix(row, ColDescription).contains(kept));
    EXPECT_EQ(status(next), "Bitti.");
}

// A file that took the row's name after the row was added (or a second row of the same
// name) is never replaced: the video takes the next free name, and the row says which.
TEST_F(DownloadQueueTest, ATakenTargetIsKeptAndTheRowNamesTheVideoAsItIs)
{
    ASSERT_TRUE(support::writeFile(videos() + "/ayni.mpeg", "old"));
    const int first = addRow("ayni");
    const int second = addRow("ayni");
    const int other = addRow("baska");
    queue.indir();

    EXPECT_EQ(support::contentOf(videos() + "/ayni.mpeg"), "old");
    const struct {
        int row;
        const char* fileName;
    } cases[] = { { first, "ayni-2.mpeg" }, { second, "ayni-3.mpeg" }, { other, "baska.mpeg" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(status(c.row), "Bitti.");
        EXPECT_EQ(grid.TextMatrix(c.row, ColFileName), c.fileName);
        EXPECT_TRUE(grid.TextMatrix(c.row, ColDescription)
                        .startsWith(QStringLiteral("Dosya ismi: ") + c.fileName + "\r"))
            << grid.TextMatrix(c.row, ColDescription).toStdString();
        EXPECT_GT(QFileInfo(videos() + "/" + c.fileName).size(), 3);
    }
    // The rest of the description is as it was.
    EXPECT_TRUE(grid.TextMatrix(second, ColDescription)
                    .endsWith(QStringLiteral("Bi\u00e7im: .mpeg Boyut: 160x120 Ses: 1")))
        << grid.TextMatrix(second, ColDescription).toStdString();
    QStringList files
        = QDir(videos()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    files.sort();
    EXPECT_EQ(files, QStringList({ "ayni-2.mpeg", "ayni-3.mpeg", "ayni.mpeg", "baska.mpeg" }));
}

// Entries at a row's file names that nobody of this program made (a link, even one that
// leads nowhere, or a pipe) count as taken: the row uses the next free name, and the entries
// and whatever they point at stay exactly as they were.
TEST_F(DownloadQueueTest, EntriesPlantedAtARowsFileNamesAreNeitherFollowedNorWaitedFor)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString usersFile = elsewhere.path() + "/notes.txt";
    ASSERT_TRUE(support::writeFile(usersFile, "the user's own words"));
    const QString nowhere = elsewhere.path() + "/made through the link";
    struct Case {
        const char* name;
        const char* suffix; // the planted name: the row's stamp followed by this
        QString pointsAt; // the link's destination; empty for a pipe
    };
    const Case cases[] = {
        { "link at the download", ".flv", usersFile },
        { "dangling link at the download", ".flv", nowhere },
        { "pipe at the download", ".flv", QString() },
        { "link at the converted video", ".mpeg", usersFile },
        { "dangling link at the converted video", ".mpeg", nowhere },
        { "pipe at the converted video", ".mpeg", QString() },
    };
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("Dikilen%1").arg(caseIndex++);
        const int row = addRow(title);
        const QString stamp = grid.TextMatrix(row, ColStamp);
        const QString planted = programFolder() + "/" + stamp + c.suffix;
        std::optional<support::PlantedFifo> pipe;
        if (c.pointsAt.isEmpty())
            pipe.emplace(planted);
        else
            ASSERT_TRUE(support::plantLink(planted, c.pointsAt));
        ASSERT_TRUE(!pipe || pipe->created());
        queue.indir();
        if (pipe)
            pipe->stop();

        EXPECT_FALSE(pipe && pipe->heldUp()) << "the row waited on the pipe";
        EXPECT_EQ(status(row), "Bitti.");
        EXPECT_EQ(grid.TextMatrix(row, ColStamp), stamp + "-2");
        EXPECT_GT(QFileInfo(videos() + "/" + title + ".mpeg").size(), 0);
        EXPECT_FALSE(QFileInfo(videos() + "/" + title + ".mpeg").isSymLink());
        EXPECT_TRUE(pipe ? support::isFifo(planted) : support::isLinkTo(planted, c.pointsAt));
        QFile::remove(planted);
    }
    EXPECT_EQ(support::contentOf(usersFile), "the user's own words");
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(DownloadQueueTest, ProgressWithoutARowMovesOnlyTheBar)
{
    addRow("bekleyen");
    writes.clear();
    queue.onPercent(42);
    EXPECT_TRUE(writes.empty());
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back(), 42);
}

// A download of two thousand chunks moves through a hundred percentages: the row's status
// and the bar are touched for each change, not for each chunk.
TEST_F(DownloadQueueTest, ThousandsOfChunksTouchTheRowAndTheBarOncePerPercent)
{
    bodies["/big.flv"] = std::string(2 * 1024 * 1024, 'x');
    control.setCHUNK(1024);
    const int row
        = addRow("Buyuk", ".mpeg", "1", QString::fromUtf8("c:\\Videolar\xc4\xb1m\\"), "/big.flv");
    writes.clear();
    int percentEvents = 0;
    std::vector<int> barDuringDownload;
    std::size_t rowWritesDuringDownload = 0;
    QObject::connect(&control, &DownLoadControl::Percent, [&](int) {
        ++percentEvents;
        barDuringDownload = host.progress;
        rowWritesDuringDownload = static_cast<std::size_t>(std::count_if(
            writes.begin(), writes.end(), [&](const StatusWrite& w) { return w.row == row; }));
    });
    queue.indir();

    ASSERT_GT(percentEvents, 2000);
    EXPECT_LE(barDuringDownload.size(), 101u);
    EXPECT_LE(rowWritesDuringDownload, 101u);
    for (std::size_t i = 1; i < barDuringDownload.size(); ++i)
        EXPECT_NE(barDuringDownload[i], barDuringDownload[i - 1]) << "at " << i;
    ASSERT_FALSE(barDuringDownload.empty());
    EXPECT_EQ(barDuringDownload.back(), 100);
}

TEST_F(DownloadQueueTest, AnEntryDuringARunningRowOnlyWaits)
{
    const int first = addRow("ilk");
    int second = 0;
    bool added = false;
    QObject::connect(&control, &DownLoadControl::Percent, [&](int) {
        if (!added) {
            added = true;
            second = addRow("ikinci");
            queue.indir(); // finds the marker set
            EXPECT_EQ(control.Tag(), QString::number(first));
        }
    });
    queue.indir();
    EXPECT_EQ(status(first), "Bitti.");
    EXPECT_EQ(status(second), "Bitti.");
}

// A long list must not deepen the call stack: each row starts after the previous row's
// transfer call has returned.
TEST_F(DownloadQueueTest, ManyRowsRunWithoutNesting)
{
    ASSERT_TRUE(writeEncoder("echo video > \"$last\"\n"));

    std::map<int, std::uintptr_t> stackAtRow;
    QObject::connect(&control, &DownLoadControl::Percent, [&](int) {
        int probe = 0;
        stackAtRow.emplace(control.Tag().toInt(), reinterpret_cast<std::uintptr_t>(&probe));
    });
    for (int i = 0; i < 20; ++i)
        addRow(QStringLiteral("video%1").arg(i));
    queue.indir();
    QFile::remove(programFolder() + "/ffmpeg");

    ASSERT_EQ(stackAtRow.size(), 20u);
    EXPECT_EQ(stackAtRow.begin()->second, stackAtRow.rbegin()->second);
    EXPECT_EQ(status(20), "Bitti.");
}

// Makes a video of the user's own from the FLV fixture with the real encoder.
bool makePrivateVideo(const QString& file, const QStringList& codecs)
{
    const QString source = file + ".source.flv";
    QFile input(source);
    const std::string& flv = flvFixture();
    if (!input.open(QIODevice::WriteOnly) || input.write(flv.data(), qint64(flv.size())) <= 0)
        return false;
    input.close();
    QProcess make;
    make.start(
        "ffmpeg", QStringList({ "-v", "error", "-y", "-i", source }) + codecs + QStringList(file));
    const bool made = make.waitForFinished(60000) && make.exitCode() == 0;
    QFile::remove(source);
    return made && QFileInfo(file).size() > 0;
}

// A playlist that names a local file; ffmpeg would read the file if it took the download
// for what its bytes look like.
std::string playlistNaming(const QString& file)
{
    return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
           "#EXTINF:1.0,\n"
        + file.toStdString() + "\n#EXT-X-ENDLIST\n";
}

TEST_F(DownloadQueueTest, AStreamThatIsAPlaylistOfTheUsersVideosMakesNoVideo)
{
    const QString films = QDir::homePath() + "/Filmlerim";
    ASSERT_TRUE(QDir().mkpath(films));
    const QString ts = films + "/tatil.ts";
    const QString mkv = films + "/dugun.mkv";
    ASSERT_TRUE(makePrivateVideo(ts, { "-c:v", "mpeg2video", "-c:a", "mp2" }));
    ASSERT_TRUE(makePrivateVideo(mkv, { "-c:v", "mpeg4", "-c:a", "mp3" }));
    bodies["/ts.flv"] = playlistNaming(ts);
    bodies["/mkv.flv"] = playlistNaming(mkv);

    const QString videosFolder = QString::fromUtf8("c:\\Videolar\xc4\xb1m\\");
    const int fromTs = addRow("tatil", ".mpeg", "1", videosFolder, "/ts.flv");
    const int fromMkv = addRow("dugun", ".avi", "1", videosFolder, "/mkv.flv");
    const int proper = addRow("kedi");
    queue.indir();

    EXPECT_EQ(status(fromTs), "Hata! conversion failed");
    EXPECT_EQ(status(fromMkv), "Hata! conversion failed");
    EXPECT_EQ(status(proper), "Bitti.");
    // Nothing was made from the files the playlists name.
    EXPECT_EQ(QDir(videos()).entryList(QDir::Files).join(", ").toStdString(), "kedi.mpeg");
    EXPECT_GT(QFileInfo(videos() + "/kedi.mpeg").size(), 0);
    for (const int row : { fromTs, fromMkv }) {
        const QString stamp = grid.TextMatrix(row, ColStamp);
        EXPECT_FALSE(QFile::exists(programFolder() + "/" + stamp + grid.TextMatrix(row, ColFormat)))
            << stamp.toStdString();
    }
    EXPECT_EQ(control.Tag(), "");
}

// An encoder that reports 10 % of a ten-second input, waits until a file named "go" is in
// the program folder (its working folder), and then writes its output.
const char* const kEncoderWaitingForGo = "echo 'Input #0, flv, from x:' >&2\n"
                                         "echo '  Duration: 00:00:10.00, start: 0.000000' >&2\n"
                                         "echo out_time_us=1000000\n"
                                         "while [ ! -e go ]; do sleep 0.05; done\n"
                                         "echo video > \"$last\"\n";

// Each wait of a running row lets every handler of the window run, an entry among them: a
// row added there, with its indir, must wait until the running row is over. Only the pause
// at the start of indir, where no row runs yet, lets a row start inside it.
TEST_F(DownloadQueueTest, WhereARowEnteredInsideAWaitOfTheQueueStarts)
{
    ASSERT_TRUE(writeEncoder(kEncoderWaitingForGo));
    const QString go = programFolder() + "/go";
    enum class Inside {
        IndirsPause,
        ResponseHeadWait,
        BodyWait,
        ProgressPass,
        ConvertingPass,
        EncoderRun,
        PauseBeforeTheCopy,
        PauseAfterTheCopy,
        PauseBeforeAResume,
    };
    struct Case {
        const char* name;
        Inside inside;
        const char* path; // the first row's stream
        bool startsInside;
    };
    const Case cases[] = {
        { "the pause at the start of indir", Inside::IndirsPause, "/video.flv", true },
        { "the control's wait for the response head", Inside::ResponseHeadWait, "/video.flv",
            false },
        { "the wait for body bytes", Inside::BodyWait, "/gated.flv", false },
        { "a pass of the progress handler", Inside::ProgressPass, "/video.flv", false },
        { "the pass after the converting text", Inside::ConvertingPass, "/video.flv", false },
        { "the encoder run", Inside::EncoderRun, "/video.flv", false },
        { "the pause before the copy", Inside::PauseBeforeTheCopy, "/video.flv", false },
        { "the pause after the copy", Inside::PauseAfterTheCopy, "/video.flv", false },
        { "the pause before a resume", Inside::PauseBeforeAResume, "/cut.flv", false },
    };
    queue.setResumeDelay(1000);
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the case inside the encoder's run holds the encoder until its entry is made.
        QFile::remove(go);
        if (c.inside != Inside::EncoderRun)
            QFile(go).open(QIODevice::WriteOnly);
        const QString title = QStringLiteral("ilk%1").arg(++caseNumber);
        const int first
            = addRow(title, ".mpeg", "1", QString::fromUtf8("c:\\Videolar\xc4\xb1m\\"), c.path);
        int second = 0;
        bool entered = false;
        QString runningDuringEntry;
        QString firstStatusAfterEntry;
        QObject scope;
        const auto entry = [&] {
            if (entered)
                return;
            entered = true;
            second = addRow(title + "-ikinci");
            queue.indir();
            runningDuringEntry = control.Tag();
            firstStatusAfterEntry = status(first);
            if (c.inside == Inside::BodyWait)
                bodyGate->open();
            QFile(go).open(QIODevice::WriteOnly);
        };
        const auto postEntry
            = [&] { QMetaObject::invokeMethod(&scope, entry, Qt::QueuedConnection); };
        host.duringPause = [&](int n) {
            if ((c.inside == Inside::IndirsPause && n == 100)
                || (c.inside == Inside::PauseBeforeTheCopy && n == 350)
                || (c.inside == Inside::PauseAfterTheCopy && n == 320))
                entry();
        };
        QObject::connect(
            &control, &DownLoadControl::StatusChange, &scope, [&](const QString& text) {
                if ((c.inside == Inside::ResponseHeadWait && text == "Initiating Connection.")
                    || (c.inside == Inside::BodyWait
                        && text == "Connection Accepted, Retrieving File Information."))
                    postEntry();
            });
        QObject::connect(&control, &DownLoadControl::Percent, &scope, [&](int) {
            if (c.inside == Inside::ProgressPass)
                postEntry();
        });
        QObject::connect(
            &grid.model(), &DownloadListModel::cellTextChanged, &scope, [&](int row, int column) {
                const QString text = grid.TextMatrix(row, ColStatus);
                if (column != ColStatus || row != first)
                    return;
                if ((c.inside == Inside::ConvertingPass && text == host.converting)
                    || (c.inside == Inside::EncoderRun && text.startsWith(host.converting + " %"))
                    || (c.inside == Inside::PauseBeforeAResume && text == host.resumingText()))
                    postEntry();
            });
        queue.indir();
        host.duringPause = nullptr;

        ASSERT_TRUE(entered);
        EXPECT_EQ(status(first), "Bitti.");
        EXPECT_EQ(status(second), "Bitti.");
        if (c.startsInside) {
            // A row ran to its end inside the pause, the entered one after the first.
            EXPECT_EQ(firstStatusAfterEntry, "Bitti.");
        } else {
            EXPECT_EQ(runningDuringEntry, QString::number(first));
            EXPECT_NE(firstStatusAfterEntry, "Bitti.");
            // The entered row shows nothing of its own before the first row is finished.
            int firstFinishedAt = -1;
            int secondStartedAt = -1;
            for (int i = 0; i < int(writes.size()); ++i) {
                if (writes[i].row == first && writes[i].text == "Bitti." && firstFinishedAt < 0)
                    firstFinishedAt = i;
                if (writes[i].row == second && writes[i].text != "bekliyor" && secondStartedAt < 0)
                    secondStartedAt = i;
            }
            EXPECT_GE(firstFinishedAt, 0);
            EXPECT_GT(secondStartedAt, firstFinishedAt)
                << statusesOf(second).join(" | ").toStdString();
        }
        EXPECT_EQ(control.Tag(), "");
    }
    QFile::remove(go);
    QFile::remove(programFolder() + "/ffmpeg");
}

// The encoder's limit and the pause before a resume are deadlines fixed when they start. A
// handler that runs inside them for half a minute (here it moves the queue's clock) uses
// them up: when control comes back the encoder is stopped at once, and the resume is made
// at once. On a clock that moves only when told, neither would otherwise ever end.
TEST_F(DownloadQueueTest, AHandlerOfThirtySecondsDoesNotExtendTheQueuesDeadlines)
{
    struct Case {
        const char* name;
        const char* encoder;
        const char* path;
        bool atConverting; // the handler runs at the encoder's first report, else in the pause
        const char* finalStatus;
    };
    const Case cases[] = {
        { "the encoder's limit of 20 s",
            "echo 'Input #0, flv, from x:' >&2\n"
            "echo '  Duration: 00:00:10.00, start: 0' >&2\n"
            "echo out_time_us=1000000\n"
            "exec sleep 600\n",
            "/video.flv", true, "Hata! conversion too long" },
        { "the pause of 20 s before a resume", "echo video > \"$last\"\n", "/cut.flv", false,
            "Bitti." },
    };
    queue.setEncoderTimeLimit([](qint64) { return 20 * 1000; });
    queue.setResumeDelay(20 * 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeEncoder(c.encoder));
        support::ManualClock time;
        const int row
            = addRow("otuz", ".mpeg", "1", QString::fromUtf8("c:\\Videolar\xc4\xb1m\\"), c.path);
        int handlers = 0;
        QObject scope;
        QObject::connect(&grid.model(), &DownloadListModel::cellTextChanged, &scope,
            [&](int changed, int column) {
                const QString text = grid.TextMatrix(changed, ColStatus);
                const bool now = c.atConverting ? text.startsWith(host.converting + " %")
                                                : text == host.resumingText();
                if (changed != row || column != ColStatus || !now || handlers > 0)
                    return;
                // Runs in the next pass of the wait, which is the encoder's or the pause's.
                QMetaObject::invokeMethod(
                    &scope,
                    [&] {
                        ++handlers;
                        time.advance(30 * 1000);
                    },
                    Qt::QueuedConnection);
            });
        clock.use(&time);
        queue.indir();
        clock.use(nullptr);

        EXPECT_EQ(handlers, 1);
        EXPECT_EQ(status(row), c.finalStatus);
        EXPECT_EQ(control.Tag(), "");
        QFile::remove(videos() + "/otuz.mpeg");
    }
    QFile::remove(programFolder() + "/ffmpeg");
}

// A stream without a length is read to its end and converted, after a row of a known length
// as well as first. Meanwhile the row shows how much has arrived, in megabytes with the
// language's decimal sign, never a percentage, and the bar waits at 0 until the download is
// over.
TEST_F(DownloadQueueTest, AStreamWithoutALengthShowsWhatHasArrivedAndIsConverted)
{
    ASSERT_GT(support::largerFlvFixture().size(), 200'000u);
    const struct {
        const char* name;
        const char* path;
        bool afterALength;
    } cases[] = {
        { "ended by the close, first", "/unsized-close.flv", false },
        { "chunked, first", "/unsized-chunked.flv", false },
        { "ended by the close, after a length", "/unsized-close.flv", true },
        { "chunked, after a length", "/unsized-chunked.flv", true },
    };
    const QString folder = QString::fromUtf8("c:\\Videolar\xc4\xb1m\\");
    int caseIndex = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString suffix = QString::number(caseIndex++);
        if (c.afterALength)
            addRow("once" + suffix);
        const int row = addRow("akis" + suffix, ".mpeg", "1", folder, c.path);
        std::vector<int> barWhileArriving;
        QObject scope;
        QObject::connect(&control, &DownLoadControl::RecievedBytes, &scope, [&](qint64) {
            if (control.TagNumber() == row && !host.progress.empty())
                barWhileArriving.push_back(host.progress.back());
        });
        writes.clear();
        queue.indir();

        EXPECT_EQ(status(row), "Bitti.");
        EXPECT_TRUE(QFileInfo(videos() + "/akis" + suffix + ".mpeg").size() > 0);
        const QStringList seen = statusesOf(row);
        const int converting = seen.indexOf(host.converting);
        ASSERT_GT(converting, 0) << seen.join(" | ").toStdString();
        const QStringList arriving = seen.mid(0, converting);
        const QRegularExpression amount(QStringLiteral("^\\d+,\\d MB$"));
        for (const QString& text : arriving)
            EXPECT_TRUE(amount.match(text).hasMatch()) << text.toStdString();
        EXPECT_GE(arriving.size(), 3) << "it changes as the bytes come";
        EXPECT_EQ(arriving.last(),
            queue::downloadlist::receivedText(qint64(support::largerFlvFixture().size()), ','));
        ASSERT_FALSE(barWhileArriving.empty());
        EXPECT_EQ(*std::max_element(barWhileArriving.begin(), barWhileArriving.end()), 0);
        EXPECT_EQ(host.progress.back(), 100);
        EXPECT_EQ(control.Tag(), "");
    }
    EXPECT_TRUE(programFolderFiles().isEmpty()) << programFolderFiles().join(", ").toStdString();
}

TEST_F(DownloadQueueTest, NoPercentageAboveTheWholeIsShown)
{
    // A server that sends more than it announced, or a resume against a stale size, could
    // make the control report more than 100.
    const int row = addRow("fazla");
    QStringList shownAtOverrun;
    QObject scope;
    QObject::connect(&control, &DownLoadControl::Percent, &scope, [&](int) {
        if (!shownAtOverrun.isEmpty())
            return;
        queue.onPercent(1477);
        shownAtOverrun << status(row) << QString::number(host.progress.back());
    });
    queue.indir();
    EXPECT_EQ(shownAtOverrun, QStringList({ "%100", "100" }));
    EXPECT_EQ(status(row), "Bitti.");

    // Outside a row the queue started, the marker names the row.
    const int marked = addRow("isaretli");
    control.setTag(QString::number(marked));
    queue.onPercent(250);
    EXPECT_EQ(status(marked), "%100");
    EXPECT_EQ(host.progress.back(), 100);
    control.setTag(QString());
}

// The encoder may write what the disk has free beyond its margin and no more: an output
// that reaches that bound, or a disk already at its margin, fails the row with the disk's
// reason and leaves nothing behind; the next row, with room again, is converted.
TEST_F(DownloadQueueTest, TheEncodersOutputIsBoundByTheRoomOnTheDisk)
{
    const qint64 margin = platform::diskMargin(disk->total);
    const struct {
        const char* name;
        qint64 room;
    } cases[] = {
        { "a few kilobytes of room", 4000 },
        { "the disk is at its margin", 0 },
    };
    const qint64 roomy = disk->available;
    // The real encoder, behind a script that notes what it was given.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString arguments = scratch.path() + "/arguments";
    ASSERT_TRUE(
        writeEncoder(("echo \"$@\" >> '" + arguments + "'\nexec ffmpeg \"$@\"\n").toUtf8()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(arguments);
        // Titles of their own: a name an earlier case's row holds counts as taken.
        const QString full = QStringLiteral("dolu") + QString::number(c.room);
        const QString empty = QStringLiteral("bos") + QString::number(c.room);
        const int row = addRow(full);
        const int next = addRow(empty);
        // The download fits; the disk fills up before the conversion.
        QObject scope;
        QObject::connect(&grid.model(), &DownloadListModel::cellTextChanged, &scope,
            [&](int changed, int column) {
                if (column != ColStatus)
                    return;
                if (changed == row && status(row) == "%100")
                    disk->available = margin + c.room;
                if (changed == next && status(next) == "%100")
                    disk->available = roomy;
            });
        queue.indir();

        EXPECT_EQ(status(row), "Hata! no disk space");
        EXPECT_EQ(status(next), "Bitti.");
        // The first run had its bound, the next row's the room of a roomy disk; a disk at
        // its margin ran no encoder at all.
        const QStringList runs
            = QString::fromUtf8(support::contentOf(arguments)).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(runs.size(), c.room > 0 ? 2 : 1);
        EXPECT_TRUE(runs.last().contains(
            " -fs " + QString::number(roomy - margin) + " " + grid.TextMatrix(next, ColStamp)));
        if (c.room > 0) {
            EXPECT_TRUE(runs.first().contains(
                " -fs 4000 " + grid.TextMatrix(row, ColStamp).trimmed() + ".mpeg"))
                << runs.first().toStdString();
        }
        EXPECT_FALSE(QFile::exists(videos() + "/" + full + ".mpeg"));
        EXPECT_TRUE(QFileInfo(videos() + "/" + empty + ".mpeg").size() > 0);
        EXPECT_EQ(disk->lastFolder, programFolder());
        EXPECT_EQ(programFolderFiles(), QStringList({ "ffmpeg" }));
        QFile::remove(videos() + "/" + empty + ".mpeg");
    }
    QFile::remove(programFolder() + "/ffmpeg");
}

// A failure stays on the status line only until the next row starts.
TEST_F(DownloadQueueTest, AFailureLeavesTheStatusLineWhenTheNextRowStarts)
{
    const QString folder = QString::fromUtf8("c:\\Videolar\xc4\xb1m\\");
    const int broken = addRow("kayip", ".mpeg", "1", folder, "/missing.flv");
    const int good = addRow("iyi");
    std::vector<QString> goodStatusAtClear;
    host.onHideFailure = [&] { goodStatusAtClear.push_back(status(good)); };
    queue.indir();

    EXPECT_EQ(host.statusLine, QStringList({ "(cleared)", "Hata! refused 404", "(cleared)" }));
    // Cleared as the good row starts, before it shows anything of its own.
    ASSERT_EQ(goodStatusAtClear.size(), 2u);
    EXPECT_EQ(goodStatusAtClear[1], "bekliyor");
    EXPECT_EQ(status(broken), "Hata! refused 404");
    EXPECT_EQ(status(good), "Bitti.");
}

// The queue takes only waiting rows: a row the user cancelled stays as it is, however often
// the queue looks, in whatever language it was cancelled, until it is tried again.
TEST_F(DownloadQueueTest, TheQueueNeverTakesACancelledRow)
{
    const int first
        = addRow("bir", ".mpeg", "1", QString::fromUtf8("c:\\Videolar\xc4\xb1m\\"), "/first.flv");
    const int cancelled = addRow(
        "iki", ".mpeg", "1", QString::fromUtf8("c:\\Videolar\xc4\xb1m\\"), "/cancelled.flv");
    const int other
        = addRow("uc", ".mpeg", "1", QString::fromUtf8("c:\\Videolar\xc4\xb1m\\"), "/other.flv");
    // Cancelled earlier in another language: only the waiting test counts.
    grid.setTextMatrix(other, ColStatus, QString::fromUtf8("\xc4\xb0ptal edildi."));
    queue.cancelRow(cancelled);
    EXPECT_EQ(status(cancelled), host.cancelledText());
    for (int round = 0; round < 3; ++round)
        queue.indir();

    EXPECT_EQ(status(first), "Bitti.");
    EXPECT_EQ(status(cancelled), host.cancelledText());
    EXPECT_EQ(status(other), QString::fromUtf8("\xc4\xb0ptal edildi."));
    std::vector<std::string> targets;
    for (const support::Request& request : server.requests())
        targets.push_back(request.target);
    EXPECT_EQ(targets, std::vector<std::string> { "/first.flv" });
    EXPECT_FALSE(QFile::exists(videos() + "/iki.mpeg"));

    // Tried again, it waits and is taken; a row that does not apply is left alone.
    queue.tryAgain(first);
    EXPECT_EQ(status(first), "Bitti.");
    queue.tryAgain(cancelled);
    EXPECT_EQ(status(cancelled), host.waitingText());
    queue.indir();
    EXPECT_EQ(status(cancelled), "Bitti.");
    EXPECT_TRUE(QFileInfo(videos() + "/iki.mpeg").size() > 0);
}

// A cancel ends the row wherever its queue step hands control to the event loop; a cancel
// that comes once the video is in its folder finishes the row and keeps the video.
TEST_F(DownloadQueueTest, ACancelEndsTheRowUnlessItsVideoIsInPlace)
{
    struct Case {
        const char* name;
        const char* path;
        std::function<void(int row)> arrange; // makes the cancel come where the case wants it
        bool finishes;
    };
    const Case cases[] = {
        { "paused after its first chunk", "/video.flv",
            [this](int row) {
                auto paused = std::make_shared<bool>(false);
                QObject::connect(&control, &DownLoadControl::RecievedBytes, &control,
                    [this, row, paused](qint64) {
                        if (std::exchange(*paused, true))
                            return;
                        control.Pause(true);
                        QTimer::singleShot(20, &control, [this, row] { queue.cancelRow(row); });
                        // A cancel that does not end the pause fails the case, in bounded time.
                        QTimer::singleShot(10000, &control, [this] { control.Pause(false); });
                    });
            },
            false },
        { "in the pause before the move", "/video.flv",
            [this](int row) {
                host.duringPause = [this, row](int n) {
                    if (n == 350)
                        queue.cancelRow(row);
                };
            },
            false },
        { "in the pause after the move", "/video.flv",
            [this](int row) {
                host.duringPause = [this, row](int n) {
                    if (n == 320)
                        queue.cancelRow(row);
                };
            },
            true },
    };
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = "Kedi" + QString::number(caseIndex++);
        const int row
            = addRow(title, ".mpeg", "1", QString::fromUtf8("c:\\Videolar\xc4\xb1m\\"), c.path);
        c.arrange(row);
        QElapsedTimer took;
        took.start();
        queue.indir();
        host.duringPause = nullptr;
        QObject::disconnect(&control, &DownLoadControl::RecievedBytes, &control, nullptr);
        control.Pause(false);

        EXPECT_LT(took.elapsed(), 5000); // a pause not ended by the cancel lasts 10 s
        EXPECT_EQ(status(row), c.finishes ? QString("Bitti.") : host.cancelledText());
        EXPECT_EQ(QFileInfo(videos() + "/" + title + ".mpeg").size() > 0, c.finishes);
        EXPECT_TRUE(programFolderFiles().isEmpty())
            << programFolderFiles().join(", ").toStdString();
        EXPECT_EQ(control.Tag(), "");
        EXPECT_EQ(queue.runningRow(), 0);
    }
}

TEST(EncoderTimeLimit, GrowsWithTheInput)
{
    EXPECT_GE(DownloadQueue::encoderTimeLimitMilliseconds(0), 60 * 1000);
    EXPECT_GT(DownloadQueue::encoderTimeLimitMilliseconds(200LL << 20),
        DownloadQueue::encoderTimeLimitMilliseconds(1LL << 20) * 10);
}

} // namespace
