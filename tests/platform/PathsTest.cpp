#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
