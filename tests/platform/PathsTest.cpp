// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"

#include "support/EnvironmentGuard.h"
#include "support/PlantedEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PathCase {
    const char* name;
    const char* given;
    const char* expected; // "~" stands for the home folder
};

TEST(NativePath, MapsDrivesToHomeAndBackslashesToSlashes)
{
    const PathCase cases[] = {
        { "videos folder", "c:\\Videolar\xc4\xb1m", "~/Videolar\xc4\xb1m" },
        { "file in videos folder", "c:\\Videolar\xc4\xb1m\\Kedim.avi",
            "~/Videolar\xc4\xb1m/Kedim.avi" },
        { "upper-case drive", "C:\\a\\b", "~/a/b" },
        { "other drive letter", "d:\\x", "~/x" },
        { "bare drive", "c:\\", "~" },
        { "drive without backslash", "c:", "~" },
        { "native path unchanged", "/tmp/a b/c", "/tmp/a b/c" },
        { "native folder joined with a backslash", "/opt/t\\20261215-101010.flv",
            "/opt/t/20261215-101010.flv" },
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString expected = QString::fromUtf8(c.expected);
        if (expected.startsWith('~'))
            expected.replace(0, 1, QDir::homePath());
        EXPECT_EQ(platform::nativePath(QString::fromUtf8(c.given)), expected);
    }
}

TEST(NativePath, TestsNeverSeeTheRealHome)
{
    EXPECT_TRUE(QDir::homePath().startsWith(QDir::tempPath())) << QDir::homePath().toStdString();
}

TEST(ProgramFolder, IsTheExecutableFolderWhenWritableElseUserData)
{
    QTemporaryDir writable;
    ASSERT_TRUE(writable.isValid());
    EXPECT_EQ(platform::programFolderFor(writable.path()), writable.path());

    QTemporaryDir readOnly;
    ASSERT_TRUE(readOnly.isValid());
    QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(readOnly.path()).isWritable())
        GTEST_SKIP() << "running as a user who may write anywhere";
    const QString fallback = platform::programFolderFor(readOnly.path());
    EXPECT_TRUE(fallback.endsWith("/tarnic")) << fallback.toStdString();
    EXPECT_TRUE(QFileInfo(fallback).isDir());
    QFile::setPermissions(
        readOnly.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ProgramFolder, MissingExecutableFolderFallsBack)
{
    const QString fallback = platform::programFolderFor("/nonexistent/folder/of/tarnic");
    EXPECT_EQ(fallback, QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/tarnic");
    EXPECT_TRUE(QFileInfo(fallback).isDir());
}

mode_t modeOf(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// A copy of the program in a folder that others may write in (copied into a shared folder,
// built where the group may write) must not work there: an encoder or link planted beside
// it would be run or written through as the user.
TEST(ProgramFolder, AFolderOthersMayWriteInIsNeverUsed)
{
    const QString userData = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/tarnic";
    struct Case {
        const char* name;
        mode_t mode;
        bool used;
    };
    const Case cases[] = {
        { "owned, others read", 0755, true },
        { "owned, private", 0700, true },
        { "group may write", 0775, false },
        { "everybody may write", 0777, false },
        { "everybody may write, sticky", 01777, false },
    };
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = parent.path() + "/" + c.name;
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        EXPECT_EQ(platform::programFolderFor(folder), c.used ? folder : userData);
    }

    // A link to a folder of the user's is judged by itself; the system gives the
    // executable's folder with links resolved anyway.
    ASSERT_TRUE(support::plantLink(parent.path() + "/link", parent.path() + "/owned, private"));
    EXPECT_EQ(platform::programFolderFor(parent.path() + "/link"), userData);
    // A relative folder would move with the working folder.
    ASSERT_TRUE(QDir::setCurrent(parent.path()));
    EXPECT_EQ(platform::programFolderFor("owned, private"), userData);
    ASSERT_TRUE(QDir::setCurrent(QDir::homePath()));
}

TEST(ProgramFolder, AFolderOfAnotherUserIsNeverUsed)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString folder = parent.path() + "/theirs";
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    if (::chown(QFile::encodeName(folder).constData(), other, gid_t(-1)) != 0)
        GTEST_SKIP() << "only a privileged user may hand a folder to another user";
    EXPECT_EQ(platform::programFolderFor(folder),
        QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/tarnic");
}

// The XDG rules: a value that is empty or not an absolute path is ignored. A relative one
// would put every path one level deeper after the first change of the working folder.
TEST(UserDataFolder, FollowsOnlyAnAbsoluteXdgDataHome)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString fromHome = QDir::homePath() + "/.local/share/tarnic";
    struct Case {
        const char* name;
        const char* value; // nullptr: unset
        QString expected;
    };
    const QByteArray absolute = (elsewhere.path() + "/absolute").toLocal8Bit();
    const Case cases[] = {
        { "absolute", absolute.constData(), elsewhere.path() + "/absolute/tarnic" },
        { "unset", nullptr, fromHome },
        { "empty", "", fromHome },
        { "relative", "data", fromHome },
        { "relative with dots", "./.local/share", fromHome },
    };
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::EnvironmentGuard environment;
        environment.setOrUnset("XDG_DATA_HOME", c.value);
        const QString folder = platform::userDataFolder();
        EXPECT_EQ(folder, c.expected);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(platform::programFolderFor(elsewhere.path() + "/absent"), c.expected);
    }
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + "/data")) << "made under the working folder";
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + "/.local"))
        << "made under the working folder";
    ASSERT_TRUE(QDir::setCurrent(QDir::homePath()));
}

TEST(UserDataFolder, IsMadeForTheUserAlone)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    support::EnvironmentGuard environment;
    environment.set("XDG_DATA_HOME", (elsewhere.path() + "/new/share").toLocal8Bit());
    const QString folder = platform::userDataFolder();
    EXPECT_EQ(folder, elsewhere.path() + "/new/share/tarnic");
    EXPECT_EQ(modeOf(folder), mode_t(0700));
}

// An existing data folder that others may write in is still the program's folder (the user's
// videos wait there), but the user is told.
TEST(UserDataFolder, AnExistingFolderOthersMayWriteInIsUsedWithAWarning)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString folder = elsewhere.path() + "/tarnic";
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    support::EnvironmentGuard environment;
    environment.set("XDG_DATA_HOME", elsewhere.path().toLocal8Bit());

    ::testing::internal::CaptureStderr();
    const QString used = platform::userDataFolder();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(used, folder);
    EXPECT_EQ(modeOf(folder), mode_t(0777)) << "the user's folder keeps its mode";
    EXPECT_NE(said.find(folder.toStdString()), std::string::npos) << said;

    ::testing::internal::CaptureStderr();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    platform::userDataFolder();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the user's own folder is quiet";
}

} // namespace
