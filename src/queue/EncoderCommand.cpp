// SPDX-License-Identifier: GPL-3.0-or-later
#include "queue/EncoderCommand.h"

#include "platform/OwnFiles.h"
#include "platform/Process.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace queue {

namespace {

const QString kEncoderName = QStringLiteral("\\ffmpeg.exe");

// "-ab 128" → "-b:a 128k": a bare number below 1000 is the old dialect's kbit/s.
void modernizeAudioBitRate(QStringList& arguments)
{
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("-ab"))
            continue;
        bool isNumber = false;
        const int value = arguments.at(i + 1).toInt(&isNumber);
        arguments[i] = QStringLiteral("-b:a");
        if (isNumber && value > 0 && value < 1000)
            arguments[i + 1] = QString::number(value) + QLatin1Char('k');
    }
}

// The download is always an FLV stream, so the encoder is told so instead of guessing from
// the bytes: a body that is really a playlist or another container naming local files must
// not lead the encoder to read them.
void readInputAsFlv(QStringList& arguments)
{
    const qsizetype input = arguments.indexOf(QStringLiteral("-i"));
    if (input < 0)
        return;
    arguments.insert(input, QStringLiteral("flv"));
    arguments.insert(input, QStringLiteral("-f"));
}

// An encoder beside the program runs as the user, so it counts only where nobody else could
// have put it: the folder and the file are both the user's own.
QString ownEncoderIn(const QString& programFolder)
{
    if (!platform::isUsersOwn(programFolder))
        return QString();
    for (const char* name : { "ffmpeg.exe", "ffmpeg" }) {
        const QString path = programFolder + QLatin1Char('/') + QLatin1String(name);
        const QFileInfo local(path);
        if (local.isFile() && local.isExecutable() && platform::isUsersOwn(path))
            return local.absoluteFilePath();
    }
    return QString();
}

} // namespace

QString soundOption(const QString& soundFlag)
{
    return soundFlag == QLatin1String("1") ? QStringLiteral(" -ab 128 -ar 44100 -ac 2 ")
                                           : QStringLiteral(" -an ");
}

QString encoderCommandLine(const QString& programFolder, const QString& tmpfile,
    const QString& size, const QString& soundFlag, const QString& format)
{
    return programFolder + kEncoderName + QStringLiteral("  -i ") + tmpfile
        + QStringLiteral(".flv -r 25  -s ") + size + QStringLiteral("  ") + soundOption(soundFlag)
        + tmpfile + format;
}

QString locateEncoder(const QString& programFolder)
{
    const QString local = ownEncoderIn(programFolder);
    return local.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("ffmpeg")) : local;
}

QString findEncoder(const QString& programFolder)
{
    const QString found = locateEncoder(programFolder);
    return found.isEmpty() ? QStringLiteral("ffmpeg") : found;
}

QStringList progressReportArguments()
{
    return { QStringLiteral("-progress"), QStringLiteral("pipe:1"), QStringLiteral("-nostats") };
}

EncoderInvocation encoderInvocation(const QString& commandLine, const QString& programFolder)
{
    EncoderInvocation invocation;
    const QString prefix = programFolder + kEncoderName;
    if (commandLine.startsWith(prefix)) {
        invocation.program = findEncoder(programFolder);
        invocation.arguments = platform::splitCommandLine(commandLine.mid(prefix.size()));
    } else {
        invocation.arguments = platform::splitCommandLine(commandLine);
        if (!invocation.arguments.isEmpty())
            invocation.program = invocation.arguments.takeFirst();
    }
    modernizeAudioBitRate(invocation.arguments);
    readInputAsFlv(invocation.arguments);
    return invocation;
}

void limitOutputSize(EncoderInvocation& invocation, qint64 bytes)
{
    QStringList& arguments = invocation.arguments;
    const qsizetype output = arguments.isEmpty() ? 0 : arguments.size() - 1;
    arguments.insert(output, QString::number(bytes));
    arguments.insert(output, QStringLiteral("-fs"));
}

} // namespace queue
