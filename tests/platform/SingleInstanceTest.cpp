// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include "platform/Paths.h"
#include "support/EnvironmentGuard.h"
#include "support/PlantedEntries.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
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

// Only a running copy keeps the program from starting: whatever a lock file holds (nothing,
// a process that died, one of another machine, words), nobody holds the file's lock.
TEST_F(SingleInstanceTest, ALockFileNobodyHoldsIsTakenOverWhateverItSays)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const QByteArray app = QCoreApplication::applicationName().toUtf8();
    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case cases[] = {
        { "empty", QByteArray() },
        { "a copy that died",
            QByteArray::number(child) + "\n" + app + "\n" + QSysInfo::machineHostName().toUtf8()
                + "\n" },
        { "a copy on another machine", "1\n" + app + "\nsomewhere-else.example\n" },
        { "a running process of this machine",
            QByteArray::number(::getppid()) + "\n" + app + "\n"
                + QSysInfo::machineHostName().toUtf8() + "\n" },
        { "no number at all", "not a lock\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile stale(runtime + "/lockcheck.lock");
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(stale.write(c.content), c.content.size());
        stale.close();

        auto instance = std::make_unique<platform::SingleInstance>("lockcheck");
        EXPECT_TRUE(instance->held());
        EXPECT_FALSE(instance->PrevInstance());
        // Taken over: a second copy now sees this one.
        platform::SingleInstance second("lockcheck");
        EXPECT_TRUE(second.PrevInstance());
        instance.reset();
        EXPECT_FALSE(QFileInfo::exists(runtime + "/lockcheck.lock")) << "left behind at the end";
    }
}

// A copy that runs in another process holds the lock until it ends, however it ends.
TEST_F(SingleInstanceTest, ACopyInAnotherProcessHoldsTheLockUntilItEnds)
{
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::SingleInstance first("lockcheck");
        const char held = first.held() ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0); // ends without the destructor, as a crash would: the file stays
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    {
        platform::SingleInstance second("lockcheck");
        EXPECT_TRUE(second.PrevInstance());
        EXPECT_FALSE(second.held());
    }
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(QFileInfo::exists(runtime + "/lockcheck.lock"));
    platform::SingleInstance third("lockcheck");
    EXPECT_TRUE(third.held());
    EXPECT_FALSE(third.PrevInstance());
    for (int fd : { ready[0], ready[1], release[0], release[1] })
        ::close(fd);
}

// Something planted at the lock's name is neither followed nor waited for, and keeps nothing
// from starting; a data folder that is not the user's own holds no lock either.
TEST_F(SingleInstanceTest, NothingPlantedAtTheLocksNameKeepsTheProgramFromStarting)
{
    const QString lock = runtime + "/lockcheck.lock";
    const QString usersFile = dir.path() + "/notes.txt";
    ASSERT_TRUE(support::writeFile(usersFile, "the user's own words"));
    struct Case {
        const char* name;
        std::function<bool()> plant;
    };
    const Case cases[] = {
        { "a link to a file", [&] { return support::plantLink(lock, usersFile); } },
        { "a link that leads nowhere",
            [&] { return support::plantLink(lock, dir.path() + "/made through the link"); } },
        { "a pipe", [&] { return support::plantFifo(lock); } },
        { "a folder", [&] { return QDir().mkdir(lock); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.plant());
        ::testing::internal::CaptureStderr();
        const platform::SingleInstance instance("lockcheck");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(instance.PrevInstance());
        EXPECT_FALSE(instance.held());
        EXPECT_NE(said.find("starting anyway"), std::string::npos) << said;
        if (!QFile::remove(lock)) {
            ASSERT_TRUE(QDir().rmdir(lock));
        }
    }
    EXPECT_EQ(support::contentOf(usersFile), "the user's own words");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/made through the link"));

    const QString shared = makeFolder(dir.path() + "/shared/tarnic", 0777);
    ASSERT_FALSE(shared.isEmpty());
    support::EnvironmentGuard variables;
    variables.unset("XDG_RUNTIME_DIR");
    variables.set("XDG_DATA_HOME", (dir.path() + "/shared").toLocal8Bit());
    EXPECT_EQ(platform::SingleInstance::lockFolder(), QString());
    ::testing::internal::CaptureStderr();
    const platform::SingleInstance instance("lockcheck");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(instance.PrevInstance());
    EXPECT_FALSE(instance.held());
    EXPECT_NE(said.find("starting anyway"), std::string::npos) << said;
    EXPECT_TRUE(QDir(shared).isEmpty());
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
