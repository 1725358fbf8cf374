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

using namespace queue;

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

// What may already bear the target's name, or the names after it: nothing of it is ever
// replaced, and the video goes under the first name that is free.
struct Occupant {
    const char* name;
    QStringList plantedFiles; // file names in the videos folder, each holding "older <name>"
    QStringList plantedFolders;
    QStringList danglingLinks;
    QStringList heldByRows; // names the move is told another row holds
    const char* expectedName; // where the video lands
};

const Occupant kOccupants[] = {
    { "nothing there", {}, {}, {}, {}, "Kedim.mpeg" },
    { "an older video", { "Kedim.mpeg" }, {}, {}, {}, "Kedim-2.mpeg" },
    { "older videos under the next names too", { "Kedim.mpeg", "Kedim-2.mpeg", "Kedim-3.mpeg" }, {},
        {}, {}, "Kedim-4.mpeg" },
    { "a folder", {}, { "Kedim.mpeg" }, {}, {}, "Kedim-2.mpeg" },
    { "a link that leads nowhere", {}, {}, { "Kedim.mpeg" }, {}, "Kedim-2.mpeg" },
    { "a name another row holds", {}, {}, {}, { "Kedim.mpeg" }, "Kedim-2.mpeg" },
    { "a file, then a held name", { "Kedim.mpeg" }, {}, {}, { "Kedim-2.mpeg" }, "Kedim-3.mpeg" },
};

// Plants the occupant in an empty folder; the names that must stay as they were.
QStringList plantOccupant(const QString& folder, const Occupant& occupant)
{
    QStringList names;
    for (const QString& name : occupant.plantedFiles) {
        EXPECT_TRUE(writeFile(folder + "/" + name, "older " + name.toUtf8()));
        names << name;
    }
    for (const QString& name : occupant.plantedFolders) {
        EXPECT_TRUE(QDir().mkdir(folder + "/" + name));
        names << name;
    }
    for (const QString& name : occupant.danglingLinks) {
        EXPECT_TRUE(QFile::link(folder + "/gone", folder + "/" + name));
        names << name;
    }
    return names;
}

MoveIntoPlace::NameHeld heldNames(const QString& folder, const QStringList& names)
{
    return [folder, names](const QString& target) {
        return names.contains(QFileInfo(target).fileName()) && QFileInfo(target).path() == folder;
    };
}

TEST(MoveIntoPlace, TheVideoGoesUnderTheFirstFreeNameAndNothingIsReplaced)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString otherBase = otherFileSystemBase(base.path());
    QStringList sourceBases = { base.path() };
    if (!otherBase.isEmpty())
        sourceBases << otherBase; // across file systems: a copy, given its name the same way
    const QByteArray video(3 * 1024 * 1024 + 17, 'v');
    for (const QString& sourceBase : sourceBases) {
        const bool copied = sourceBase != base.path();
        for (const Occupant& o : kOccupants) {
            SCOPED_TRACE(std::string(o.name) + (copied ? ", copied" : ", renamed"));
            QTemporaryDir videos(base.path() + "/videos-XXXXXX");
            QTemporaryDir sourceFolder(sourceBase + "/tarnic-move-XXXXXX");
            ASSERT_TRUE(videos.isValid() && sourceFolder.isValid());
            const QString source = sourceFolder.filePath("20261216-101010.mpeg");
            ASSERT_TRUE(writeFile(source, video));
            const QStringList kept = plantOccupant(videos.path(), o);

            QString placedAt;
            ASSERT_TRUE(moveIntoPlace(source, videos.filePath("Kedim.mpeg"), {}, nullptr, -1,
                platform::WaitClock::system(), &placedAt, heldNames(videos.path(), o.heldByRows)));
            EXPECT_EQ(placedAt, videos.filePath(o.expectedName));
            EXPECT_EQ(contentOf(placedAt), video);
            EXPECT_EQ(QFile::exists(source), copied);
            for (const QString& name : o.plantedFiles)
                EXPECT_EQ(contentOf(videos.filePath(name)), "older " + name.toUtf8());
            for (const QString& name : o.plantedFolders)
                EXPECT_TRUE(QFileInfo(videos.filePath(name)).isDir());
            for (const QString& name : o.danglingLinks)
                EXPECT_TRUE(QFileInfo(videos.filePath(name)).isSymLink());
            EXPECT_FALSE(QFileInfo::exists(videos.filePath("gone"))) << "written through a link";
            // Nothing else is there: no temporary file is left beside the video.
            QStringList expected = kept + QStringList { o.expectedName };
            expected.sort();
            QStringList files = QDir(videos.path())
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                        | QDir::NoDotAndDotDot);
            files.sort();
            EXPECT_EQ(files, expected);
        }
    }
    if (otherBase.isEmpty())
        GTEST_SKIP() << "no second file system here: the copy across file systems went untested";
}

TEST(MoveIntoPlace, NumberedNamesGoBeforeTheFormat)
{
    const struct {
        const char* target;
        int number;
        const char* expected;
    } cases[] = {
        { "/v/Kedim.mpeg", 2, "/v/Kedim-2.mpeg" },
        { "/v/Kedim-143005.avi", 3, "/v/Kedim-143005-3.avi" },
        { "/v/Kedim Bolum 12 (surum 10).wmv", 12, "/v/Kedim Bolum 12 (surum 10)-12.wmv" },
        { "/v/noformat", 2, "/v/noformat-2" },
        { "/v/.mpeg", 2, "/v/.mpeg-2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(numberedTarget(c.target, c.number), QString::fromUtf8(c.expected));
    }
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
        { "the target names no file", folder.path() + "/" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString placedAt = "unchanged";
        EXPECT_FALSE(moveIntoPlace(
            source, c.target, {}, nullptr, -1, platform::WaitClock::system(), &placedAt));
        EXPECT_EQ(placedAt, QString());
        EXPECT_EQ(contentOf(source), "the only copy");
        EXPECT_FALSE(QDir(gone).exists());
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "20261216-101010.mpeg" });
    EXPECT_EQ(QDir(QFileInfo(folder.path()).path())
                  .entryList({ QFileInfo(folder.path()).fileName() + "*" }, QDir::AllEntries),
        QStringList { QFileInfo(folder.path()).fileName() })
        << "a numbered name beside the folder";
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

TEST_F(CrossFileSystemMove, TheCopyRunsOffTheCallersThreadAndIsNamedOnlyWhenWhole)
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

    // Meanwhile the next name is taken too: the copy takes the one after it.
    ASSERT_TRUE(writeFile(targetFolder.filePath("Kedim-2.mpeg"), "made meanwhile"));
    gate->openForGood();
    ASSERT_TRUE(support::waitUntil([&] { return move.isOver(); }));
    ASSERT_TRUE(move.finish());
    EXPECT_EQ(move.placedAt(), targetFolder.filePath("Kedim-3.mpeg"));
    EXPECT_EQ(contentOf(move.placedAt()), video);
    EXPECT_EQ(contentOf(target), "an older video");
    EXPECT_EQ(contentOf(targetFolder.filePath("Kedim-2.mpeg")), "made meanwhile");
    EXPECT_EQ(contentOf(source), video);
    EXPECT_EQ(targetFolderFiles(), QStringList({ "Kedim-2.mpeg", "Kedim-3.mpeg", "Kedim.mpeg" }));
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
