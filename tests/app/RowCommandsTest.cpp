// SPDX-License-Identifier: GPL-3.0-or-later
// The row menu's commands on the real window against the local server, with the real
// encoder: a row cancelled wherever it is (waiting, waiting for its head, receiving, pausing
// before a resume, converting, copying into place) ends within a moment, leaves no file
// behind and is never taken again, and the next row is converted; a failed row tried again
// against a server that now answers is converted under its own name, and rows tried again
// are taken in list order; a finished row's video is opened at the name it got.

#include "MainRoadFixture.h"
#include "RowMenuDriver.h"

#include "app/FailureTexts.h"
#include "app/RowMenu.h"
#include "platform/InternetTransfer.h"
#include "platform/Texts.h"
#include "queue/DownloadQueue.h"
#include "support/ProgramFolder.h"
#include "support/SlowCopy.h"
#include "support/TestFiles.h"
#include "support/WindowAccess.h"

#include <QStorageInfo>

#include <atomic>
#include <csignal>

#include <unistd.h>

using namespace app;
using namespace queue;

using support::fields;
using support::ui;

namespace {

using namespace mainroad;

QString cancelledText(int language)
{
    return platform::translated(platform::Text::Cancelled, language);
}

// Runs `action` once, from the event loop, as soon as `condition` holds: the queue runs a row
// inside the event loop's passes, so what a user does during the row happens there too.
class OnceWhen {
public:
    OnceWhen(std::function<bool()> condition, std::function<void()> action)
        : condition_(std::move(condition))
        , action_(std::move(action))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (done_ || !condition_())
                return;
            done_ = true;
            timer_.stop();
            action_();
        });
        timer_.start(10);
    }
    bool done() const { return done_; }

private:
    std::function<bool()> condition_;
    std::function<void()> action_;
    QTimer timer_;
    bool done_ = false;
};

// What the desktop was asked to open.
struct DesktopCalls {
    std::vector<QString> opened;
};

app::Services servicesFor(DesktopCalls& calls, const QString& programFolder)
{
    app::Services services = support::testServices();
    services.programFolder = programFolder;
    services.openInShell = [&calls](const QString& target) {
        calls.opened.push_back(target);
        return true;
    };
    return services;
}

// Keeps what the desktop is asked, made before the window that uses it.
struct WithDesktop {
    DesktopCalls desktop;
};

class RowCommandsTest : public WithDesktop, public MainRoadFixture {
protected:
    explicit RowCommandsTest(const QString& programFolder = support::programFolder())
        : MainRoadFixture(servicesFor(desktop, programFolder))
    {
    }

    void SetUp() override
    {
        MainRoadFixture::SetUp();
        ASSERT_TRUE(scratch.isValid());
    }

    void TearDown() override
    {
        if (!standInEncoder.isEmpty())
            QFile::remove(standInEncoder);
        MainRoadFixture::TearDown();
    }

    // Stream requests naming `id` are answered by `answer` and counted; the rest get the
    // whole FLV.
    // The fixture's server calls streamReply while it holds its page lock; these have their
    // own.
    void answerStream(const std::string& id, std::function<Reply(const Request&)> answer)
    {
        std::lock_guard<std::mutex> lock(specialMutex);
        special[id] = std::move(answer);
        streamReply = [this](const Request& request) {
            std::function<Reply(const Request&)> answer;
            {
                std::lock_guard<std::mutex> lock(specialMutex);
                for (const auto& [id, reply] : special)
                    if (request.target.find(id) != std::string::npos) {
                        ++requestsFor[id];
                        answer = reply;
                    }
            }
            if (answer)
                return answer(request);
            return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
        };
    }
    // The fixture's video, sent with its length: its first `before` bytes at once, the rest
    // only once `gate` opens.
    void answerHeldStream(
        const std::string& id, std::shared_ptr<support::Gate> gate, std::uint64_t before = 0)
    {
        answerStream(id, [gate, before](const Request&) {
            const support::BodySource flv = support::BodySource::fromString(support::flvFixture());
            return Reply::bytes(
                support::httpHead(200,
                    { { "Content-Length", std::to_string(flv.size) }, { "Connection", "close" } }))
                .stream(flv, 0, before)
                .waitFor(gate)
                .stream(flv, before, flv.size - before);
        });
    }
    int requestsOf(const std::string& id)
    {
        std::lock_guard<std::mutex> lock(specialMutex);
        return requestsFor[id];
    }

    // Searches the video and adds it, without waiting for the queue; returns its row.
    int enter(const std::string& title, const std::string& id)
    {
        EXPECT_TRUE(search(0, youtubeVideo(title, id)));
        ui(window).Command1->click();
        return rows() - 1;
    }

    // The next run of the encoder, the row's, is a stand-in that notes its process number
    // and then sleeps long; later runs are the real encoder.
    void slowEncoderOnce()
    {
        const QString mark = scratch.filePath("slow-once");
        encoderStarted = scratch.filePath("slow.started");
        standInEncoder = platform::nativePath(support::programFolder()) + "/ffmpeg";
        QFile script(standInEncoder);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\nif [ ! -e '%1' ]; then : > '%1'; echo $$ > '%2'; "
                             "exec sleep 60; fi\nexec ffmpeg \"$@\"\n")
                         .arg(mark, encoderStarted)
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }

    static QStringList videoFiles() { return QDir(videos()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir scratch;
    QString standInEncoder;
    QString encoderStarted;
    std::mutex specialMutex;
    std::map<std::string, std::function<Reply(const Request&)>> special; // by specialMutex
    std::map<std::string, int> requestsFor; // by specialMutex
};

// How a case holds its row at the point where it is cancelled.
struct Hold {
    std::function<void()> before; // just before the row is entered
    std::function<bool()> reached; // the row stands where it is to be cancelled
};

TEST_F(RowCommandsTest, ACancelledRowEndsAtOnceLeavesNoFileAndTheNextRowIsConverted)
{
    window.downloadQueue().setResumeDelay(60000);
    ui(window).DownLoad1->I1().setHeadTimeout(60000);
    struct Case {
        const char* name;
        int language;
        std::function<Hold(const int& row)> hold; // `row` is the cancelled row, once entered
    };
    const std::uint64_t half = support::flvFixture().size() / 2;
    const Case cases[] = {
        { "waiting for its head", 1,
            [&](const int&) {
                auto gate = std::make_shared<support::Gate>(std::chrono::seconds(30));
                answerStream("victim0", [gate](const Request&) {
                    Reply reply;
                    reply.waitFor(gate).send(support::httpHead(404, {}));
                    return reply;
                });
                return Hold { {}, [gate] { return gate->waitingCount() == 1; } };
            } },
        { "receiving a body that does not come", 2,
            [&](const int& row) {
                auto gate = std::make_shared<support::Gate>(std::chrono::seconds(30));
                answerHeldStream("victim1", gate, 4096);
                return Hold { {}, [this, &row] { return status(row).startsWith('%'); } };
            } },
        { "pausing before it resumes a cut transfer", 3,
            [&](const int& row) {
                answerStream("victim2", [half](const Request& request) {
                    Reply reply = Reply::ranged(
                        request, support::BodySource::fromString(support::flvFixture()));
                    reply.cutAfterBodyBytes(half);
                    return reply;
                });
                return Hold { {}, [this, &row] {
                                 return status(row)
                                     == platform::translated(
                                         platform::Text::Resuming, fields(window).languageIndex);
                             } };
            } },
        { "converting", 4,
            [&](const int&) {
                answerStream("victim3", [](const Request& request) {
                    return Reply::ranged(
                        request, support::BodySource::fromString(support::flvFixture()));
                });
                return Hold { [this] { slowEncoderOnce(); },
                    [this] { return QFileInfo(encoderStarted).size() > 0; } };
            } },
    };
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(caseIndex++);
        window.Image1_Click(c.language);
        const QStringList videosBefore = videoFiles();
        int row = 0;
        const Hold hold = c.hold(row);
        if (hold.before)
            hold.before();
        int next = 0;
        bool chosen = false;
        bool triedAgain = true;
        QElapsedTimer sinceCancel;
        qint64 endedAfter = -1;
        QStringList writtenAfterCancel;
        onStatus = [&](int changed, const QString& text) {
            if (changed != row || !sinceCancel.isValid())
                return;
            writtenAfterCancel << text;
            if (text == cancelledText(c.language) && endedAfter < 0)
                endedAfter = sinceCancel.elapsed();
        };
        // The next row comes while the cancelled one is held; it is taken once that has gone.
        OnceWhen cancel(hold.reached, [&] {
            enterWhileDownloading(
                QString::fromStdString("http://www.youtube.com/watch?v=next" + suffix),
                youtubePage("Sonraki" + suffix, "next" + suffix).page);
            next = rows() - 1;
            // A row that has not ended cannot be tried again.
            triedAgain = rowmenu::choose(window, row, &RowMenu::tryAgainAction);
            sinceCancel.start();
            chosen = rowmenu::choose(window, row, &RowMenu::cancelAction);
        });
        row = enter("Iptal" + suffix, "victim" + suffix);
        waitUntilQueueIsIdle();
        onStatus = nullptr;
        if (!standInEncoder.isEmpty()) {
            QFile::remove(standInEncoder);
            standInEncoder.clear();
        }

        ASSERT_TRUE(cancel.done()) << "the row never got there: " << status(row).toStdString();
        EXPECT_TRUE(chosen);
        EXPECT_FALSE(triedAgain);
        // Far below every bound that would have ended the row otherwise (a head or body held
        // for 30 s, a pause of 60 s, an encoder asleep for 60 s).
        EXPECT_GE(endedAfter, 0);
        EXPECT_LT(endedAfter, 5000);
        std::cout << "[ measure  ] " << c.name << ": cancelled after " << endedAfter << " ms"
                  << std::endl;
        EXPECT_EQ(writtenAfterCancel, QStringList { cancelledText(c.language) });
        if (!encoderStarted.isEmpty()) {
            // The encoder the cancel stopped is gone.
            const pid_t encoder = support::contentOf(encoderStarted).trimmed().toInt();
            ASSERT_GT(encoder, 0);
            EXPECT_NE(::kill(encoder, 0), 0) << "the stopped encoder still runs";
            encoderStarted.clear();
        }
        EXPECT_EQ(status(row), cancelledText(c.language));
        ASSERT_GT(next, row);
        EXPECT_EQ(status(next), fields(window).finishedText);
        EXPECT_TRUE(converted("Sonraki" + QString::fromStdString(suffix)));
        // Nothing of the cancelled row stays: no download, no conversion output, no video.
        EXPECT_EQ(programFolderFiles(), programFilesBefore);
        QStringList expectedVideos = videosBefore;
        expectedVideos << "Sonraki" + QString::fromStdString(suffix) + ".mpeg";
        expectedVideos.sort();
        EXPECT_EQ(videoFiles(), expectedVideos);
        // And the queue never takes it again.
        EXPECT_EQ(requestsOf("victim" + suffix), 1);
        window.downloadQueue().indir();
        EXPECT_EQ(status(row), cancelledText(c.language));
        EXPECT_EQ(requestsOf("victim" + suffix), 1);
    }
    window.Image1_Click(0);
}

TEST_F(RowCommandsTest, AWaitingRowCancelledIsSkippedAndTheNextRowIsConverted)
{
    auto gate = std::make_shared<support::Gate>(std::chrono::seconds(30));
    answerHeldStream("block", gate);
    answerStream("victim", [](const Request& request) {
        return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
    });
    int row = 0;
    int next = 0;
    bool chosen = false;
    OnceWhen cancel([&] { return gate->waitingCount() == 1; },
        [&] {
            enterWhileDownloading(
                "http://www.youtube.com/watch?v=victim", youtubePage("Iptal", "victim").page);
            row = rows() - 1;
            enterWhileDownloading(
                "http://www.youtube.com/watch?v=next", youtubePage("Sonraki", "next").page);
            next = rows() - 1;
            EXPECT_EQ(status(row), fields(window).waitingText);
            chosen = rowmenu::choose(window, row, &RowMenu::cancelAction);
            EXPECT_EQ(status(row), cancelledText(0)) << "not at once";
            gate->open();
        });
    const int blocker = enter("Onceki", "block");
    waitUntilQueueIsIdle();

    ASSERT_TRUE(cancel.done());
    EXPECT_TRUE(chosen);
    EXPECT_EQ(status(blocker), fields(window).finishedText);
    EXPECT_EQ(status(row), cancelledText(0));
    EXPECT_EQ(status(next), fields(window).finishedText);
    EXPECT_EQ(requestsOf("victim"), 0);
    EXPECT_FALSE(converted("Iptal"));
    EXPECT_TRUE(converted("Sonraki"));
    EXPECT_EQ(programFolderFiles(), programFilesBefore);
    // A cancelled row, tried again, is taken like any waiting row.
    ASSERT_TRUE(rowmenu::choose(window, row, &RowMenu::tryAgainAction));
    waitUntilQueueIsIdle();
    EXPECT_EQ(status(row), fields(window).finishedText);
    EXPECT_TRUE(converted("Iptal"));
}

TEST_F(RowCommandsTest, AFailedRowTriedAgainIsConvertedUnderItsOwnName)
{
    std::atomic<bool> answers { false };
    answerStream("flaky", [&answers](const Request& request) {
        if (!answers)
            return Reply::http(503, "busy");
        return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
    });
    const int row = enter("Tekrar", "flaky");
    waitUntilQueueIsIdle();
    ASSERT_EQ(status(row), QString::fromUtf8("Hata! sunucu reddetti (503)"));
    EXPECT_FALSE(converted("Tekrar"));
    // A failed row cannot be cancelled, nor a finished row tried again.
    EXPECT_FALSE(rowmenu::choose(window, row, &RowMenu::cancelAction));

    answers = true;
    QStringList written;
    onStatus = [&](int changed, const QString& text) {
        if (changed == row)
            written << text;
    };
    ASSERT_TRUE(rowmenu::choose(window, row, &RowMenu::tryAgainAction));
    // It waits at once, at its place; the queue takes it from the event loop.
    EXPECT_EQ(status(row), fields(window).waitingText);
    waitUntilQueueIsIdle();
    onStatus = nullptr;

    EXPECT_EQ(rows(), row + 1);
    EXPECT_EQ(status(row), fields(window).finishedText);
    EXPECT_TRUE(converted("Tekrar"));
    EXPECT_EQ(ui(window).MSFlexGrid1->grid().TextMatrix(row, ColFileName), "Tekrar.mpeg");
    EXPECT_EQ(requestsOf("flaky"), 2);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.front(), fields(window).waitingText);
    EXPECT_EQ(written.back(), fields(window).finishedText);
    EXPECT_EQ(programFolderFiles(), programFilesBefore);
    EXPECT_FALSE(rowmenu::choose(window, row, &RowMenu::tryAgainAction));
}

TEST_F(RowCommandsTest, RowsTriedAgainAreTakenInListOrderWithNameChosenAtTheMove)
{
    std::atomic<bool> answers { false };
    for (const char* id : { "again1", "again2" })
        answerStream(id, [&answers](const Request& request) {
            if (!answers)
                return Reply::http(404, "gone");
            return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
        });
    const int first = enter("Ayni", "again1");
    waitUntilQueueIsIdle();
    const int second = enter("Ayni", "again2");
    waitUntilQueueIsIdle();
    ASSERT_FALSE(converted("Ayni"));
    ASSERT_TRUE(status(first).startsWith("Hata!"));
    ASSERT_TRUE(status(second).startsWith("Hata!"));

    // A third row holds the queue while both are tried again, the lower one last.
    auto gate = std::make_shared<support::Gate>(std::chrono::seconds(30));
    answerHeldStream("holder", gate);
    answers = true;
    std::vector<int> converting;
    onStatus = [&](int changed, const QString& text) {
        if (text == fields(window).convertingText)
            converting.push_back(changed);
    };
    bool chosen = false;
    OnceWhen tryBoth([&] { return gate->waitingCount() == 1; },
        [&] {
            chosen = rowmenu::choose(window, second, &RowMenu::tryAgainAction)
                && rowmenu::choose(window, first, &RowMenu::tryAgainAction);
            gate->open();
        });
    const int holder = enter("Tutan", "holder");
    waitUntilQueueIsIdle();
    onStatus = nullptr;

    ASSERT_TRUE(tryBoth.done());
    EXPECT_TRUE(chosen);
    EXPECT_EQ(converting, (std::vector<int> { holder, first, second }));
    for (int row : { first, second, holder })
        EXPECT_EQ(status(row), fields(window).finishedText) << row;
    // Both were added under the same name; each took its own at its move.
    const auto& grid = ui(window).MSFlexGrid1->grid();
    EXPECT_EQ(grid.TextMatrix(first, ColFileName), "Ayni.mpeg");
    EXPECT_NE(grid.TextMatrix(second, ColFileName), "Ayni.mpeg");
    EXPECT_TRUE(converted("Ayni"));
    EXPECT_GT(QFileInfo(videos() + "/" + grid.TextMatrix(second, ColFileName)).size(), 0);
}

TEST_F(RowCommandsTest, OpeningAFinishedRowAsksTheOpenerForItsVideo)
{
    // The name is taken in the videos folder already: the row's video goes under another,
    // and the row names it.
    {
        QFile older(videos() + "/Kedim.mpeg");
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older video");
    }
    const int row = enter("Kedim", "open1");
    waitUntilQueueIsIdle();
    ASSERT_EQ(status(row), fields(window).finishedText);
    const QString name = ui(window).MSFlexGrid1->grid().TextMatrix(row, ColFileName);
    ASSERT_NE(name, "Kedim.mpeg");
    const QString video = videos() + "/" + name;
    ASSERT_GT(QFileInfo(video).size(), 0);

    ASSERT_TRUE(rowmenu::choose(window, row, &RowMenu::openVideoAction));
    EXPECT_EQ(desktop.opened, std::vector<QString> { video });
}

// The program folder on another file system than the videos folder, when the machine has
// one (tmpfs in /dev/shm): a finished video is copied into place, and the copy can be
// cancelled half-way.
bool otherFileSystemHere()
{
    return QDir("/dev/shm").exists()
        && QStorageInfo("/dev/shm").device() != QStorageInfo(QDir::tempPath()).device();
}

QString folderElsewhere()
{
    const QString folder = "/dev/shm/tarnic-cancel-copy-" + QString::number(::getpid());
    return otherFileSystemHere() && QDir().mkpath(folder) ? folder : support::programFolder();
}

class CancelTheCopyTest : public RowCommandsTest {
protected:
    CancelTheCopyTest()
        : RowCommandsTest(folderElsewhere())
    {
    }
    ~CancelTheCopyTest() override
    {
        if (elsewhere())
            QDir(window.services().programFolder).removeRecursively();
    }
    bool elsewhere() const { return window.services().programFolder != support::programFolder(); }
    QStringList elsewhereFiles() const
    {
        return QDir(window.services().programFolder).entryList(QDir::Files | QDir::Hidden);
    }
};

TEST_F(CancelTheCopyTest, ACancelDuringTheCopyIntoPlaceLeavesNoFileAnywhere)
{
    if (!elsewhere())
        GTEST_SKIP() << "no second file system here";
    const QStringList elsewhereBefore = elsewhereFiles();
    const QStringList videosBefore = videoFiles();
    // The copy's second piece waits until the test lets it go, which it never does.
    auto copy = support::SlowCopy::make();
    std::atomic<bool> secondPieceAsked { false };
    copy->onPiece = [&](int piece) {
        if (piece == 2)
            secondPieceAsked = true;
    };
    window.downloadQueue().setCopyPiece(copy->copier());
    int row = 0;
    int next = 0;
    bool partThere = false;
    bool chosen = false;
    OnceWhen cancel([&] { return secondPieceAsked.load(); },
        [&] {
            partThere = QFileInfo::exists(videos() + "/.Kopya.mpeg.tarnic-part");
            enterWhileDownloading(
                "http://www.youtube.com/watch?v=copy2", youtubePage("Sonra", "copy2").page);
            next = rows() - 1;
            window.downloadQueue().setCopyPiece({});
            chosen = rowmenu::choose(window, row, &RowMenu::cancelAction);
        });
    row = enter("Kopya", "copy1");
    waitUntilQueueIsIdle();

    ASSERT_TRUE(cancel.done());
    EXPECT_TRUE(partThere);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(status(row), cancelledText(0));
    EXPECT_EQ(status(next), fields(window).finishedText);
    QStringList expected = videosBefore;
    expected << "Sonra.mpeg";
    expected.sort();
    EXPECT_EQ(videoFiles(), expected);
    EXPECT_EQ(elsewhereFiles(), elsewhereBefore);
    copy->openForGood();
}

} // namespace
