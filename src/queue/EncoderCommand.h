// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace queue {

// The encoder's command line for one row, exactly as the program has always built it:
// P + "\ffmpeg.exe  -i " + T + ".flv -r 25  -s " + S + "  " + A + T + F, where A is the
// sound option (" -ab 128 -ar 44100 -ac 2 " or " -an ").
QString encoderCommandLine(const QString& programFolder, const QString& tmpfile,
    const QString& size, const QString& soundFlag, const QString& format);

// The sound option for a row's sound flag: "1" keeps the sound, anything else drops it.
QString soundOption(const QString& soundFlag);

// What actually runs: the encoder found for the program folder (see locateEncoder) and the
// command line's arguments split without a shell. The old dialect's "-ab N" with N below
// 1000 (kbit/s) becomes "-b:a Nk", which today's ffmpeg reads as meant, and "-f flv" goes
// before "-i": the input is read as FLV whatever its bytes look like. The program folder is
// cut off as a whole, so blanks in its path do not split it.
struct EncoderInvocation {
    QString program;
    QStringList arguments;
};

EncoderInvocation encoderInvocation(const QString& commandLine, const QString& programFolder);

// Has the encoder stop writing once its output has grown past `bytes` ("-fs", an option of
// the output, so it goes just before the output's name, the last argument).
void limitOutputSize(EncoderInvocation& invocation, qint64 bytes);

// The encoder program for a program folder (a native path).
QString findEncoder(const QString& programFolder);

// The encoder actually there: "ffmpeg.exe" or "ffmpeg" in the program folder, else ffmpeg on
// PATH as it is now; empty when there is none. One in the program folder counts only when
// the folder and the file are both the user's own (platform::isUsersOwn): a file that
// somebody else could have planted or replaced is never run. Looked up afresh on every call,
// so an encoder installed while the program runs is found.
QString locateEncoder(const QString& programFolder);

// The options that have the encoder report its progress on standard output and keep its
// own status line off standard error; they go before the command line's arguments.
QStringList progressReportArguments();

} // namespace queue
