// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Module1.h"

#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace app;

namespace {

using support::RecordingMessageBoxes;

// A file that cannot be opened, as one that its writer still holds cannot on some systems.
int cannotOpen(const QString&)
{
    return -1;
}

// A file that opens but cannot be read: its descriptor allows writing only.
int unreadable(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
}

class ReadFileTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RecordingMessageBoxes::current().boxes.clear();
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + "/" + name;
        EXPECT_TRUE(support::writeFile(path, bytes));
        return path;
    }

    const std::vector<RecordingMessageBoxes::Box>& boxes()
    {
        return RecordingMessageBoxes::current().boxes;
    }

    // The file read as the module reads it, its boxes recorded.
    static QString read(const QString& path,
        const app::Module1::FileOpener& openFile = platform::openPlainFileForReading)
    {
        return app::Module1::ReadFileText(path, RecordingMessageBoxes::current(), openFile);
    }

    QTemporaryDir dir;
};

TEST_F(ReadFileTextTest, ReadsTheWholeFileInTheRightEncoding)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        { "empty file", "", "" },
        { "plain ASCII with line ends", "<PURL>http://x/</PURL>\r\nline 2\n",
            "<PURL>http://x/</PURL>\r\nline 2\n" },
        { "UTF-8 Turkish", "Kedim: B\xc3\xb6l\xc3\xbcm \xc4\xb1\xc4\x9f\xc5\x9f",
            QString::fromUtf8("Kedim: Bölüm ığş") },
        { "Windows-1254 Turkish", "Kedim: B\xf6l\xfcm \xfd\xf0\xfe\xdd",
            QString::fromUtf8("Kedim: Bölüm ığşİ") },
        { "NUL bytes kept", QByteArray("a\0b", 3), QString::fromUtf8("a\0b", 3) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageBoxes::current().boxes.clear();
        const QString path = write("f.txt", c.bytes);
        EXPECT_EQ(read(path), c.text);
        EXPECT_TRUE(boxes().empty());
    }
}

TEST_F(ReadFileTextTest, LargeFileIsReadWhole)
{
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "0123456789"[i % 10];
    const QString path = write("big.txt", bytes);
    EXPECT_EQ(read(path).toLatin1(), bytes);
}

TEST_F(ReadFileTextTest, MissingFileShowsTheSorryBoxOnce)
{
    for (const QString& path : { dir.path() + "/missing.txt", dir.path() }) {
        SCOPED_TRACE(path.toStdString());
        RecordingMessageBoxes::current().boxes.clear();
        EXPECT_EQ(read(path), "");
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, "File not found. Check if the file is Currently exists.");
        EXPECT_EQ(boxes()[0].title, "Sorry");
        EXPECT_EQ(boxes()[0].icon, platform::BoxIcon::Critical);
    }
}

TEST_F(ReadFileTextTest, WindowsFormPathIsMappedIntoTheHomeFolder)
{
    const QString home = QDir::homePath();
    QFile f(home + "/handed.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("merhaba");
    f.close();
    EXPECT_EQ(read("c:\\handed.txt"), "merhaba");
    EXPECT_TRUE(app::Module1::FileIsPresent("C:\\handed.txt"));
    QFile::remove(home + "/handed.txt");
}

// The first failure is passed over; a second failure in the same call shows the "Error"
// box with the number and description of that second failure.
TEST_F(ReadFileTextTest, ErrorRuleFirstFailurePassedOverSecondReported)
{
    const QString path = write("held.txt", "page text");

    EXPECT_EQ(read(path, cannotOpen), "");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Error");
    EXPECT_EQ(boxes()[0].icon, platform::BoxIcon::Critical);
    EXPECT_EQ(boxes()[0].text, "Error 52\r\nBad file name or number");

    RecordingMessageBoxes::current().boxes.clear();
    EXPECT_EQ(read(path, unreadable), "");
    EXPECT_TRUE(boxes().empty()) << "a single failure shows nothing";

    EXPECT_EQ(read(path), "page text");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ReadFileTextTest, FileTooLargeToHoldGivesNothing)
{
    const QString path = dir.path() + "/huge.txt";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(app::Module1::kLargestReadableFile + 10)); // sparse: no disk used
    f.close();
    EXPECT_EQ(read(path), "");
    EXPECT_TRUE(boxes().empty());
}

// The presence check follows a link, the open does not: a link to a readable file is not
// read, and the read reports as for any file that cannot be opened.
TEST_F(ReadFileTextTest, LinkIsNotFollowed)
{
    const QString target = write("target.txt", "private page");
    const QString link = dir.path() + "/link.txt";
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(app::Module1::FileIsPresent(link));
    EXPECT_EQ(read(link), "");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Error");
}

TEST(FileIsPresent, TrueForAnyFileFalseForTheRest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile empty(dir.path() + "/empty");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_TRUE(app::Module1::FileIsPresent(dir.path() + "/empty"));
    EXPECT_FALSE(app::Module1::FileIsPresent(dir.path() + "/none"));
    EXPECT_FALSE(app::Module1::FileIsPresent(dir.path()));
    EXPECT_FALSE(app::Module1::FileIsPresent("/dev/null")) << "a device is not a file to read";
}

} // namespace
