#include "platform/OwnFiles.h"

#include "support/PlantedFifo.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kLimit = 1000;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Everything that may lie at a name the program reads: only a plain file within the limit
// is read, judged on the opened descriptor. A pipe is not waited on (the test finishing
// shows it), a link is not followed, a device is not read.
TEST(PlainFileRead, ReadsOnlyPlainFilesWithinTheLimit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray atLimit(kLimit, 'x');
    writeFile(folder.filePath("small"), "plain text");
    writeFile(folder.filePath("empty"), "");
    writeFile(folder.filePath("at-limit"), atLimit);
    writeFile(folder.filePath("over-limit"), atLimit + "y");
    ASSERT_TRUE(QFile::link(folder.filePath("small"), folder.filePath("link")));
    support::PlantedFifo pipe(folder.filePath("pipe"));
    ASSERT_TRUE(pipe.created());

    struct Case {
        const char* name;
        QString path;
        bool ok;
        QByteArray bytes;
        bool missing;
    };
    const Case cases[] = {
        { "a small plain file", folder.filePath("small"), true, "plain text", false },
        { "an empty plain file", folder.filePath("empty"), true, "", false },
        { "a plain file at the limit", folder.filePath("at-limit"), true, atLimit, false },
        { "a plain file over the limit", folder.filePath("over-limit"), false, "", false },
        { "a link to a small plain file", folder.filePath("link"), false, "", false },
        { "a named pipe", pipe.path(), false, "", false },
        { "a device that never ends", "/dev/zero", false, "", false },
        { "a folder", folder.path(), false, "", false },
        { "nothing at that name", folder.filePath("none"), false, "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::PlainFileRead read = platform::readPlainFile(c.path, kLimit);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(read.missing, c.missing);
    }
}

TEST(PlainFileRead, OpenForReadingGivesABlockingDescriptorOfAPlainFileOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writeFile(folder.filePath("small"), "plain text");
    ASSERT_TRUE(QFile::link(folder.filePath("small"), folder.filePath("link")));
    support::PlantedFifo pipe(folder.filePath("pipe"));
    ASSERT_TRUE(pipe.created());

    EXPECT_EQ(platform::openPlainFileForReading(folder.filePath("link")), -1);
    EXPECT_EQ(platform::openPlainFileForReading(pipe.path()), -1);
    EXPECT_EQ(platform::openPlainFileForReading("/dev/zero"), -1);
    EXPECT_EQ(platform::openPlainFileForReading(folder.path()), -1);

    const int fd = platform::openPlainFileForReading(folder.filePath("small"));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a started program would inherit it";
    char bytes[32] = {};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 10);
    EXPECT_STREQ(bytes, "plain text");
    ::close(fd);
}

} // namespace
