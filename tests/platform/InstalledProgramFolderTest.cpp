// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A folder only its owner may write in, whatever the umask: anything else is never used.
bool makeOwnFolder(const QString& folder)
{
    return QDir().mkpath(folder)
        && QFile::setPermissions(folder,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::ExeOther);
}

// An installed copy works in the user's data folder even when its bin folder is writable
// (root, or a prefix in the home folder); a build tree keeps working beside the executable.
TEST(ProgramFolder, InstalledCopyUsesTheUserDataFolderEvenWhenWritable)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.path() + "/bin";
    ASSERT_TRUE(makeOwnFolder(bin));
    ASSERT_EQ(platform::programFolderFor(bin), bin) << "a plain writable folder is used as it is";

    ASSERT_TRUE(QDir().mkpath(prefix.path() + "/share/applications"));
    QFile entry(prefix.path() + "/share/applications/com.example.tarnic.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();

    const QString folder = platform::programFolderFor(bin);
    EXPECT_EQ(folder, QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/tarnic");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ProgramFolder, AnotherProgramsDesktopEntryDoesNotCount)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString bin = prefix.path() + "/bin";
    ASSERT_TRUE(makeOwnFolder(bin));
    ASSERT_TRUE(QDir().mkpath(prefix.path() + "/share/applications"));
    QFile entry(prefix.path() + "/share/applications/org.example.other.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    EXPECT_EQ(platform::programFolderFor(bin), bin);
}

} // namespace
