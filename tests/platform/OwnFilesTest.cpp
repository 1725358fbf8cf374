#include "platform/OwnFiles.h"

#include "support/PlantedEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using support::FifoGuard;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class OwnFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeFile(usersFile(), "the user's own words");
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QString usersFile() const { return path("private.txt"); }

    QTemporaryDir dir;
};

TEST_F(OwnFiles, AFolderIsTheUsersOwnOnlyWhenNobodyElseMayWriteInIt)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool own;
    };
    const Case cases[] = {
        { "private", 0700, true },
        { "readable by all", 0755, true },
        { "group may write", 0775, false },
        { "others may write", 0757, false },
        { "everybody may write", 0777, false },
        { "shared with the sticky bit", 01777, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = path(c.name);
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        EXPECT_EQ(platform::isUsersOwn(folder), c.own);
    }
}

TEST_F(OwnFiles, ALinkMissingPathOrEmptyTextIsNotTheUsersOwn)
{
    const QString folder = path("mine");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(platform::isUsersOwn(folder));
    ASSERT_TRUE(support::plantLink(path("link"), folder));
    EXPECT_FALSE(platform::isUsersOwn(path("link"))) << "a link is judged by itself";
    EXPECT_FALSE(platform::isUsersOwn(path("nothing here")));
    EXPECT_FALSE(platform::isUsersOwn(QString()));
}

TEST_F(OwnFiles, AFolderOfAnotherUserIsNotTheUsersOwn)
{
    const QString folder = path("theirs");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    if (::chown(QFile::encodeName(folder).constData(), other, gid_t(-1)) != 0)
        GTEST_SKIP() << "only a privileged user may hand a folder to another user";
    EXPECT_FALSE(platform::isUsersOwn(folder));
}

TEST_F(OwnFiles, ReadingTakesOnlyAPlainFileWithinTheLimit)
{
    writeFile(path("empty"), "");
    writeFile(path("at the limit"), QByteArray(100, 'x'));
    writeFile(path("one byte over"), QByteArray(101, 'x'));
    ASSERT_TRUE(support::plantLink(path("link"), usersFile()));
    ASSERT_TRUE(support::plantLink(path("dangling"), path("gone")));
    ASSERT_TRUE(support::plantFifo(path("fifo")));
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    struct Case {
        QString name;
        bool ok;
        bool missing;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "private.txt", true, false, "the user's own words" },
        { "empty", true, false, "" },
        { "at the limit", true, false, QByteArray(100, 'x') },
        { "one byte over", false, false, "" },
        { "link", false, false, "" },
        { "dangling", false, false, "" },
        { "fifo", false, false, "" },
        { "folder", false, false, "" },
        { "absent", false, true, "" },
    };
    FifoGuard guard(path("fifo"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const platform::PlainFileRead read = platform::readPlainFile(path(c.name), 100);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.missing, c.missing);
        EXPECT_EQ(read.bytes, c.bytes);
    }
    const platform::PlainFileRead device = platform::readPlainFile("/dev/zero", 100);
    EXPECT_FALSE(device.ok);
    EXPECT_TRUE(device.bytes.isEmpty());
    guard.stop();
    EXPECT_FALSE(guard.fired()) << "reading the pipe waited for a writer";
    EXPECT_EQ(contentOf(usersFile()), "the user's own words");
}

// A pipe with a reader at its other end opens at once; only the check of the descriptor
// keeps it from being read or written as a file.
TEST_F(OwnFiles, APipeWithAPeerIsRefusedByItsDescriptor)
{
    ASSERT_TRUE(support::plantFifo(path("fifo")));
    const int peer = ::open(QFile::encodeName(path("fifo")).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(platform::openPlainFileForWriting(path("fifo"), true), -1);
    EXPECT_EQ(platform::openPlainFileForWriting(path("fifo"), false), -1);
    char byte;
    EXPECT_LE(::read(peer, &byte, 1), 0) << "something reached the pipe";
    ::close(peer);
}

TEST_F(OwnFiles, WritingOpensOnlyAPlainFileAndNeverFollowsALink)
{
    ASSERT_TRUE(support::plantLink(path("link"), usersFile()));
    ASSERT_TRUE(support::plantLink(path("dangling"), path("made through the link")));
    ASSERT_TRUE(support::plantFifo(path("fifo")));
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    writeFile(path("old"), "old content");
    writeFile(path("kept"), "kept content");
    struct Case {
        const char* name;
        bool truncate;
        bool opens;
        QByteArray after; // the file's content after writing "new" through the descriptor
    };
    const Case cases[] = {
        { "fresh", true, true, "new" },
        { "old", true, true, "new" },
        { "kept", false, true, "kept contentnew" },
        { "absent", false, false, "" },
        { "link", true, false, "" },
        { "link", false, false, "" },
        { "dangling", true, false, "" },
        { "dangling", false, false, "" },
        { "fifo", true, false, "" },
        { "fifo", false, false, "" },
        { "folder", true, false, "" },
    };
    FifoGuard guard(path("fifo"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.truncate ? " (truncate)" : " (append)"));
        const int fd = platform::openPlainFileForWriting(path(c.name), c.truncate);
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd < 0)
            continue;
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "a plain file is written blocking";
        EXPECT_EQ(::write(fd, "new", 3), 3);
        ::close(fd);
        EXPECT_EQ(contentOf(path(c.name)), c.after);
    }
    guard.stop();
    EXPECT_FALSE(guard.fired()) << "opening the pipe waited for a reader";
    EXPECT_EQ(contentOf(usersFile()), "the user's own words");
    EXPECT_FALSE(QFile::exists(path("made through the link")));
    EXPECT_FALSE(QFile::exists(path("absent"))) << "appending creates no file";
    EXPECT_TRUE(support::isLinkTo(path("link"), usersFile()));
    EXPECT_TRUE(support::isFifo(path("fifo")));
}

} // namespace
