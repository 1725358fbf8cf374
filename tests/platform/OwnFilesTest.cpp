// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OwnFiles.h"

#include "support/PlantedEntries.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using support::contentOf;
using support::writeFile;

// Checks the functions that judge whether a folder is the user's own, and those that read, open,
// write and remove what lies at a name. Each test starts with a fresh temporary folder holding one
// file of known words, and plants its links, pipes and folders beside it. Links point at that
// file, so its content, read again at the end of a test, shows whether a link was followed. The
// functions report refusal by their return value, and the tests then look at the disk for side
// effects.
class OwnFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works in a folder that
        // was not made.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeFile(usersFile(), "the user's own words"));
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QString usersFile() const { return path("private.txt"); }

    // Removes the folder and what was planted in it when the fixture is destroyed, so tests share
    // no entries.
    QTemporaryDir dir;
};

TEST_F(OwnFiles, AFolderIsTheUsersOwnOnlyWhenNobodyElseMayWriteInIt)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool own;
    };
    // One write bit for group or others is enough to refuse: 0775 carries 020, 0757 carries 002.
    // The sticky bit changes nothing, as it limits removing and renaming but still lets others add
    // entries.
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
        // The mode is set by chmod because mkdir is subject to the umask: with 022, a folder asked
        // for as 0777 would come out as 0755 and the case would test nothing.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        EXPECT_EQ(platform::isUsersOwn(folder), c.own);
    }
}

TEST_F(OwnFiles, ALinkMissingPathOrEmptyTextIsNotTheUsersOwn)
{
    const QString folder = path("mine");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // The folder itself must pass first, so that the refusal of the link below can come only from
    // its being a link.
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
    // With 0755 the mode alone would be accepted, which leaves the owner as the reason for
    // refusal.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // Picks a user id that differs from the one the test runs as, even when that is 65534 itself.
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    // A group of -1 leaves the group unchanged. Without the privilege chown fails, and the test is
    // skipped rather than passed.
    if (::chown(QFile::encodeName(folder).constData(), other, gid_t(-1)) != 0)
        GTEST_SKIP() << "only a privileged user may hand a folder to another user";
    EXPECT_FALSE(platform::isUsersOwn(folder));
}

// Everything that may lie at a name the program reads: only a plain file within the limit
// is read, judged on the opened descriptor. A pipe is not waited on (the test finishing
// shows it), a link is not followed, a device is not read.
TEST_F(OwnFiles, ReadingTakesOnlyAPlainFileWithinTheLimit)
{
    ASSERT_TRUE(writeFile(path("empty"), ""));
    // 100 bytes equal the limit given to readPlainFile below and must be read; the next file, with
    // 101, must be refused.
    ASSERT_TRUE(writeFile(path("at the limit"), QByteArray(100, 'x')));
    ASSERT_TRUE(writeFile(path("one byte over"), QByteArray(101, 'x')));
    ASSERT_TRUE(support::plantLink(path("link"), usersFile()));
    ASSERT_TRUE(support::plantLink(path("dangling"), path("gone")));
    support::PlantedFifo pipe(path("fifo"));
    ASSERT_TRUE(pipe.created());
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    struct Case {
        const char* name;
        QString path;
        bool ok;
        // Set when nothing lies at the name. A dangling link is not missing, since the link itself
        // is there.
        bool missing;
        // Stays empty on every refusal: the file one byte over the limit does not give its first
        // 100 bytes.
        QByteArray bytes;
    };
    const Case cases[] = {
        { "a small plain file", usersFile(), true, false, "the user's own words" },
        { "an empty plain file", path("empty"), true, false, "" },
        { "a plain file at the limit", path("at the limit"), true, false, QByteArray(100, 'x') },
        { "a plain file one byte over", path("one byte over"), false, false, "" },
        { "a link to a small plain file", path("link"), false, false, "" },
        { "a dangling link", path("dangling"), false, false, "" },
        { "a named pipe", pipe.path(), false, false, "" },
        { "a device that never ends", "/dev/zero", false, false, "" },
        { "a folder", path("folder"), false, false, "" },
        { "nothing at that name", path("absent"), false, true, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::PlainFileRead read = platform::readPlainFile(c.path, 100);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.missing, c.missing);
        EXPECT_EQ(read.bytes, c.bytes);
    }
    EXPECT_EQ(contentOf(usersFile()), "the user's own words");
}

TEST_F(OwnFiles, OpenForReadingGivesABlockingDescriptorOfAPlainFileOnly)
{
    ASSERT_TRUE(support::plantLink(path("link"), usersFile()));
    support::PlantedFifo pipe(path("fifo"));
    ASSERT_TRUE(pipe.created());

    EXPECT_EQ(platform::openPlainFileForReading(path("link")), -1);
    // The pipe is refused with -1 rather than waited on; a plain blocking open for reading would
    // hang until a writer came.
    EXPECT_EQ(platform::openPlainFileForReading(pipe.path()), -1);
    EXPECT_EQ(platform::openPlainFileForReading("/dev/zero"), -1);
    // The system lets a folder be opened for reading, so a successful open alone does not prove a
    // plain file.
    EXPECT_EQ(platform::openPlainFileForReading(dir.path()), -1);

    const int fd = platform::openPlainFileForReading(usersFile());
    ASSERT_GE(fd, 0);
    // F_GETFL gives the status flags, where O_NONBLOCK lives; close-on-exec is a flag of the
    // descriptor and needs F_GETFD.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a started program would inherit it";
    // Zeroed and longer than the 20 bytes read, so that the text is terminated for the string
    // comparison.
    char bytes[32] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 20);
    EXPECT_STREQ(bytes, "the user's own words");
    ::close(fd);
}

// A pipe with a reader at its other end opens at once; only the check of the descriptor
// keeps it from being read or written as a file.
TEST_F(OwnFiles, APipeWithAPeerIsRefusedByItsDescriptor)
{
    ASSERT_TRUE(support::plantFifo(path("fifo")));
    // O_NONBLOCK lets the reading end open without a writer. With this reader in place a
    // non-blocking open for writing succeeds too, instead of failing for want of a reader.
    const int peer = ::open(QFile::encodeName(path("fifo")).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(platform::openPlainFileForWriting(path("fifo"), true), -1);
    EXPECT_EQ(platform::openPlainFileForWriting(path("fifo"), false), -1);
    char byte;
    // Reading gives 0 when no writer is left, or -1 when there is nothing to read yet; 1 would
    // mean that a byte came through.
    EXPECT_LE(::read(peer, &byte, 1), 0) << "something reached the pipe";
    ::close(peer);
}

TEST_F(OwnFiles, WritingOpensOnlyAPlainFileAndNeverFollowsALink)
{
    ASSERT_TRUE(support::plantLink(path("link"), usersFile()));
    // The target does not exist: an open that creates files and follows links would make it, which
    // is checked at the end.
    ASSERT_TRUE(support::plantLink(path("dangling"), path("made through the link")));
    support::PlantedFifo pipe(path("fifo"));
    ASSERT_TRUE(pipe.created());
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    ASSERT_TRUE(writeFile(path("old"), "old content"));
    ASSERT_TRUE(writeFile(path("kept"), "kept content"));
    struct Case {
        const char* name;
        bool truncate;
        bool opens;
        QByteArray after; // the file's content after writing "new" through the descriptor
    };
    // Truncating creates "fresh" and cuts "old" down to "new"; appending leaves "kept content" in
    // front and does not create "absent". Links, the pipe and the folder are refused.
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
    for (const Case& c : cases) {
        // The mode belongs in the trace because link, dangling and fifo each appear twice.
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
    pipe.stop();
    EXPECT_FALSE(pipe.heldUp()) << "opening the pipe waited for a reader";
    EXPECT_EQ(contentOf(usersFile()), "the user's own words");
    EXPECT_FALSE(QFile::exists(path("made through the link")));
    EXPECT_FALSE(QFile::exists(path("absent"))) << "appending creates no file";
    // The link must still be a link: replacing it by a plain file would leave the user's file
    // intact and so pass the content check.
    EXPECT_TRUE(support::isLinkTo(path("link"), usersFile()));
    EXPECT_TRUE(support::isFifo(path("fifo")));
}

} // namespace

namespace {

// The name is gone the moment the call returns, whatever stood there (a file held open for
// the helper, or a link or pipe removed as it is, never what a link points at, and a pipe
// opened without waiting for a writer); a name that cannot be removed stays, with false.
TEST_F(OwnFiles, RemovingLeavesNoNameWhateverStoodThere)
{
    ASSERT_TRUE(support::plantLink(path("link"), usersFile()));
    support::PlantedFifo pipe(path("fifo"));
    ASSERT_TRUE(pipe.created());
    ASSERT_TRUE(writeFile(path("small"), "a few bytes"));
    {
        // The inner block closes the file before the cases run, so this test holds no descriptor
        // on it during removal.
        QFile large(path("large"));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // Sets the length to 67,108,864 bytes without the test writing that much data.
        ASSERT_TRUE(large.resize(64 * 1024 * 1024));
    }
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        { "small", true },
        { "large", true },
        { "link", true },
        { "fifo", true },
        { "absent", false },
        { "folder", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::removeFreeingLater(path(c.name)), c.removed);
        // exists() follows links and is false for a dangling one, so isSymLink() is asked as well
        // to learn whether the name itself is gone. The folder alone stays; "absent" gives false
        // too but leaves no name.
        EXPECT_EQ(QFileInfo(path(c.name)).exists() || QFileInfo(path(c.name)).isSymLink(),
            std::string(c.name) == "folder");
    }
    EXPECT_EQ(contentOf(usersFile()), "the user's own words");
    pipe.stop();
    EXPECT_FALSE(pipe.heldUp()) << "opening the pipe waited for a reader";
}

} // namespace
