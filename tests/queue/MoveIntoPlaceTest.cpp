#include "queue/MoveIntoPlace.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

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
        EXPECT_EQ(readFile(target), video);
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
        EXPECT_EQ(readFile(source), "the only copy");
        EXPECT_FALSE(QDir(gone).exists());
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { "20261216-101010.mpeg" });
}

} // namespace
