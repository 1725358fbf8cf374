#include "queue/EncoderCommand.h"

#include "platform/ChildProcess.h"
#include "support/FlvFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

TEST(EncoderInvocation, SplitsWithoutAShellAndSpeaksTodaysDialect)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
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
        encoder.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    EXPECT_EQ(findEncoder(folder.path()), folder.path() + "/ffmpeg.exe");
    QFile::remove(folder.path() + "/ffmpeg.exe");
    EXPECT_EQ(findEncoder(folder.path()), folder.path() + "/ffmpeg");
}

// What ffprobe reports of a file: one line per stream.
QString probe(const QString& file)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe",
        { "-v", "error", "-show_entries",
            "stream=codec_type,width,height,r_frame_rate,sample_rate,channels", "-of", "compact",
            file });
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
    QDir::setCurrent(folder.path());

    const std::string& flv = support::flvFixture();
    ASSERT_FALSE(flv.empty());
    {
        QFile input(folder.path() + "/T.flv");
        ASSERT_TRUE(input.open(QIODevice::WriteOnly));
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
            EXPECT_TRUE(streams.contains("codec_type=video|width=240|height=180"))
                << streams.toStdString();
            EXPECT_TRUE(streams.contains("r_frame_rate=25/1")) << streams.toStdString();
            const bool hasAudio = streams.contains("codec_type=audio");
            EXPECT_EQ(hasAudio, QString(sound) == "1") << streams.toStdString();
            if (hasAudio) {
                EXPECT_TRUE(streams.contains("sample_rate=44100|channels=2"))
                    << streams.toStdString();
            }
            QFile::remove(folder.path() + "/T" + format);
        }
    }
    QDir::setCurrent(previous);
}

} // namespace
