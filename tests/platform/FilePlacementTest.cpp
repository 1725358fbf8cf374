// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FilePlacement.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::Placement;
using support::contentOf;
using support::writeFile;

struct Method {
    const char* name;
    std::function<Placement(const QString&, const QString&)> place;
};

const Method kMethods[] = {
    { "rename", platform::renameWithoutReplacing },
    { "link", platform::linkWithoutReplacing },
    { "either", platform::placeWithoutReplacing },
};

// Whatever bears the name stays as it is, and the file keeps its own name; a free name is
// taken and the old name given up.
TEST(FilePlacement, ANameThatIsTakenIsNeverTakenOver)
{
    struct Occupant {
        const char* name;
        std::function<bool(const QString& at, const QString& folder)> plant; // null: nothing
        Placement expected;
    };
    const Occupant occupants[] = {
        { "nothing", nullptr, Placement::Placed },
        { "a file", [](const QString& at, const QString&) { return writeFile(at, "older"); },
            Placement::NameTaken },
        { "an empty folder", [](const QString& at, const QString&) { return QDir().mkdir(at); },
            Placement::NameTaken },
        { "a link that leads nowhere",
            [](const QString& at, const QString& folder) {
                return QFile::link(folder + "/nowhere", at);
            },
            Placement::NameTaken },
    };
    for (const Method& method : kMethods) {
        for (const Occupant& o : occupants) {
            SCOPED_TRACE(std::string(method.name) + ", " + o.name);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QString from = folder.filePath("20261216-101010.mpeg");
            const QString to = folder.filePath("Kedim.mpeg");
            ASSERT_TRUE(writeFile(from, "new video"));
            if (o.plant) {
                ASSERT_TRUE(o.plant(to, folder.path()));
            }

            EXPECT_EQ(method.place(from, to), o.expected);
            if (o.expected == Placement::Placed) {
                EXPECT_EQ(contentOf(to), "new video");
                EXPECT_FALSE(QFileInfo::exists(from));
                continue;
            }
            EXPECT_EQ(contentOf(from), "new video");
            EXPECT_FALSE(QFileInfo::exists(folder.filePath("nowhere"))) << "written through";
            const QFileInfo left(to);
            EXPECT_TRUE(left.isSymLink() || left.isDir() || contentOf(to) == "older");
        }
    }
}

TEST(FilePlacement, AMissingFolderFailsAndAnotherFileSystemAsksForACopy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString from = folder.filePath("video.mpeg");
    ASSERT_TRUE(writeFile(from, "new video"));
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.name);
        EXPECT_EQ(method.place(from, folder.filePath("gone/Kedim.mpeg")), Placement::Failed);
        EXPECT_EQ(contentOf(from), "new video");
    }
    const QString shm = QStringLiteral("/dev/shm");
    if (!QDir(shm).exists() || QStorageInfo(shm).device() == QStorageInfo(folder.path()).device())
        GTEST_SKIP() << "no second file system here";
    QTemporaryDir other(shm + "/tarnic-place-XXXXXX");
    ASSERT_TRUE(other.isValid());
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.name);
        EXPECT_EQ(method.place(from, other.filePath("Kedim.mpeg")), Placement::OtherFileSystem);
        EXPECT_EQ(contentOf(from), "new video");
        EXPECT_FALSE(QFileInfo::exists(other.filePath("Kedim.mpeg")));
    }
}

} // namespace
