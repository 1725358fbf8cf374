// SPDX-License-Identifier: GPL-3.0-or-later
// The real window on a rough network and with a misbehaving encoder: streams that trickle,
// stall or never answer, hand-overs dropped while a download runs, an encoder that hangs, a
// page without end, and files of earlier rows that must survive. Every wait here has a bound
// that the test makes small, so each case takes seconds.

#include "MainRoadFixture.h"

#include "support/PeakMemory.h"
#include "support/WindowAccess.h"

#include "app/Module1.h"
#include "app/SideLinks.h"
#include "app/SidePane.h"
#include "lookup/PageFetchRoute.h"
#include "platform/InternetTransfer.h"
#include "platform/OwnFiles.h"
#include "queue/DownloadQueue.h"
#include "support/ProgramFolder.h"
#include "support/SlowCopy.h"
#include "support/TestCertificates.h"
#include "support/TestFiles.h"
#include "support/TlsFront.h"

#include <QEvent>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include <unistd.h>

using namespace app;
using namespace download;
using namespace queue;

using support::fields;
using support::replyBox;
using support::ui;

namespace {

using namespace mainroad;

// Waits in the event loop until the condition holds or the bound passes.
template <typename Condition> bool waitFor(Condition condition, int boundMilliseconds = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < boundMilliseconds)
        support::handleEventsFor(20);
    return condition();
}

// A TrTube page handed over through videolink.txt; its stream is fetched through the proxy as
// "http://video.trtube.com/vid/<name>.flv".
QByteArray handOverPage(const QString& title, const QString& streamName)
{
    return QString("<PURL>http://www.trtube.com/video/%2</PURL><VISERVER>trtube.com</VISERVER>"
                   "<title>%1</title><embed src=\"/flvplayer.swf?file=http://video.trtube.com/"
                   "vid/%2.flv&image=a.jpg\" />")
        .arg(title, streamName)
        .toUtf8();
}

// Written under another name and renamed into place, as the README tells hand-over writers.
bool dropHandOver(const QByteArray& page)
{
    QSaveFile file(app::SideLinks::handOverFile(support::programFolder()));
    return file.open(QIODevice::WriteOnly) && file.write(page) == page.size() && file.commit();
}

class RoughRoadTest : public MainRoadFixture {
protected:
    explicit RoughRoadTest(const app::Services& services = support::testServices())
        : MainRoadFixture(services)
    {
    }

    void SetUp() override
    {
        MainRoadFixture::SetUp();
        QFile::remove(app::SideLinks::handOverFile(support::programFolder()));
    }
    void TearDown() override
    {
        QFile::remove(app::SideLinks::handOverFile(support::programFolder()));
        MainRoadFixture::TearDown();
    }

    // The whole FLV, but only `bytesPerSend` every `pause`: a download that takes a while.
    static Reply trickle(
        const Request& request, std::size_t bytesPerSend, std::chrono::milliseconds pause)
    {
        Reply reply
            = Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
        reply.throttle(bytesPerSend, pause);
        return reply;
    }
};

TEST_F(RoughRoadTest, HandOversArePickedUpWhileAHandedOverDownloadTrickles)
{
    streamReply = [](const Request& request) {
        if (request.target.find("slow") != std::string::npos)
            return trickle(request, 1024, std::chrono::milliseconds(25));
        return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
    };
    ui(window).Timer2->setInterval(100);
    // The download runs nested inside the event loop's passes, so what happens meanwhile is
    // seen from the window's own events: a new hand-over is dropped as soon as the previous
    // one has become a waiting row, and row 1's status is noted at that moment.
    QStringList firstRowWhenQueued;
    // The ">>>" marker blinks on the same tick; it must go on blinking during the download.
    int blinksDuringFirstRow = 0;
    bool markerHidden = ui(window).Label10->isHidden();
    QObject::connect(ui(window).DownLoad1, &DownLoad::Percent, &window, [&](int) {
        if (ui(window).DownLoad1->Tag() == "1" && ui(window).Label10->isHidden() != markerHidden) {
            markerHidden = !markerHidden;
            ++blinksDuringFirstRow;
        }
        if (rows() == 2
            && !QFileInfo::exists(app::SideLinks::handOverFile(support::programFolder()))) {
            EXPECT_TRUE(dropHandOver(handOverPage("Ikinci", "fast2")));
        }
    });
    QSet<int> queuedRows;
    onStatus = [&](int row, const QString& text) {
        if (row < 2 || text != fields(window).waitingText || queuedRows.contains(row))
            return;
        queuedRows.insert(row);
        firstRowWhenQueued << status(1);
        if (row == 2) {
            EXPECT_TRUE(dropHandOver(handOverPage("Ucuncu", "fast3")));
        }
    };
    ASSERT_TRUE(dropHandOver(handOverPage("Yavas", "slow")));
    ASSERT_TRUE(waitFor([&] { return rows() == 4; }));
    waitUntilQueueIsIdle();
    onStatus = nullptr;

    // Both were queued while the first row was still downloading.
    ASSERT_EQ(firstRowWhenQueued.size(), 2);
    for (const QString& text : firstRowWhenQueued)
        EXPECT_TRUE(text.startsWith('%')) << text.toStdString();
    EXPECT_GE(blinksDuringFirstRow, 2);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(status(row), fields(window).finishedText) << "row " << row;
    for (const char* title : { "Yavas", "Ikinci", "Ucuncu" })
        EXPECT_TRUE(converted(title)) << title;
}

// A stream whose body waits after its head until the gate is opened; the head request and
// a resume get their answer at once.
Reply heldBody(const Request& request, const std::shared_ptr<support::Gate>& gate)
{
    const std::string& flv = support::flvFixture();
    if (request.method == "HEAD" || request.hasHeader("Range"))
        return Reply::ranged(request, support::BodySource::fromString(flv));
    Reply reply = Reply::bytes(support::httpHead(
        200, { { "Content-Length", std::to_string(flv.size()) }, { "Connection", "close" } }));
    reply.waitFor(gate).stream(support::BodySource::fromString(flv), 0, flv.size());
    return reply;
}

// An Add click handled in the same timer event as the pick-up, just before it: the click's
// queue start is posted and still pending when the pick-up runs. Whatever the pick-up does
// with the event loop, the download must not run inside the timer's slot, which would keep
// the timer from firing until the list is empty.
TEST_F(RoughRoadTest, AnAddClickInTheSameTickAsAPickUpLeavesTheTimerTicking)
{
    // Short, so that a timer that does not tick fails the test in a few seconds.
    auto gate = std::make_shared<support::Gate>(std::chrono::seconds(3));
    streamReply = [gate](const Request& request) { return heldBody(request, gate); };
    window.downloadQueue().setResumeDelay(20);
    SidePane* side = window.findChild<SidePane*>();
    ASSERT_NE(side, nullptr);
    bool clickDue = false;
    QObject::disconnect(ui(window).Timer2, &QTimer::timeout, side, &SidePane::Timer2_Timer);
    QObject::connect(ui(window).Timer2, &QTimer::timeout, &window, [&] {
        if (std::exchange(clickDue, false))
            ui(window).Command1->click();
    });
    QObject::connect(ui(window).Timer2, &QTimer::timeout, side, &SidePane::Timer2_Timer);
    // The click's row is row 1; its body goes once the timer has ticked five times while
    // the row downloads.
    int ticksWhileHeld = 0;
    QObject::connect(ui(window).Timer2, &QTimer::timeout, &window, [&] {
        if (ui(window).DownLoad1->Tag() == "1" && gate->openCount() == 0 && ++ticksWhileHeld == 5)
            gate->open();
    });
    ui(window).Timer2->setInterval(50);

    ASSERT_TRUE(search(0, youtubeVideo("Bulunan", "found1")));
    clickDue = true;
    ASSERT_TRUE(dropHandOver(handOverPage("Verilen", "given1")));
    ASSERT_TRUE(waitFor([&] { return rows() == 3; }));
    waitUntilQueueIsIdle();

    EXPECT_FALSE(clickDue);
    EXPECT_EQ(ticksWhileHeld, 5) << "the timer stopped while the click's row downloaded";
    EXPECT_EQ(gate->expiredCount(), 0);
    EXPECT_EQ(ui(window).MSFlexGrid1->grid().TextMatrix(1, ColFileName), "Bulunan.mpeg");
    EXPECT_EQ(ui(window).MSFlexGrid1->grid().TextMatrix(2, ColFileName), "Verilen.mpeg");
    for (int row = 1; row <= 2; ++row)
        EXPECT_EQ(status(row), fields(window).finishedText) << "row " << row;
}

// Boxes that go where the test points them: the test program's recorder until it says
// otherwise.
struct SwitchedBoxes : platform::MessageBoxes {
    void show(const QString& text, platform::BoxIcon icon, const QString& title) override
    {
        to->show(text, icon, title);
    }
    platform::MessageBoxes* to = &support::RecordingMessageBoxes::current();
};

// What a test steers while its window runs: where its boxes go, and whether its reads of a
// file fail at the open. A base of the fixture, made before the window.
struct SteeredServices {
    app::Services services()
    {
        app::Services services = support::testServices();
        services.messageBoxes = &windowBoxes;
        services.openFile = [this](const QString& path) {
            return openFails ? -1 : platform::openPlainFileForReading(path);
        };
        return services;
    }
    SwitchedBoxes windowBoxes;
    bool openFails = false;
};

class SteeredRoadTest : protected SteeredServices, public RoughRoadTest {
protected:
    SteeredRoadTest()
        : RoughRoadTest(SteeredServices::services())
    {
    }
};

// A box raised by the pick-up, by its read or by the entry, waits as a modal one does: the
// marker blinks on, and a newer hand-over is picked up and entered while the box is open.
TEST_F(SteeredRoadTest, APickUpsBoxLeavesTheTimerTicking)
{
    struct Case {
        const char* name;
        QByteArray page;
        bool readFails;
        QString title;
        QString text;
    };
    const Case cases[] = {
        { "the read fails", handOverPage("Okunmaz", "unread"), true, "Error",
            "Error 52\r\nBad file name or number" },
        { "the title gives no file name", handOverPage("  ", "noname"), false, "Tarnic",
            QString::fromUtf8("Dosya ismi bo\xc5\x9f olamaz.") },
    };
    ui(window).Timer2->setInterval(50);
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString newer = "Sonra" + QString::number(caseIndex++);
        support::WaitingMessageBoxes boxes(5000);
        windowBoxes.to = &boxes;
        const int rowsBefore = rows();
        int ticksUnderBox = 0;
        int blinksUnderBox = 0;
        bool markerHidden = ui(window).Label10->isHidden();
        const QMetaObject::Connection counting
            = QObject::connect(ui(window).Timer2, &QTimer::timeout, &window, [&] {
                  if (!boxes.isOpen())
                      return;
                  ++ticksUnderBox;
                  if (ui(window).Label10->isHidden() != markerHidden) {
                      markerHidden = !markerHidden;
                      ++blinksUnderBox;
                  }
                  if (ticksUnderBox == 2) {
                      openFails = false;
                      EXPECT_TRUE(dropHandOver(handOverPage(newer, newer.toLower())));
                  }
                  if (ticksUnderBox >= 4 && rows() == rowsBefore + 1)
                      boxes.close();
              });
        openFails = c.readFails;
        ASSERT_TRUE(dropHandOver(c.page));
        EXPECT_TRUE(waitFor([&] { return !boxes.boxes.empty() && !boxes.isOpen(); }, 10000));
        waitUntilQueueIsIdle();
        QObject::disconnect(counting);
        windowBoxes.to = &support::RecordingMessageBoxes::current();
        openFails = false;

        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, c.title);
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.closedAtBound, 0) << "the ticks stopped under the box";
        EXPECT_GE(blinksUnderBox, 3);
        // The newer hand-over was entered under the box; the bad one added no row.
        ASSERT_EQ(rows(), rowsBefore + 1);
        EXPECT_EQ(status(rowsBefore), fields(window).finishedText);
        EXPECT_TRUE(converted(newer));
    }
}

TEST_F(RoughRoadTest, AFailingStreamFailsItsRowAndTheNextRowIsConverted)
{
    struct Case {
        const char* name;
        std::function<Reply(const Request&)> brokenStream;
    };
    const Case cases[] = {
        { "stalls after half its body, and so does every resume",
            [](const Request& request) {
                Reply reply = Reply::ranged(
                    request, support::BodySource::fromString(support::flvFixture()));
                reply
                    .cutAfterBodyBytes(
                        request.hasHeader("Range") ? 0 : support::flvFixture().size() / 2)
                    .endWith(Reply::Ending::HoldOpen);
                return reply;
            } },
        { "a proxy that never answers the head", [](const Request&) { return Reply::never(); } },
        { "trickles a byte now and then",
            [](const Request& request) {
                return trickle(request, 1, std::chrono::milliseconds(40));
            } },
    };
    ui(window).DownLoad1->I1().setHeadTimeout(400);
    ui(window).DownLoad1->I1().setStallTimeout(400);
    window.downloadQueue().setResumeDelay(20);
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(caseIndex++);
        streamReply = [&c](const Request& request) {
            if (request.target.find("broken") != std::string::npos)
                return c.brokenStream(request);
            return Reply::ranged(request, support::BodySource::fromString(support::flvFixture()));
        };
        const QString broken = youtubeVideo("Bozuk" + suffix, "broken" + suffix);
        ASSERT_TRUE(search(0, broken));
        const int brokenRow = rows();
        // While the broken row hangs, the window still answers: a flag click switches the
        // language and the next row is entered.
        bool answeredWhileHanging = false;
        QTimer::singleShot(100, &window, [&] {
            answeredWhileHanging = ui(window).DownLoad1->Tag() == QString::number(brokenRow);
            window.Image1_Click(4);
            enterWhileDownloading(
                QString::fromStdString("http://www.youtube.com/watch?v=good" + suffix),
                youtubePage("Iyi" + suffix, "good" + suffix).page);
        });
        add();

        EXPECT_TRUE(answeredWhileHanging);
        ASSERT_EQ(rows(), brokenRow + 2);
        // Written after the switch, so in English.
        EXPECT_EQ(status(brokenRow), QStringLiteral("Error! no answer or stalled"));
        EXPECT_EQ(status(brokenRow + 1), fields(window).finishedText);
        EXPECT_TRUE(converted("Iyi" + QString::fromStdString(suffix)));
        EXPECT_EQ(ui(window).DownLoad1->Tag(), "");
        window.Image1_Click(0);
    }
}

TEST_F(RoughRoadTest, AnEncoderThatHangsIsStoppedAtItsLimitAndTheNextRowIsConverted)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString mark = scratch.filePath("hung-once");
    const QString pidFile = scratch.filePath("hung.pid");
    // The first run hangs; later runs are the real encoder.
    const QString standIn = platform::nativePath(support::programFolder()) + "/ffmpeg";
    {
        QFile script(standIn);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\n"
                             "if [ ! -e '%1' ]; then : > '%1'; echo $$ > '%2'; exec sleep 60; fi\n"
                             "exec ffmpeg \"$@\"\n")
                         .arg(mark, pidFile)
                         .toUtf8());
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    // Two seconds for the run that hangs (time enough for the shell to start and note itself
    // on a loaded machine); the real encoder of the next row keeps the usual limit.
    int encoderRuns = 0;
    window.downloadQueue().setEncoderTimeLimit([&encoderRuns](qint64 inputBytes) {
        return ++encoderRuns == 1 ? 2000 : DownloadQueue::encoderTimeLimitMilliseconds(inputBytes);
    });

    const QString first = youtubeVideo("Takilan", "hang1");
    atFirstPercent([&] {
        enterWhileDownloading(
            "http://www.youtube.com/watch?v=hang2", youtubePage("Sonraki", "hang2").page);
    });
    ASSERT_TRUE(search(0, first));
    add();
    QFile::remove(standIn);

    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(status(1),
        QString::fromUtf8("Hata! \xC3\xA7"
                          "evirme \xC3\xA7ok uzun s\xC3\xBCrd\xC3\xBC"));
    EXPECT_FALSE(converted("Takilan"));
    EXPECT_EQ(status(2), fields(window).finishedText);
    EXPECT_TRUE(converted("Sonraki"));
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly)) << "the stand-in encoder never ran";
    const pid_t hung = pid.readAll().trimmed().toInt();
    ASSERT_GT(hung, 0);
    EXPECT_NE(::kill(hung, 0), 0) << "the hanging encoder is still running";
}

TEST_F(RoughRoadTest, FilesKeptByAnEarlierRowOfTheSameSecondSurvive)
{
    struct Case {
        const char* name;
        const char* keptSuffix; // the kept file: the row's stamp followed by this
    };
    const Case cases[] = {
        { "a converted video whose copy failed", ".mpeg" },
        { "a download left for another try", ".flv" },
    };
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string title = "Ayni" + std::to_string(caseIndex++);
        ASSERT_TRUE(search(0, youtubeVideo(title, "same" + title)));
        ui(window).Command1->click();
        // The queue has not started yet: the row's files are named after its stamp.
        const int row = rows() - 1;
        const QString stamp = ui(window).MSFlexGrid1->grid().TextMatrix(row, ColStamp);
        const QString kept
            = platform::nativePath(support::programFolder() + "\\" + stamp + c.keptSuffix);
        {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept by an earlier row");
        }
        waitUntilQueueIsIdle();

        EXPECT_EQ(status(row), fields(window).finishedText);
        EXPECT_TRUE(converted(QString::fromStdString(title)));
        EXPECT_EQ(ui(window).MSFlexGrid1->grid().TextMatrix(row, ColStamp), stamp + "-2");
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the kept file is gone";
        EXPECT_EQ(file.readAll(), "kept by an earlier row");
        file.close();
        QFile::remove(kept);
    }
}

TEST_F(RoughRoadTest, AUsersFileOfTheOldTemporaryNameIsNotTouched)
{
    const QString title = "Hedef";
    const QString target = videos() + "/" + title + ".mpeg";
    // A file of the user's that happens to bear the old temporary name.
    const QString usersPart = target + ".part";
    {
        QFile file(usersPart);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own file");
    }
    ASSERT_TRUE(search(0, youtubeVideo(title.toStdString(), "target1")));
    add();

    EXPECT_EQ(status(1), fields(window).finishedText);
    EXPECT_TRUE(converted(title));
    QFile part(usersPart);
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    EXPECT_EQ(part.readAll(), "the user's own file");
    // Nothing but the video and that file is in the folder: no temporary file left.
    EXPECT_EQ(QDir(videos()).entryList(QDir::Files | QDir::Hidden),
        QStringList({ title + ".mpeg", title + ".mpeg.part" }));
}

// A page whose title begins with a blank (as real pages' titles often do) beside the user's
// own video of that name, and rows of one title queued before the first is converted: every
// video stays whole, each under the name its row shows.
TEST_F(RoughRoadTest, AUsersVideoAndEveryRowsVideoStayWhole)
{
    const QByteArray usersVideo = "the user's own video, not to be lost";
    ASSERT_TRUE(support::writeFile(videos() + "/Kedim.mpeg", usersVideo));
    // The later rows are entered while the first one downloads.
    const std::string later[] = { " Kedim", "\xc2\xa0Kedim", "Kedim" };
    QString firstRowMeanwhile;
    atFirstPercent([&] {
        int videoNumber = 1;
        for (const std::string& title : later) {
            const std::string id = "kedim" + std::to_string(++videoNumber);
            enterWhileDownloading(QString::fromStdString("http://www.youtube.com/watch?v=" + id),
                youtubePage(title, id).page);
        }
        firstRowMeanwhile = status(1);
    });
    ASSERT_TRUE(search(0, youtubeVideo(" Kedim", "kedim1")));
    ui(window).Command1->click();
    waitUntilQueueIsIdle();
    const int added = rows() - 1;
    ASSERT_EQ(added, 4);
    EXPECT_TRUE(firstRowMeanwhile.startsWith('%')) << firstRowMeanwhile.toStdString();

    EXPECT_EQ(support::contentOf(videos() + "/Kedim.mpeg"), usersVideo);
    const DownloadList list(ui(window).MSFlexGrid1->grid());
    QSet<QString> names;
    for (int row = 1; row <= added; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(status(row), fields(window).finishedText);
        const QString fileName = list.TextMatrix(row, ColFileName);
        EXPECT_TRUE(fileName.startsWith("Kedim-")) << fileName.toStdString();
        EXPECT_TRUE(list.TextMatrix(row, ColDescription)
                        .startsWith(QStringLiteral("Dosya ismi: ") + fileName + QChar(13)));
        EXPECT_EQ(support::contentOf(list.targetOf(row)).left(3), QByteArray("\0\0\x01", 3))
            << "not a whole MPEG video";
        names.insert(fileName);
    }
    EXPECT_EQ(names.size(), added) << "two rows share a video";
    EXPECT_EQ(QDir(videos()).entryList(QDir::Files | QDir::Hidden).size(), added + 1);
}

// True when the machine has a file system apart from the temporary folder's, where a program
// folder can be made: tmpfs in /dev/shm.
bool otherFileSystemHere()
{
    return QDir("/dev/shm").exists()
        && QStorageInfo("/dev/shm").device() != QStorageInfo(QDir::tempPath()).device();
}

// A test window whose program folder, where videos are downloaded and converted, is `folder`.
app::Services servicesWithProgramFolder(const QString& folder)
{
    app::Services services = support::testServices();
    services.programFolder = folder;
    return services;
}

QString otherFileSystemFolder(const QString& name, pid_t process = ::getpid())
{
    return "/dev/shm/" + name + "-" + QString::number(process);
}

// The window's program folder made on another file system than the videos folder, when the
// machine has one: a finished video is then copied into place. Without one, the window keeps
// the test program's folder and the test is skipped.
class CopyElsewhereTest : public RoughRoadTest {
protected:
    CopyElsewhereTest()
        : RoughRoadTest(servicesWithProgramFolder(madeElsewhere()))
    {
    }
    ~CopyElsewhereTest() override
    {
        if (elsewhere())
            QDir(window.services().programFolder).removeRecursively();
    }
    bool elsewhere() const { return window.services().programFolder != support::programFolder(); }

private:
    static QString madeElsewhere()
    {
        const QString folder = otherFileSystemFolder("tarnic-copy-test");
        return otherFileSystemHere() && QDir().mkpath(folder) ? folder : support::programFolder();
    }
};

// Calls `onPaint` once, at the next paint of the widget it watches.
class PaintWatch : public QObject {
public:
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && onPaint)
            std::exchange(onPaint, nullptr)();
        return false;
    }
};

// The copy runs nested in the event loop's passes, so what the window does meanwhile is seen
// from its own events: once the copy's second piece waits, the row's state is noted and the
// list is asked to repaint; the copy goes on only once the repaint came.
TEST_F(CopyElsewhereTest, ACopyOntoAnotherFileSystemLeavesTheWindowAnsweringAndTheRowShowingIt)
{
    if (!elsewhere())
        GTEST_SKIP() << "no second file system here";
    const QString target = videos() + "/Kopya.mpeg";
    struct During {
        bool seen = false;
        QString status;
        QString lastWritten;
        QStringList files;
        QByteArray target;
        bool repainted = false;
    } during;
    PaintWatch paints;
    ui(window).MSFlexGrid1->viewport()->installEventFilter(&paints);
    auto copy = support::SlowCopy::make();
    copy->onPiece = [&](int piece) {
        if (piece != 2)
            return;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                during.seen = true;
                during.status = status(1);
                during.lastWritten = writes.back().text;
                during.files = QDir(videos()).entryList(QDir::Files | QDir::Hidden);
                QFile file(target);
                if (file.open(QIODevice::ReadOnly))
                    during.target = file.readAll();
                paints.onPaint = [&] {
                    during.repainted = true;
                    copy->openForGood();
                };
                ui(window).MSFlexGrid1->viewport()->update();
            },
            Qt::QueuedConnection);
    };
    window.downloadQueue().setCopyPiece(copy->copier());
    ASSERT_TRUE(search(0, youtubeVideo("Kopya", "copy1")));
    ui(window).Command1->click();
    // Made once the row is entered, so that the row's name is taken only when the video
    // comes: it stays, and the video goes beside it.
    {
        QFile older(target);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("an older video");
    }
    waitUntilQueueIsIdle();

    ASSERT_TRUE(during.seen) << "the copy never reached its second piece";
    EXPECT_TRUE(during.repainted) << "the list was not repainted during the copy";
    EXPECT_EQ(during.status, during.lastWritten) << "the row lost its state";
    EXPECT_TRUE(during.status.startsWith(fields(window).convertingText))
        << during.status.toStdString();
    EXPECT_EQ(during.files, QStringList({ ".Kopya.mpeg.tarnic-part", "Kopya.mpeg" }));
    EXPECT_EQ(during.target, "an older video");
    EXPECT_EQ(status(1), fields(window).finishedText);
    EXPECT_EQ(support::contentOf(target), "an older video");
    EXPECT_GT(QFileInfo(videos() + "/Kopya-2.mpeg").size(), 1000);
    EXPECT_EQ(DownloadList(ui(window).MSFlexGrid1->grid())
                  .TextMatrix(1, queue::downloadlist::ColFileName),
        "Kopya-2.mpeg");
    EXPECT_EQ(QDir(videos()).entryList(QDir::Files | QDir::Hidden),
        QStringList({ "Kopya-2.mpeg", "Kopya.mpeg" }));
}

TEST_F(RoughRoadTest, APageWithoutEndIsCutAndTheVideoStillFound)
{
    constexpr std::uint64_t kPageBytes = 100ull * 1024 * 1024;
    const std::string head
        = support::httpHead(200, { { "Content-Type", "text/html" } }, "HTTP/1.0");
    const std::string start = youtubePage("Uzun", "long1").page;
    proxy.setHandler([&](const Request& request) {
        if (request.target != "http://www.youtube.com/watch?v=long1")
            return Reply::http(404, "no");
        Reply reply;
        reply.send(head + start).stream(support::BodySource::pattern(kPageBytes), 0, kPageBytes);
        return reply;
    });
    ASSERT_TRUE(support::resetPeakMemory());
    const qint64 before = support::statusKiB("VmHWM");
    ASSERT_GT(before, 0);

    EXPECT_TRUE(search(0, "http://www.youtube.com/watch?v=long1"))
        << ui(window).lblStatus->text().toStdString();
    const qint64 growthMiB = (support::statusKiB("VmHWM") - before) / 1024;
    EXPECT_TRUE(replyBox(window).text().startsWith(QString::fromStdString(head.substr(0, 15))));
    if (!support::peakMemoryIsTheProgramsOwn())
        GTEST_SKIP() << "the sanitizer's own memory hides the program's peak";
    EXPECT_LT(growthMiB, 100) << "peak memory grew by " << growthMiB << " MiB";
}

// The search's page fetch and the download's transfer read the same proxy variable; every
// form of it must bring both to the same proxy.
TEST_F(RoughRoadTest, EveryProxyFormCarriesBothTheSearchAndTheDownload)
{
    std::unique_ptr<support::HttpTestServer> proxy6;
    try {
        proxy6 = std::make_unique<support::HttpTestServer>(
            [this](const Request& request) { return serve(request); },
            support::HttpTestServer::Loopback::IPv6);
    } catch (const std::exception&) {
        // No IPv6 on this machine: that form is left out below.
    }
    const QByteArray port = QByteArray::number(proxy.port());
    struct Case {
        const char* name;
        QByteArray value;
        support::HttpTestServer* server;
    };
    std::vector<Case> cases = {
        { "scheme, host and port", "http://127.0.0.1:" + port, &proxy },
        { "with a trailing slash", "http://127.0.0.1:" + port + "/", &proxy },
        { "host and port alone", "127.0.0.1:" + port, &proxy },
        { "with user and password", "http://user:secret@127.0.0.1:" + port, &proxy },
    };
    if (proxy6)
        cases.push_back({ "an IPv6 address", "http://[::1]:" + QByteArray::number(proxy6->port()),
            proxy6.get() });
    int caseIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentVariable variable("http_proxy", c.value);
        const std::string id = "form" + std::to_string(caseIndex++);
        const QString address = youtubeVideo("Vekil " + id, id);
        const std::size_t before = c.server->requests().size();
        ASSERT_TRUE(search(0, address)) << ui(window).lblStatus->text().toStdString();
        add();

        const int row = rows() - 1;
        EXPECT_EQ(status(row), fields(window).finishedText);
        EXPECT_TRUE(converted(QString::fromStdString("Vekil " + id)));
        // Both the page and the stream went through this proxy. The advertising pane's
        // timer may fetch its page through it too, when a case takes longer than its period.
        std::vector<Request> requests;
        const std::vector<Request> all = c.server->requests();
        std::copy_if(all.begin() + std::ptrdiff_t(before), all.end(), std::back_inserter(requests),
            [](const Request& r) { return r.target.find("adpage.htm") == std::string::npos; });
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].target, address.toStdString());
        EXPECT_NE(requests[1].target.find("get_video?video_id=" + id), std::string::npos);
    }
}

// A proxy named https:// in front of the test proxy, with a login: the search finds its page
// through it over TLS, the login inside, and the video found goes through it the same way and
// is converted; so does a handed-over page's video. The proxy's certificate comes from the
// test's authority, which SSL_CERT_FILE names for the search and the stream alike.
TEST_F(RoughRoadTest, AnHttpsProxyCarriesTheSearchAndTheDownloadsOverTls)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const support::TestAuthority authority;
    const std::string authorityFile = folder.filePath("authority.pem").toStdString();
    ASSERT_TRUE(authority.writeCertificate(authorityFile));
    const support::TlsFront relay(authority.issue({}, { "127.0.0.1" }), proxy.port());
    ASSERT_GT(relay.port(), 0);
    EnvironmentVariable variable(
        "http_proxy", "https://user:secret@127.0.0.1:" + QByteArray::number(relay.port()));
    EnvironmentVariable trusted("SSL_CERT_FILE", authorityFile.c_str());
    ui(window).Timer2->setInterval(100);

    const std::size_t before = proxy.requests().size();
    ASSERT_TRUE(search(0, youtubeVideo("Aranan", "secure0")));
    EXPECT_EQ(relay.handshakes(), 1);
    ASSERT_EQ(proxy.requests().size(), before + 1);
    EXPECT_EQ(proxy.requests().back().header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    add();
    EXPECT_EQ(status(1), fields(window).finishedText);
    EXPECT_TRUE(converted("Aranan"));

    ASSERT_TRUE(dropHandOver(handOverPage("Guvenli", "secure1")));
    ASSERT_TRUE(waitFor([&] { return rows() == 3; }));
    waitUntilQueueIsIdle();
    EXPECT_EQ(status(2), fields(window).finishedText);
    EXPECT_TRUE(converted("Guvenli"));
    EXPECT_GE(relay.handshakes(), 3);
    EXPECT_EQ(relay.failedHandshakes(), 0);
    bool streamSeen = false;
    const std::vector<Request> all = proxy.requests();
    for (auto request = all.begin() + std::ptrdiff_t(before); request != all.end(); ++request) {
        if (request->target.find("secure") == std::string::npos)
            continue;
        streamSeen = true;
        EXPECT_EQ(request->header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    }
    EXPECT_TRUE(streamSeen) << "the stream did not come through the proxy";
}

// Where the stand-in encoder of a close test notes its process number: a path both the test
// and its death-test child can name, from the test's own process number.
QString encoderPidFile(pid_t testProcess)
{
    return QDir::tempPath() + QString("/tarnic-close-test-%1.pid").arg(testProcess);
}

// A process that is gone, or a zombie that only waits to be reaped, no longer runs.
bool processRuns(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) != "Z";
}

enum class ClosePhase { Download, Conversion, Copy };

// What the death-test child of the copy's close test leaves for the test: its videos folder
// and whether the copy's temporary file was there when the window closed.
QString copyCloseNote(pid_t testProcess)
{
    return QDir::tempPath() + QString("/tarnic-close-copy-%1.txt").arg(testProcess);
}

class ClosingTest : public RoughRoadTest {
protected:
    explicit ClosingTest(const app::Services& services = support::testServices())
        : RoughRoadTest(services)
    {
    }

    // Runs just before the window is closed.
    std::function<void()> beforeClose;

    // Runs in the death-test child: starts a row, closes the window in the given phase and
    // lets the real end of the program run. The exit code says whether the end came within a
    // second of the close being due (0) or late (3); returning at all is a failure too.
    void closeDuring(ClosePhase phase)
    {
        if (phase == ClosePhase::Conversion) {
            QFile script(platform::nativePath(support::programFolder()) + "/ffmpeg");
            if (!script.open(QIODevice::WriteOnly))
                return;
            script.write(QString("#!/bin/sh\necho $$ > '%1'\nexec sleep 60\n")
                             .arg(encoderPidFile(::getppid()))
                             .toUtf8());
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
            script.close();
        } else if (phase == ClosePhase::Download) {
            streamReply = [](const Request& request) {
                return trickle(request, 16, std::chrono::milliseconds(50));
            };
        }
        auto due = std::make_shared<QElapsedTimer>();
        const auto closeSoon = [this, due] {
            if (due->isValid())
                return;
            due->start();
            QTimer::singleShot(300, &window, [this] {
                if (beforeClose)
                    beforeClose();
                window.close();
            });
        };
        window.endProgram = [due] {
            std::fflush(nullptr);
            std::_Exit(due->isValid() && due->elapsed() < 300 + 1000 ? 0 : 3);
        };
        if (phase == ClosePhase::Download) {
            QObject::connect(ui(window).DownLoad1, &DownLoad::Percent, &window, closeSoon);
        } else if (phase == ClosePhase::Copy) {
            if (window.services().programFolder == support::programFolder())
                return;
            // The copy's first piece goes and the second waits, as it is never let go: the
            // window is closed in the middle of the copy.
            auto copy = support::SlowCopy::make();
            copy->onPiece = [this, closeSoon](int piece) {
                if (piece == 2)
                    QMetaObject::invokeMethod(&window, closeSoon, Qt::QueuedConnection);
            };
            window.downloadQueue().setCopyPiece(copy->copier());
            beforeClose = [] {
                QFile note(copyCloseNote(::getppid()));
                if (note.open(QIODevice::WriteOnly))
                    note.write((videos() + "\n"
                        + (QFileInfo::exists(videos() + "/.Kapat.mpeg.tarnic-part") ? "1" : "0"))
                                   .toUtf8());
            };
        } else {
            onStatus = [this, closeSoon](int, const QString& text) {
                if (text == fields(window).convertingText)
                    closeSoon();
            };
        }
        if (!search(0, youtubeVideo("Kapat", "close1")))
            return;
        add();
    }
};

TEST_F(ClosingTest, ClosingDuringATricklingDownloadEndsTheProgramWithinASecond)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(closeDuring(ClosePhase::Download), ::testing::ExitedWithCode(0), "");
}

TEST_F(ClosingTest, ClosingDuringAConversionEndsTheProgramAndLeavesNoEncoderRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString pidFile = encoderPidFile(::getpid());
    QFile::remove(pidFile);
    EXPECT_EXIT(closeDuring(ClosePhase::Conversion), ::testing::ExitedWithCode(0), "");

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the conversion never started";
    const pid_t encoder = file.readAll().trimmed().toInt();
    file.close();
    QFile::remove(pidFile);
    ASSERT_GT(encoder, 0);
    EXPECT_TRUE(waitFor([&] { return !processRuns(encoder); }, 1000))
        << "the encoder outlived the program";
}

// The window of the copy's close test runs in the death-test child, which makes a fixture of
// its own from the start. The program folder on the other file system is made by the test
// and reaches the child through the environment the child starts with; the test removes it,
// as the child is ended by _Exit.
constexpr char kCloseCopyFolderVariable[] = "TARNIC_TEST_CLOSE_COPY_FOLDER";

class ClosingCopyTest : public ClosingTest {
protected:
    ClosingCopyTest()
        : ClosingTest(servicesWithProgramFolder(qEnvironmentVariableIsSet(kCloseCopyFolderVariable)
                ? qEnvironmentVariable(kCloseCopyFolderVariable)
                : support::programFolder()))
    {
    }
};

TEST_F(ClosingCopyTest, ClosingDuringACopyOntoAnotherFileSystemEndsTheProgramAndLeavesNoPartFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!otherFileSystemHere())
        GTEST_SKIP() << "no second file system here";
    // The child runs this body too, up to the death test: the folder is made once, here.
    if (!qEnvironmentVariableIsSet(kCloseCopyFolderVariable)) {
        const QString folder = otherFileSystemFolder("tarnic-close-copy");
        ASSERT_TRUE(QDir().mkpath(folder));
        qputenv(kCloseCopyFolderVariable, QFile::encodeName(folder));
    }
    const QString notePath = copyCloseNote(::getpid());
    QFile::remove(notePath);
    EXPECT_EXIT(closeDuring(ClosePhase::Copy), ::testing::ExitedWithCode(0), "");
    QDir(qEnvironmentVariable(kCloseCopyFolderVariable)).removeRecursively();
    qunsetenv(kCloseCopyFolderVariable);

    QFile note(notePath);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly)) << "the copy never started";
    const QStringList lines = QString::fromUtf8(note.readAll()).split('\n');
    note.close();
    QFile::remove(notePath);
    ASSERT_EQ(lines.size(), 2);
    const QString childVideos = lines[0];
    EXPECT_EQ(lines[1], "1") << "the copy's temporary file was not there at the close";
    // No video, whole or partial, and no temporary file.
    EXPECT_EQ(QDir(childVideos).entryList(QDir::Files | QDir::Hidden), QStringList {});
    // The child's home, which its end did not get to remove.
    const QString childHome = QFileInfo(childVideos).path();
    if (childHome.startsWith(QDir::tempPath() + "/"))
        QDir(childHome).removeRecursively();
}

} // namespace
