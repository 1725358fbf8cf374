// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/MoveIntoPlace.h"

#include "support/SlowCopy.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using support::SlowCopy;

using support::contentOf;
using support::writeFile;

// A folder on another file system than the test's temporary folder, when the machine has
// one (tmpfs in /dev/shm): a rename cannot cross it, so the video is copied.
QString otherFileSystemBase(const QString& than)
{
    const QString shm = QStringLiteral("/dev/shm");
    if (!QDir(shm).exists() || QStorageInfo(shm).device() == QStorageInfo(than).device())
        return {};
    return shm;
}

TEST(MoveIntoPlace, TheTargetHoldsTheWholeVideoAndNothingElseIsLeft)
{
    QTemporaryDir targetFolder;
    ASSERT_TRUE(targetFolder.isValid());
    const QString otherBase = otherFileSystemBase(targetFolder.path());
    struct Case {
        const char* name;
        QString sourceBase; // where the converted video lies
        bool targetExists;
        bool sourceStays; // a copy leaves the source; a rename takes it
    };
    std::vector<Case> cases = {
        { "same file system, new target", targetFolder.path(), false, false },
        { "same file system, a target is replaced", targetFolder.path(), true, false },
    };
    if (!otherBase.isEmpty()) {
        cases.push_back({ "across file systems, new target", otherBase, false, true });
        cases.push_back({ "across file systems, a target is replaced", otherBase, true, true });
    }
    const QByteArray video(3 * 1024 * 1024 + 17, 'v');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir sourceFolder(c.sourceBase + "/tarnic-move-XXXXXX");
        ASSERT_TRUE(sourceFolder.isValid());
        const QString source = sourceFolder.filePath("20261216-101010.mpeg");
        const QString target = targetFolder.filePath("Kedim.mpeg");
        ASSERT_TRUE(writeFile(source, video));
        QFile::remove(target);
        if (c.targetExists) {
            ASSERT_TRUE(writeFile(target, "an older video"));
        }

        ASSERT_TRUE(moveIntoPlace(source, target));
        EXPECT_EQ(contentOf(target), video);
        EXPECT_EQ(QFile::exists(source), c.sourceStays);
        // No temporary file is left beside the target.
        EXPECT_EQ(QDir(targetFolder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { "Kedim.mpeg" });
    }
    if (otherBase.isEmpty())
        GTEST_SKIP() << "no second file system here: the copy across file systems went untested";
}

TEST(MoveIntoPlace, AFailureLeavesEveryFileAsItWas)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = folder.filePath("20261216-101010.mpeg");
    ASSERT_TRUE(writeFile(source, "the only copy"));
    struct Case {
        const char* name;
        QString target;
    };
    const QString gone = folder.filePath("gone");
    const Case cases[] = {
        { "the target folder is missing", gone + "/Kedim.mpeg" },
        { "the target is a folder", folder.path() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(moveIntoPlace(source, c.target));
        EXPECT_EQ(contentOf(source), "the only copy");
        EXPECT_FALSE(QDir(gone).exists());
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { "20261216-101010.mpeg" });
}

// A converted video on one file system and a videos folder on another, with an older video
// of the same name in it.
class CrossFileSystemMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(targetFolder.isValid());
        const QString otherBase = otherFileSystemBase(targetFolder.path());
        if (otherBase.isEmpty())
            GTEST_SKIP() << "no second file system here";
        sourceFolder = std::make_unique<QTemporaryDir>(otherBase + "/tarnic-move-XXXXXX");
        ASSERT_TRUE(sourceFolder->isValid());
        source = sourceFolder->filePath("20261216-101010.mpeg");
        target = targetFolder.filePath("Kedim.mpeg");
        ASSERT_TRUE(writeFile(source, video));
        ASSERT_TRUE(writeFile(target, "an older video"));
    }

    QStringList targetFolderFiles() const
    {
        return QDir(targetFolder.path()).entryList(QDir::Files | QDir::Hidden);
    }

public: // the cases of a table reach them through the fixture
    const QByteArray video = QByteArray(300 * 1024 + 5, 'v');
    QTemporaryDir targetFolder;
    std::unique_ptr<QTemporaryDir> sourceFolder;
    QString source;
    QString target;
    std::shared_ptr<SlowCopy> gate = SlowCopy::make();
};

TEST_F(CrossFileSystemMove, TheCopyRunsOffTheCallersThreadAndReplacesTheTargetOnlyWhenWhole)
{
    MoveIntoPlace move(source, target, gate->copier());
    move.start();
    ASSERT_TRUE(support::waitUntil([&] { return gate->asked() >= 2; }));
    EXPECT_NE(gate->thread(), std::this_thread::get_id());
    EXPECT_FALSE(move.isOver());
    // Under way: the older video is whole, the copy grows beside it under a name of its own.
    EXPECT_EQ(contentOf(target), "an older video");
    EXPECT_EQ(move.temporaryPath(), targetFolder.filePath(".Kedim.mpeg.tarnic-part"));
    EXPECT_TRUE(isTemporaryCopyName(".Kedim.mpeg.tarnic-part"));
    EXPECT_EQ(targetFolderFiles(), QStringList({ ".Kedim.mpeg.tarnic-part", "Kedim.mpeg" }));

    gate->openForGood();
    ASSERT_TRUE(support::waitUntil([&] { return move.isOver(); }));
    ASSERT_TRUE(move.finish());
    EXPECT_EQ(contentOf(target), video);
    EXPECT_EQ(contentOf(source), video);
    EXPECT_EQ(targetFolderFiles(), QStringList { "Kedim.mpeg" });
}

// A copy that fails, is abandoned at the close, or outlasts its bound: the older video stays,
// the converted one stays where it is, and only the temporary copy goes.
TEST_F(CrossFileSystemMove, ACopyThatDoesNotEndWholeRemovesOnlyItsTemporaryFile)
{
    struct Case {
        const char* name;
        std::function<bool(CrossFileSystemMove& t, SlowCopy& gate)> move;
    };
    const Case cases[] = {
        { "a piece fails",
            [](CrossFileSystemMove& t, SlowCopy& gate) {
                gate.failAtPiece(3);
                for (int piece = 0; piece < 3; ++piece)
                    gate.open();
                return moveIntoPlace(t.source, t.target, gate.copier());
            } },
        { "abandoned while the copy runs",
            [](CrossFileSystemMove& t, SlowCopy& gate) {
                MoveIntoPlace move(t.source, t.target, gate.copier());
                move.start();
                EXPECT_TRUE(support::waitUntil([&] { return gate.asked() >= 2; }));
                EXPECT_TRUE(QFile::exists(move.temporaryPath()));
                move.abandon();
                // Gone at once, though the copy's thread still waits in its piece.
                EXPECT_FALSE(QFile::exists(move.temporaryPath()));
                EXPECT_TRUE(move.isOver());
                const bool moved = move.finish();
                gate.open();
                return moved;
            } },
        { "the bound passes",
            [](CrossFileSystemMove& t, SlowCopy& gate) {
                // The event loop goes on while the move waits.
                bool timerFired = false;
                QTimer::singleShot(10, [&] { timerFired = true; });
                QElapsedTimer clock;
                clock.start();
                const bool moved = moveIntoPlace(t.source, t.target, gate.copier(), nullptr, 300);
                EXPECT_LT(clock.elapsed(), 2000);
                EXPECT_TRUE(timerFired);
                gate.open();
                return moved;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.move(*this, *SlowCopy::make()));
        EXPECT_EQ(contentOf(target), "an older video");
        EXPECT_EQ(contentOf(source), video);
        EXPECT_EQ(targetFolderFiles(), QStringList { "Kedim.mpeg" });
    }
}

TEST(MoveIntoPlace, LeftoverCopiesAreRemovedAndNothingElse)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList leftovers = { ".Kedim.mpeg.tarnic-part", ".a.tarnic-part" };
    const QStringList kept = { "Kedim.mpeg", "Kedim.mpeg.tarnic-part", ".tarnic-part",
        ".Kedim.mpeg.tarnic-part.txt", ".Kedim.mpeg.part", "notes.tarnic-part" };
    for (const QString& name : leftovers + kept)
        ASSERT_TRUE(writeFile(folder.filePath(name), "x"));
    // A folder and a link of that form are not what a copy leaves: both stay, and so does
    // what the link points at.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(".folder.tarnic-part")));
    ASSERT_TRUE(writeFile(folder.filePath("own.avi"), "the user's video"));
    ASSERT_TRUE(QFile::link(folder.filePath("own.avi"), folder.filePath(".link.tarnic-part")));

    removeLeftoverCopies(folder.path());

    QStringList expected = kept + QStringList { "own.avi", ".link.tarnic-part" };
    expected.sort();
    QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.sort();
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(QFileInfo(folder.filePath(".folder.tarnic-part")).isDir());
    EXPECT_EQ(contentOf(folder.filePath("own.avi")), "the user's video");
}

TEST(MoveIntoPlace, TheTemporaryNameFitsTheFileSystemAndIsRecognized)
{
    struct Case {
        const char* name;
        QString fileName;
    };
    const Case cases[] = {
        { "short", "Kedim.mpeg" },
        { "as long as a name may be", QString(255, QChar(u'a')) },
        { "two bytes a letter", QString(127, QChar(u'\u0131')) + ".mpeg" },
        { "a pair of surrogates at the cut", QString::fromUtf8("\xf0\x9f\x98\x80").repeated(62) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString temporary = temporaryCopyPath("/videos/" + c.fileName);
        const QFileInfo info(temporary);
        EXPECT_EQ(info.path(), "/videos");
        EXPECT_LE(QFile::encodeName(info.fileName()).size(), 255);
        EXPECT_TRUE(isTemporaryCopyName(info.fileName()));
        EXPECT_FALSE(info.fileName().back().isHighSurrogate());
        EXPECT_TRUE(info.fileName().startsWith("." + c.fileName.left(10)));
    }
}

TEST(MoveIntoPlace, TheCopysBoundGrowsWithTheSize)
{
    EXPECT_EQ(copyTimeLimitMilliseconds(0), 61 * 1000);
    EXPECT_EQ(copyTimeLimitMilliseconds(1024 * 1024 * 1024), (60 + 1025) * 1000);
}

} // namespace
