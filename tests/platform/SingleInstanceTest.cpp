// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/Paths.h"
#include "support/EnvironmentGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString makeFolder(const QString& path, mode_t mode)
{
    if (!QDir().mkpath(path) || ::chmod(QFile::encodeName(path).constData(), mode) != 0)
        return QString();
    return path;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        runtime = makeFolder(dir.path() + "/run", 0700);
        ASSERT_FALSE(runtime.isEmpty());
        environment.set("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }

    QTemporaryDir dir;
    QString runtime;
    support::EnvironmentGuard environment;
};

TEST_F(SingleInstanceTest, ASecondCopySeesTheFirstUntilItEnds)
{
    auto first = std::make_unique<platform::SingleInstance>("lockcheck");
    EXPECT_TRUE(first->held());
    EXPECT_FALSE(first->PrevInstance());
    EXPECT_EQ(first->path(), runtime + "/lockcheck.lock");

    platform::SingleInstance second("lockcheck");
    EXPECT_TRUE(second.PrevInstance());
    EXPECT_FALSE(second.held());

    first.reset();
    platform::SingleInstance third("lockcheck");
    EXPECT_TRUE(third.held());
    EXPECT_FALSE(third.PrevInstance());
}

// A lock left behind by a copy that has died is no running copy.
TEST_F(SingleInstanceTest, ALockOfACopyThatDiedIsTakenOver)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    QFile stale(runtime + "/lockcheck.lock");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(child) + "\n" + QCoreApplication::applicationName().toUtf8()
        + "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();

    platform::SingleInstance instance("lockcheck");
    EXPECT_TRUE(instance.held());
    EXPECT_FALSE(instance.PrevInstance());
}

// The runtime folder is used only when it is the user's own; otherwise the lock lives in
// the user's data folder, never in the temporary folder that every user shares.
TEST_F(SingleInstanceTest, WithoutAUsableRuntimeFolderTheLockStaysWithTheUser)
{
    const QString shared = makeFolder(dir.path() + "/shared", 0777);
    ASSERT_FALSE(shared.isEmpty());
    struct Case {
        const char* name;
        QByteArray value; // empty with unset: the variable is removed
        bool unset;
    };
    const Case cases[] = {
        { "unset", QByteArray(), true },
        { "empty", QByteArray(), false },
        { "relative", "run", false },
        { "missing", (dir.path() + "/absent").toLocal8Bit(), false },
        { "writable by everybody", shared.toLocal8Bit(), false },
    };
    const QString userData = platform::userDataFolder();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::EnvironmentGuard variable;
        if (c.unset)
            variable.unset("XDG_RUNTIME_DIR");
        else
            variable.set("XDG_RUNTIME_DIR", c.value);
        EXPECT_EQ(platform::SingleInstance::lockFolder(), userData);
        platform::SingleInstance instance("lockcheck");
        EXPECT_EQ(QFileInfo(instance.path()).path(), userData);
        EXPECT_NE(QFileInfo(instance.path()).path(), QDir::tempPath());
        EXPECT_TRUE(instance.held());
    }
    ASSERT_TRUE(QDir::setCurrent(QDir::homePath()));
    EXPECT_TRUE(QDir(shared).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + "/lockcheck.lock"));
}

// Only a live copy holding the lock keeps the program from starting; a lock that cannot be
// made at all is said on standard error and the program runs.
TEST_F(SingleInstanceTest, ALockThatCannotBeMadeDoesNotKeepTheProgramFromStarting)
{
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0500), 0);
    if (::access(QFile::encodeName(runtime).constData(), W_OK) == 0) {
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        GTEST_SKIP() << "running as a user who may write anywhere";
    }
    ::testing::internal::CaptureStderr();
    platform::SingleInstance instance("lockcheck");
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::chmod(QFile::encodeName(runtime).constData(), 0700);

    EXPECT_FALSE(instance.PrevInstance());
    EXPECT_FALSE(instance.held());
    EXPECT_NE(said.find("starting anyway"), std::string::npos) << said;
    EXPECT_NE(said.find(runtime.toStdString()), std::string::npos) << said;
}

} // namespace
