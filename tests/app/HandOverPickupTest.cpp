// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOverPickup.h"
#include "app/Module1.h"
#include "app/SideLinks.h"
#include "platform/OwnFiles.h"

#include "support/PlantedEntries.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace app;

namespace {

using support::RecordingMessageBoxes;

// The hand-over file in the test program's program folder.
QString handOverFile()
{
    return app::SideLinks::handOverFile(support::programFolder());
}

using support::writeFile;

// The calls a pick-up posted: they run once its caller is back in the event loop.
void runPostedCalls()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// One tick's pick-up and what it posted.
void pickUp(HandOverPickup& pickup)
{
    pickup.Run();
    runPostedCalls();
}

// A pick-up with the reply box and the list entry recorded.
class HandOverPickupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(handOverFile());
        RecordingMessageBoxes::current().boxes.clear();
    }
    void TearDown() override { QFile::remove(handOverFile()); }

    // The files as the pick-up opens them: the machine's, unless `openFails` makes every
    // open fail, as for a file that its writer still holds on some systems.
    app::Module1::FileOpener files()
    {
        return [this](const QString& path) {
            return openFails ? -1 : platform::openPlainFileForReading(path);
        };
    }

    bool openFails = false;
    std::vector<QString> replies;
    std::vector<QString> entries;
    HandOverPickup pickup { handOverFile(), RecordingMessageBoxes::current(), files(),
        [this](const QString& text) { replies.push_back(text); },
        [this](const QString& arg) {
            // The file is already gone when the entry runs.
            EXPECT_FALSE(QFileInfo::exists(handOverFile()));
            entries.push_back(arg);
        } };
};

TEST_F(HandOverPickupTest, NoFileDoesNothing)
{
    pickUp(pickup);
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(RecordingMessageBoxes::current().boxes.empty());
}

TEST_F(HandOverPickupTest, FileIsLoadedDeletedAndEnteredInWebMode)
{
    const QByteArray page = "<html><title>Kedim</title><PURL>http://www.youtube.com/watch?v=a"
                            "</PURL><VISERVER>youtube.com</VISERVER></html>";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "with both tags", page },
        { "without tags", "<html><title>no tags here</title></html>" },
        { "empty", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replies.clear();
        entries.clear();
        ASSERT_TRUE(writeFile(handOverFile(), c.bytes));
        pickup.Run();
        // The tick itself only reads and deletes; the text and the entry come after it.
        EXPECT_FALSE(QFileInfo::exists(handOverFile()));
        EXPECT_TRUE(replies.empty());
        EXPECT_TRUE(entries.empty());
        runPostedCalls();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], QString::fromUtf8(c.bytes));
        EXPECT_EQ(entries, std::vector<QString> { "web" });
        pickUp(pickup);
        EXPECT_EQ(entries.size(), 1u) << "a consumed file is not entered twice";
    }
    EXPECT_TRUE(RecordingMessageBoxes::current().boxes.empty());
}

TEST_F(HandOverPickupTest, OtherNamesAndFoldersDoNotCount)
{
    const QString folder = QFileInfo(handOverFile()).path();
    ASSERT_TRUE(writeFile(folder + "/.videolink.txt", "x"));
    ASSERT_TRUE(writeFile(folder + "/videolink.txt.part", "x"));
    QDir().mkpath(folder + "/sub");
    ASSERT_TRUE(writeFile(folder + "/sub/videolink.txt", "x"));
    pickUp(pickup);
    EXPECT_TRUE(entries.empty());
    QFile::remove(folder + "/.videolink.txt");
    QFile::remove(folder + "/videolink.txt.part");
    QDir(folder + "/sub").removeRecursively();

    QDir().mkpath(handOverFile()); // a folder of that name
    pickUp(pickup);
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(RecordingMessageBoxes::current().boxes.empty());
    QDir(handOverFile()).removeRecursively();
}

// Only a plain file at the hand-over name is read: a named pipe is neither opened nor waited
// on, and a link is not followed to the file it leads to.
TEST_F(HandOverPickupTest, OnlyAPlainFileIsReadNeitherAPipeNorALink)
{
    const QString path = handOverFile();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath("page.txt");
    ASSERT_TRUE(writeFile(target, "<title>private page</title>"));
    {
        SCOPED_TRACE("a named pipe");
        support::PlantedFifo pipe(path);
        ASSERT_TRUE(pipe.created());
        pickUp(pickup);
        EXPECT_FALSE(pipe.readerSeen());
        EXPECT_TRUE(replies.empty());
        EXPECT_TRUE(entries.empty());
        QFile::remove(path);
    }
    {
        SCOPED_TRACE("a link to a plain file");
        ASSERT_TRUE(QFile::link(target, path));
        pickUp(pickup);
        EXPECT_TRUE(replies.empty());
        EXPECT_TRUE(entries.empty());
        QFile::remove(path);
    }
    {
        SCOPED_TRACE("a plain file");
        ASSERT_TRUE(writeFile(path, "<title>handed over</title>"));
        pickUp(pickup);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], "<title>handed over</title>");
        EXPECT_EQ(entries, std::vector<QString> { "web" });
    }
    EXPECT_TRUE(RecordingMessageBoxes::current().boxes.empty());
}

// A file whose delete fails is entered once, then left alone until it changes.
TEST_F(HandOverPickupTest, UndeletableFileIsEnteredOnceUntilItChanges)
{
    ASSERT_TRUE(writeFile(handOverFile(), "<title>first</title>"));
    // The fixture's entry checks that the file is gone; this one stays.
    HandOverPickup stuck { handOverFile(), RecordingMessageBoxes::current(), files(),
        [this](const QString& text) { replies.push_back(text); },
        [this](const QString& arg) { entries.push_back(arg); },
        [](const QString&) { return false; } };

    pickUp(stuck);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(stuck.isHoldingStuckFile());
    for (int tick = 0; tick < 5; ++tick)
        pickUp(stuck);
    EXPECT_EQ(entries.size(), 1u);

    // Its writer puts a new page into it: that one is entered.
    ASSERT_TRUE(writeFile(handOverFile(), "<title>second page</title>"));
    pickUp(stuck);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(replies.back(), "<title>second page</title>");

    // Gone and back with the same content: a new hand-over.
    QFile::remove(handOverFile());
    pickUp(stuck);
    EXPECT_FALSE(stuck.isHoldingStuckFile());
    ASSERT_TRUE(writeFile(handOverFile(), "<title>second page</title>"));
    pickUp(stuck);
    EXPECT_EQ(entries.size(), 3u);
}

TEST_F(HandOverPickupTest, FileAlreadyGoneAtDeleteIsNoError)
{
    // Someone else removes it between the read and the delete.
    HandOverPickup p { handOverFile(), RecordingMessageBoxes::current(), files(),
        [this](const QString& text) { replies.push_back(text); },
        [this](const QString& arg) { entries.push_back(arg); },
        [](const QString& path) {
            QFile::remove(path);
            return false;
        } };
    ASSERT_TRUE(writeFile(handOverFile(), "<title>x</title>"));
    pickUp(p);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_FALSE(p.isHoldingStuckFile());
}

// An unreadable file still reports through the "Error" box, is deleted and entered with
// an empty text, as the entry then says what is wrong.
TEST_F(HandOverPickupTest, UnreadableFileReportsOnceAndIsStillConsumed)
{
    openFails = true;
    ASSERT_TRUE(writeFile(handOverFile(), "<title>x</title>"));
    pickUp(pickup);
    ASSERT_EQ(RecordingMessageBoxes::current().boxes.size(), 1u);
    EXPECT_EQ(RecordingMessageBoxes::current().boxes[0].title, "Error");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], "");
    EXPECT_EQ(entries.size(), 1u);
    pickUp(pickup);
    EXPECT_EQ(RecordingMessageBoxes::current().boxes.size(), 1u);
}

// A box of the read is shown once the tick is over, never inside it. A modal box runs an
// event loop of its own: the next ticks arrive inside it and pick up newer hand-overs, each
// entered with its own text.
TEST_F(HandOverPickupTest, TheReadsBoxComesAfterTheTickAndThePickUpGoesOnUnderIt)
{
    struct NestingBoxes : platform::MessageBoxes {
        std::function<void()> whileShown;
        int shown = 0;
        void show(const QString&, platform::BoxIcon, const QString&) override
        {
            ++shown;
            whileShown();
        }
    } nesting;
    HandOverPickup p { handOverFile(), nesting, files(),
        [this](const QString& text) { replies.push_back(text); },
        [this](const QString& arg) { entries.push_back(arg); } };
    nesting.whileShown = [&] {
        openFails = false;
        ASSERT_TRUE(writeFile(handOverFile(), "<title>newer</title>"));
        pickUp(p); // a tick while the box is up, and the box's loop runs what it posted
    };
    openFails = true;
    ASSERT_TRUE(writeFile(handOverFile(), "<title>x</title>"));

    p.Run();
    EXPECT_EQ(nesting.shown, 0) << "the box was shown inside the tick";
    EXPECT_FALSE(QFileInfo::exists(handOverFile()));
    runPostedCalls();

    EXPECT_EQ(nesting.shown, 1);
    EXPECT_EQ(replies, (std::vector<QString> { "<title>newer</title>", "" }));
    EXPECT_EQ(entries, (std::vector<QString> { "web", "web" }));
}

} // namespace
