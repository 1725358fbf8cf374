// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"

#include "support/EnvironmentGuard.h"
#include "support/PlantedEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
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

// A data folder that is not the user's own (another user owns it, or others may write in it)
// is refused: another user could hand videos over through it, plant a link where the encoder
// writes, or hold the lock. It keeps its mode; standard error says where to point
// XDG_DATA_HOME. A link to a folder of the user's own is the user's doing and is used.
TEST(UserDataFolder, AFolderThatIsNotTheUsersOwnIsRefused)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner; // handed to another user (only a privileged user can)
        bool throughLink; // XDG_DATA_HOME/tarnic is a link to the folder
        bool usable;
    };
    const Case cases[] = {
        { "the user's, private", 0700, false, false, true },
        { "the user's, others read", 0755, false, false, true },
        { "a link to the user's own", 0700, false, true, true },
        { "everybody may write", 0777, false, false, false },
        { "the group may write", 0770, false, false, false },
        { "a link to a folder everybody may write in", 0777, false, true, false },
        { "another user's", 0755, true, false, false },
        { "a link to another user's", 0755, true, true, false },
    };
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    int skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir elsewhere;
        ASSERT_TRUE(elsewhere.isValid());
        const QString target = elsewhere.path() + (c.throughLink ? "/kept" : "/tarnic");
        ASSERT_TRUE(QDir().mkdir(target));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.mode), 0);
        if (c.otherOwner && ::chown(QFile::encodeName(target).constData(), other, gid_t(-1)) != 0) {
            ++skipped; // only a privileged user may hand a folder to another user
            continue;
        }
        if (c.throughLink) {
            ASSERT_TRUE(support::plantLink(elsewhere.path() + "/tarnic", target));
        }
        support::EnvironmentGuard environment;
        environment.set("XDG_DATA_HOME", elsewhere.path().toLocal8Bit());

        ::testing::internal::CaptureStderr();
        const QString folder = platform::userDataFolder();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(folder, elsewhere.path() + "/tarnic");
        EXPECT_EQ(platform::isUsableProgramFolder(folder), c.usable);
        EXPECT_EQ(modeOf(target), c.mode) << "the folder keeps its mode";
        if (c.usable) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(folder.toStdString()), std::string::npos) << said;
            EXPECT_NE(said.find("XDG_DATA_HOME"), std::string::npos) << said;
        }
    }
    EXPECT_FALSE(platform::isUsableProgramFolder("relative/tarnic"));
    EXPECT_FALSE(platform::isUsableProgramFolder("/nonexistent/folder/of/tarnic"));
    if (skipped > 0)
        GTEST_SKIP() << "not privileged: the folders of another user went untested";
}

// The videos folder lies in the home folder whatever HOME says: a relative HOME would move it
// with the working folder (the conversion works in the program folder), an unset or empty one
// would put it at the root. Then the account's home folder is used.
TEST(NativePath, ARelativeOrMissingHomeDoesNotMoveTheVideosFolder)
{
    const struct passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    ASSERT_EQ(account->pw_dir[0], '/');
    const QString accountHome = QDir::cleanPath(QFile::decodeName(account->pw_dir));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    struct Case {
        const char* name;
        const char* home; // nullptr: unset
        QString expected;
    };
    const QByteArray absolute = elsewhere.path().toLocal8Bit();
    const Case cases[] = {
        { "absolute", absolute.constData(), elsewhere.path() },
        { "unset", nullptr, accountHome },
        { "empty", "", accountHome },
        { "relative", "home", accountHome },
        { "the working folder", ".", accountHome },
        { "the root", "/", accountHome },
    };
    const QString videos = QString::fromUtf8("c:\\Videolar\xc4\xb1m\\Kedim.mpeg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::EnvironmentGuard environment;
        environment.setOrUnset("HOME", c.home);
        const QString expected = c.expected + QString::fromUtf8("/Videolar\xc4\xb1m/Kedim.mpeg");
        ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
        EXPECT_EQ(platform::homeFolder(), c.expected);
        EXPECT_EQ(platform::nativePath(videos), expected);
        ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
        EXPECT_EQ(platform::nativePath(videos), expected) << "moved with the working folder";
    }
    ASSERT_TRUE(QDir::setCurrent(QDir::homePath()));
}

} // namespace
