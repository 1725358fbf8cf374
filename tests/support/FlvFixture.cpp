// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FlvFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <mutex>

namespace support {

const std::string& flvFixture()
{
    static std::string bytes;
    static std::once_flag once;
    std::call_once(once, [] {
        QTemporaryDir dir;
        const QString file = dir.path() + "/fixture.flv";
        QProcess make;
        make.start("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f",
                "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "1", "-shortest",
                "-c:v", "flv1", "-c:a", "mp3", file });
        make.waitForFinished(60000);
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll().toStdString();
    });
    return bytes;
}

} // namespace support
