// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FlvFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QStringList>

namespace support {

namespace {

// A test pattern of that size with a tone, for that many seconds; `quality` are further
// options of the picture's encoder.
std::string makeFlv(const QString& size, const QString& seconds, const QStringList& quality)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/fixture.flv";
    QProcess make;
    make.start("ffmpeg",
        QStringList { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25",
            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", seconds, "-shortest",
            "-c:v", "flv1" }
            + quality + QStringList { "-c:a", "mp3", file });
    make.waitForFinished(60000);
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

} // namespace

const std::string& flvFixture()
{
    static const std::string bytes = makeFlv("320x240", "1", {});
    return bytes;
}

const std::string& largerFlvFixture()
{
    static const std::string bytes = makeFlv("640x480", "3", { "-q:v", "1" });
    return bytes;
}

} // namespace support
