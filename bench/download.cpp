// A stream download through the real window, offscreen, against curl: nginx serves one large
// file, the window gets a page through the hand-over file (videolink.txt, picked up by its
// Timer2), makes the row and downloads the stream through the queue exactly as for a user,
// with the control's CHUNK at 1024 and at 65536. The time runs from the row's entry (its
// waiting status) to the end of the download (the status turning to the converting text,
// written first thing on completion). An encoder stand-in in the program folder exits at
// once, so the conversion does not count; the downloaded file is checked whole.
// `curl -o` fetches the same file through the same nginx as proxy. Peak memory growth is
// the rise of VmHWM over the resident size at the row's entry.
// Arguments: [size in MiB, default 1024] [rounds, default 3; medians count, the order of
// the contestants turns each round].

#include "BenchSupport.h"

#include "app/DownloadListView.h"
#include "app/SideLinks.h"
#include "app/frmMain2.h"
#include "lookup/LCWinsock.h"
#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "queue/ListRow.h"
#include "support/RecordingMessageBoxes.h"

#include <QApplication>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

using namespace downloadlist;

namespace {

// A file of `size` bytes made of one 64 KiB block over and over.
bool writeServedFile(const QString& path, qint64 size)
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

// An encoder that leaves at once without output: the row fails its conversion and keeps the
// downloaded file, which is all this benchmark looks at.
bool placeEncoderStandIn(const QString& programFolder)
{
    QFile script(programFolder + "/ffmpeg");
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\nexit 0\n");
    script.close();
    return script.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A TrTube page as a browser helper hands it over; its stream is fetched through the proxy.
QByteArray handOverPage(const QString& title, const QString& streamAddress)
{
    return QString("<PURL>http://www.trtube.com/video/1</PURL><VISERVER>trtube.com</VISERVER>"
                   "<title>%1</title><embed src=\"/flvplayer.swf?file=%2&image=a.jpg\" />")
        .arg(title, streamAddress)
        .toUtf8();
}

bool dropHandOver(const QByteArray& page)
{
    QSaveFile file(SideLinks::handOverFile());
    return file.open(QIODevice::WriteOnly) && file.write(page) == page.size() && file.commit();
}

struct WindowRun {
    double seconds = -1;
    long peakGrowthKiB = -1;
};

// One hand-over through the window; the row's downloaded file is checked and removed.
WindowRun windowRun(frmMain2& window, const QString& streamAddress, qint64 size, int chunk)
{
    window.DownLoad1->setCHUNK(chunk);
    FlexGrid& grid = window.MSFlexGrid1->grid();
    const int row = grid.Rows(); // the row the entry adds
    WindowRun run;
    QElapsedTimer clock;
    long entryResident = 0;
    bool ended = false;
    const QMetaObject::Connection watch = QObject::connect(
        &grid.model(), &DownloadListModel::cellTextChanged, [&](int written, int column) {
            if (column != ColStatus || written != row || ended)
                return;
            const QString text = grid.TextMatrix(row, ColStatus);
            if (text == window.waitingText && !clock.isValid()) {
                entryResident = bench::statusKiB("VmRSS");
                bench::resetPeakMemory();
                clock.start();
            } else if (text == window.convertingText && clock.isValid() && run.seconds < 0) {
                run.seconds = clock.nsecsElapsed() / 1e9;
                run.peakGrowthKiB = bench::statusKiB("VmHWM") - entryResident;
            } else if (text == window.failedText || text == window.finishedText) {
                ended = true;
            }
        });
    if (!dropHandOver(handOverPage(QString("Olcum%1").arg(chunk), streamAddress))) {
        QObject::disconnect(watch);
        return {};
    }
    const bool done = bench::runLoopUntil([&] { return ended; }, 30 * 60 * 1000);
    QObject::disconnect(watch);
    const QString stamp = grid.TextMatrix(row, ColStamp).trimmed();
    const QString downloaded = platform::programFolder() + "/" + stamp + ".flv";
    const qint64 got = QFileInfo(downloaded).size();
    QFile::remove(downloaded);
    if (!done || run.seconds < 0 || got != size) {
        std::fprintf(stderr, "window run with CHUNK %d failed: status \"%s\", %lld bytes\n", chunk,
            qPrintable(grid.TextMatrix(row, ColStatus)), got);
        return {};
    }
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1024;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const qint64 size = mebibytes * 1024 * 1024;

    QTemporaryDir work(bench::scratchRoot() + "/bench_download_XXXXXX");
    if (!work.isValid())
        return 2;
    bench::useHome(work.path() + "/home");
    QApplication app(argc, argv);
    const QString programFolder = work.path() + "/home/program";
    QDir().mkpath(programFolder);
    platform::setProgramFolderForTesting(programFolder);
    support::RecordingMessageBoxes boxes;
    platform::setMessageBoxes(&boxes);
    if (!placeEncoderStandIn(programFolder))
        return 2;

    const QString served = work.path() + "/www";
    if (!writeServedFile(served + "/vid/big.flv", size))
        return 2;
    bench::Nginx nginx(served);
    if (!nginx.ready()) {
        std::fprintf(stderr, "nginx did not start\n");
        return 2;
    }
    qputenv("http_proxy", nginx.proxyVariable());
    const QString streamAddress = "http://video.trtube.com/vid/big.flv";
    const QString curlTarget = work.path() + "/curl.flv";

    std::vector<double> curlTimes;
    std::vector<double> smallTimes;
    std::vector<double> bigTimes;
    long peakGrowth = 0;
    {
        frmMain2 window;
        window.endProgram = [] {};
        if (!window.Form_Load())
            return 2;
        window.show();
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 3; ++turn) {
                switch ((round + turn) % 3) {
                case 0:
                    curlTimes.push_back(
                        bench::curlSeconds(streamAddress, curlTarget, size, nginx.proxyVariable()));
                    QFile::remove(curlTarget);
                    if (curlTimes.back() < 0)
                        return 1;
                    break;
                default: {
                    const int chunk = (round + turn) % 3 == 1 ? 1024 : 65536;
                    const WindowRun run = windowRun(window, streamAddress, size, chunk);
                    if (run.seconds < 0)
                        return 1;
                    (chunk == 1024 ? smallTimes : bigTimes).push_back(run.seconds);
                    peakGrowth = std::max(peakGrowth, run.peakGrowthKiB);
                    break;
                }
                }
            }
            std::printf("round %d: curl %.3f s, window CHUNK 1024 %.3f s, CHUNK 65536 %.3f s\n",
                round + 1, curlTimes.back(), smallTimes.back(), bigTimes.back());
            std::fflush(stdout);
        }
        if (window.hSock > 0)
            LCWinsock::closesocket(window.hSock);
        LCWinsock::CloseWinsock();
    }
    platform::setMessageBoxes(nullptr);

    const double curl = bench::median(curlTimes);
    const double small = bench::median(smallTimes);
    const double big = bench::median(bigTimes);
    const double mib = static_cast<double>(size) / (1024 * 1024);
    const double smallRatio = curl / small;
    const double bigRatio = curl / big;
    const double peakMiB = peakGrowth / 1024.0;
    std::printf("file: %lld MiB from nginx on 127.0.0.1 (as proxy), files on %s, median of %d\n",
        mebibytes, qPrintable(bench::scratchRoot()), rounds);
    std::printf("reference curl -o:            %7.3f s  %8.1f MiB/s\n", curl, mib / curl);
    std::printf(
        "window CHUNK 1024:            %7.3f s  %8.1f MiB/s  ratio %.3f (goal >= 0.9)  %s\n", small,
        mib / small, smallRatio, bench::verdict(smallRatio >= 0.9));
    std::printf(
        "window CHUNK 65536:           %7.3f s  %8.1f MiB/s  ratio %.3f (goal >= 1.0)  %s\n", big,
        mib / big, bigRatio, bench::verdict(bigRatio >= 1.0));
    std::printf("peak memory growth during the download: %.1f MiB (goal <= 8)  %s\n", peakMiB,
        bench::verdict(peakMiB <= 8));
    return 0;
}
