// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/EncoderCommand.h"

#include "platform/ChildProcess.h"
#include "support/FlvFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace queue;

namespace {

// The whole string is compared, so a doubled blank that became single, or the backslash between
// the folder and ffmpeg.exe turned round, fails here. Only the sound value "1" yields the -ab, -ar
// and -ac options; "0" and "yes" both end in -an.
TEST(EncoderCommandLine, IsBuiltExactlyWithItsBlanks)
{
    struct Case {
        const char* name;
        const char* format;
        const char* sound;
        const char* expected;
    };
    const Case cases[] = {
        { "avi with sound", ".avi", "1",
            "/p\\ffmpeg.exe  -i 20261215-101010.flv -r 25  -s 320x240   -ab 128 -ar 44100 -ac 2 "
            "20261215-101010.avi" },
        { "mpeg without sound", ".mpeg", "0",
            "/p\\ffmpeg.exe  -i 20261215-101010.flv -r 25  -s 320x240   -an 20261215-101010.mpeg" },
        { "any flag but 1 drops the sound", ".wmv", "yes",
            "/p\\ffmpeg.exe  -i 20261215-101010.flv -r 25  -s 320x240   -an 20261215-101010.wmv" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoderCommandLine("/p", "20261215-101010", "320x240", c.sound, c.format),
            QString::fromLatin1(c.expected));
    }
}

// The size bound is an option of the output, so it stands right before the output's name.
TEST(EncoderInvocation, TheOutputSizeBoundGoesJustBeforeTheOutput)
{
    // Both calls get the same folder: the first writes it into the line as "/p\ffmpeg.exe", the
    // second takes that line apart into a program and an argument list.
    EncoderInvocation run = encoderInvocation(
        encoderCommandLine("/p", "T", "160x120", "0", ".mpeg"), QStringLiteral("/p"));
    // The bound is larger than 32 bits can hold (4294967295), so narrowing it anywhere on the way
    // would change the digits expected below.
    limitOutputSize(run, 123456789012LL);
    EXPECT_EQ(run.arguments,
        QStringList({ "-f", "flv", "-i", "T.flv", "-r", "25", "-s", "160x120", "-an", "-fs",
            "123456789012", "T.mpeg" }));
}

// Three things change between line and arguments: "-f flv" is put before -i, "-ab 128" becomes
// "-b:a 128k", and the program is looked up instead of taken from the line.
TEST(EncoderInvocation, SplitsWithoutAShellAndSpeaksTodaysDialect)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The blank in the folder's name would cut the program's path in two if the line were split at
    // every blank, and "tools\ffmpeg.exe" would turn up among the arguments.
    const QString withBlanks = folder.path() + "/my tools";
    QDir().mkpath(withBlanks);

    const QString line = encoderCommandLine(withBlanks, "T", "160x120", "1", ".avi");
    const EncoderInvocation run = encoderInvocation(line, withBlanks);
    // The input is read as FLV, never as whatever its bytes suggest.
    EXPECT_EQ(run.arguments,
        QStringList({ "-f", "flv", "-i", "T.flv", "-r", "25", "-s", "160x120", "-b:a", "128k",
            "-ar", "44100", "-ac", "2", "T.avi" }));
    // No encoder in the program folder: the one on PATH.
    EXPECT_TRUE(run.program.endsWith("ffmpeg")) << run.program.toStdString();
    // The folder exists but is empty, so a path inside it would name a program that isn't there.
    EXPECT_FALSE(run.program.startsWith(withBlanks));

    const EncoderInvocation silent = encoderInvocation(
        encoderCommandLine(withBlanks, "T", "160x120", "0", ".mpeg"), withBlanks);
    EXPECT_EQ(silent.arguments,
        QStringList({ "-f", "flv", "-i", "T.flv", "-r", "25", "-s", "160x120", "-an", "T.mpeg" }));
}

TEST(EncoderInvocation, PrefersAnEncoderInTheProgramFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : { "ffmpeg", "ffmpeg.exe" }) {
        QFile encoder(folder.path() + "/" + name);
        ASSERT_TRUE(encoder.open(QIODevice::WriteOnly));
        encoder.write("#!/bin/sh\n");
        encoder.close();
        // The file needs its execute bit to be runnable. Setting the mode outright also clears
        // write access for group and others whatever the umask, which the lookup demands, as the
        // cases of the next test show.
        encoder.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    EXPECT_EQ(findEncoder(folder.path()), folder.path() + "/ffmpeg.exe");
    // With both names present the .exe one wins; removing it shows that the plain name is the
    // second choice, ahead of PATH.
    QFile::remove(folder.path() + "/ffmpeg.exe");
    EXPECT_EQ(findEncoder(folder.path()), folder.path() + "/ffmpeg");
}

// A stand-in encoder planted in a program folder: it only leaves a mark that it ran.
struct PlantedEncoder {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool folderOfAnotherUser;
    bool fileOfAnotherUser;
    // True when the lookup must return the planted file, false when it must pass it over for the
    // ffmpeg on PATH.
    bool counts;
};

TEST(EncoderInvocation, AnEncoderBesideTheProgramRunsOnlyFromTheUsersOwnFolder)
{
    constexpr uid_t kNobody = 65534;
    const bool canGiveAway = ::geteuid() == 0; // only root can hand a file to somebody else
    // One write bit for group or others, on the folder or on the file, is enough to rule the
    // encoder out: 0775 adds it for the group, 0757 for others. The sticky bit of 01777 doesn't
    // make up for it.
    const PlantedEncoder cases[] = {
        { "folder 0755, file 0755", 0755, 0755, false, false, true },
        { "folder 0700, file 0700", 0700, 0700, false, false, true },
        { "folder 0777", 0777, 0755, false, false, false },
        { "folder 0775", 0775, 0755, false, false, false },
        { "folder 0757", 0757, 0755, false, false, false },
        { "folder 1777, sticky like /tmp", 01777, 0755, false, false, false },
        { "file 0777", 0755, 0777, false, false, false },
        { "file 0775", 0755, 0775, false, false, false },
        { "folder of another user", 0755, 0755, true, false, false },
        { "file of another user", 0755, 0755, false, true, false },
    };
    for (const PlantedEncoder& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root the two rows about another user's files are passed over, and the eight
        // about modes still run.
        if ((c.folderOfAnotherUser || c.fileOfAnotherUser) && !canGiveAway)
            continue;
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        const QString folder = scratch.path() + "/program";
        // The mark lies outside the program folder and each case has a fresh scratch folder, so a
        // mark can only come from this case's script.
        const QString mark = scratch.path() + "/ran";
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString planted = folder + "/ffmpeg";
        {
            // The inner block closes the script before it is run: its text must be on disk by
            // then, and Linux can refuse to execute a file still open for writing.
            QFile script(planted);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n: > '" + QFile::encodeName(mark) + "'\n");
        }
        // chmod sets the mode exactly, whereas a mode given at creation passes through the umask:
        // 0777 under umask 022 would end up as 0755 and test nothing.
        ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        if (c.fileOfAnotherUser) {
            ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), kNobody, kNobody), 0);
        }
        if (c.folderOfAnotherUser) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
        }

        const QString found = locateEncoder(folder);
        EXPECT_EQ(found == planted, c.counts) << found.toStdString();
        if (!c.counts) { // ffmpeg from PATH instead
            EXPECT_EQ(found, QStandardPaths::findExecutable("ffmpeg"));
        }

        // What the queue would run: the planted file runs only where it counts.
        const EncoderInvocation run
            = encoderInvocation(encoderCommandLine(folder, "T", "160x120", "0", ".mpeg"), folder);
        EXPECT_EQ(run.program, findEncoder(folder));
        // With -version either program ends by itself and succeeds: the script ignores its
        // arguments, and the real ffmpeg prints its version. Success is therefore expected in
        // every row, and only the mark tells which one ran.
        const platform::ChildOutcome outcome
            = platform::runChildWithEvents(run.program, { "-version" }, 30000);
        EXPECT_TRUE(outcome.succeeded());
        EXPECT_EQ(QFile::exists(mark), c.counts);
    }
}

// What ffprobe reports of a file: one line per stream.
QString probe(const QString& file)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe",
        { "-v", "error", "-show_entries",
            "stream=codec_type,width,height,r_frame_rate,sample_rate,channels", "-of", "compact",
            file });
    // If ffprobe can't be started the result is an empty string, which fails the caller's check
    // for a video stream.
    ffprobe.waitForFinished(30000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput());
}

TEST(EncoderInvocation, EveryFormatAndSoundGivesAPlayableFile)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_FAIL() << "ffmpeg is missing: the set-up script installs it";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    // The command line names T.flv and its output without a folder, so the encoder finds them
    // through the current directory it inherits.
    QDir::setCurrent(folder.path());

    const std::string& flv = support::flvFixture();
    ASSERT_FALSE(flv.empty());
    {
        QFile input(folder.path() + "/T.flv");
        ASSERT_TRUE(input.open(QIODevice::WriteOnly));
        // A short write would leave a truncated input, and the fault would then look like the
        // encoder's.
        ASSERT_EQ(input.write(flv.data(), qint64(flv.size())), qint64(flv.size()));
    }

    for (const char* format : { ".mpeg", ".avi", ".wmv", ".swf" }) {
        for (const char* sound : { "1", "0" }) {
            SCOPED_TRACE(std::string(format) + " sound " + sound);
            const EncoderInvocation run = encoderInvocation(
                encoderCommandLine(folder.path(), "T", "240x180", sound, format), folder.path());
            const platform::ChildOutcome outcome
                = platform::runChildWithEvents(run.program, run.arguments, 60000);
            ASSERT_TRUE(outcome.succeeded()) << "exit " << outcome.exitCode;
            const QString streams = probe(folder.path() + "/T" + format);
            // The compact form joins a stream's fields with "|", so this one search ties the size
            // to the video stream.
            EXPECT_TRUE(streams.contains("codec_type=video|width=240|height=180"))
                << streams.toStdString();
            EXPECT_TRUE(streams.contains("r_frame_rate=25/1")) << streams.toStdString();
            const bool hasAudio = streams.contains("codec_type=audio");
            // Checked both ways: "1" must give an audio stream and "0" must give none.
            EXPECT_EQ(hasAudio, QString(sound) == "1") << streams.toStdString();
            if (hasAudio) {
                EXPECT_TRUE(streams.contains("sample_rate=44100|channels=2"))
                    << streams.toStdString();
            }
            // The run without sound writes the same name as the one with sound. The arguments hold
            // no -y, so ffmpeg would not simply overwrite a file left there.
            QFile::remove(folder.path() + "/T" + format);
        }
    }
    QDir::setCurrent(previous);
}

} // namespace
