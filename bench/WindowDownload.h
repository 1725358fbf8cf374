// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One stream download through the real window, as a user gets it: a browser helper hands the
// page over (videolink.txt, picked up by the window's Timer2), the window makes the row and
// the queue downloads the stream. An encoder stand-in in the program folder leaves at once,
// so no conversion counts; the downloaded file is checked whole and removed.

#include "BenchSupport.h"
#include "BenchWindow.h"

#include "app/SideLinks.h"
#include "platform/Paths.h"
#include "support/WindowAccess.h"

#include <QSaveFile>

namespace bench {

// A file of `size` bytes made of one 64 KiB block over and over.
inline bool writeServedFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(65536, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    for (qint64 written = 0; written < size;) {
        const qint64 piece = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), piece) != piece)
            return false;
        written += piece;
    }
    return file.flush();
}

// One large file of `size` bytes at `path` below `work`'s www folder, served straight by
// nginx (under /slow/ at `slowBytesPerSecond`), for the window and curl to download.
class ServedStream {
public:
    ServedStream(const Scratch& work, const QString& path, qint64 size,
        qint64 slowBytesPerSecond = 10 * 1000 * 1000)
        : path_(path)
        , curlTarget_(work.path() + "/curl.flv")
        , written_(writeServedFile(work.path() + "/www" + path, size))
        , nginx_(work.path() + "/www", slowBytesPerSecond)
    {
        if (written_ && !nginx_.ready())
            std::fprintf(stderr, "nginx did not start\n");
    }
    bool ready() const { return written_ && nginx_.ready(); }
    const QString& path() const { return path_; }
    QString address() const { return nginx_.origin() + path_; }
    // Where curl saves its copy.
    const QString& curlTarget() const { return curlTarget_; }
    Nginx& nginx() { return nginx_; }

private:
    const QString path_;
    const QString curlTarget_;
    const bool written_;
    Nginx nginx_;
};

// An encoder that writes a token video at once: the conversion costs nothing, and the row
// finishes, so it leaves nothing behind for the next round.
inline bool placeEncoderStandIn(const QString& programFolder)
{
    QFile script(programFolder + "/ffmpeg");
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\nfor last; do :; done\necho video > \"$last\"\nexit 0\n");
    script.close();
    return script.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A TrTube page as a browser helper hands it over, naming the stream's full address.
inline QByteArray handOverPage(const QString& title, const QString& streamAddress)
{
    return QString("<PURL>http://www.trtube.com/video/1</PURL><VISERVER>trtube.com</VISERVER>"
                   "<title>%1</title><embed src=\"/flvplayer.swf?file=%2&image=a.jpg\" />")
        .arg(title, streamAddress)
        .toUtf8();
}

inline bool dropHandOver(const QString& programFolder, const QByteArray& page)
{
    QSaveFile file(app::SideLinks::handOverFile(programFolder));
    return file.open(QIODevice::WriteOnly) && file.write(page) == page.size() && file.commit();
}

struct WindowRun {
    double seconds = -1; // the row's waiting status to its converting status, seen here
    double cpuSeconds = -1; // the whole process's processor time over the same span
    long peakGrowthKiB = -1; // VmHWM's rise over the resident size at the row's entry
    long contextSwitches = -1; // the whole process's over the same span
    double systemSeconds = -1; // the system part of cpuSeconds
    bool ok() const { return seconds >= 0; }
};

// One hand-over through the window with the control's CHUNK set to `chunk`.
inline WindowRun windowRun(
    app::frmMain2& window, const QString& streamAddress, qint64 size, int chunk)
{
    using namespace queue::downloadlist;
    support::ui(window).DownLoad1->setCHUNK(chunk);
    queue::FlexGrid& grid = support::ui(window).MSFlexGrid1->grid();
    const int row = grid.Rows(); // the row the entry adds
    WindowRun run;
    QElapsedTimer clock;
    long entryResident = 0;
    double cpuAtEntry = 0;
    long switchesAtEntry = 0;
    double systemAtEntry = 0;
    qint64 got = -1;
    bool ended = false;
    const RowStatusWatch watch(grid, row, [&](const QString& text) {
        if (ended)
            return;
        if (text == support::fields(window).waitingText && !clock.isValid()) {
            entryResident = statusKiB("VmRSS");
            resetPeakMemory();
            cpuAtEntry = cpuSeconds();
            switchesAtEntry = contextSwitches();
            systemAtEntry = systemSeconds();
            clock.start();
        } else if (text.startsWith(support::fields(window).convertingText) && clock.isValid()
            && run.seconds < 0) {
            run.seconds = clock.nsecsElapsed() / 1e9;
            run.cpuSeconds = cpuSeconds() - cpuAtEntry;
            run.contextSwitches = contextSwitches() - switchesAtEntry;
            run.systemSeconds = systemSeconds() - systemAtEntry;
            run.peakGrowthKiB = statusKiB("VmHWM") - entryResident;
            // The download is whole once the conversion starts; the finished row
            // removes it.
            const QString stamp = grid.TextMatrix(row, ColStamp).trimmed();
            got = QFileInfo(window.services().programFolder + "/" + stamp + ".flv").size();
        } else if (text.startsWith(support::fields(window).failedText)
            || text == support::fields(window).finishedText) {
            ended = true;
        }
    });
    if (!dropHandOver(window.services().programFolder,
            handOverPage(QString("Olcum%1").arg(chunk), streamAddress)))
        return {};
    const bool done = runLoopUntil([&] { return ended; }, 30 * 60 * 1000);
    if (!done || run.seconds < 0 || got != size) {
        std::fprintf(stderr, "window run with CHUNK %d failed: status \"%s\", %lld bytes\n", chunk,
            qPrintable(grid.TextMatrix(row, ColStatus)), got);
        return {};
    }
    return run;
}

} // namespace bench
