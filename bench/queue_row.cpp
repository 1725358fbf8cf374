// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the download list through the real window under Xvfb, against curl plus ffmpeg
// run directly: a large FLV (picture with noise at a high bit rate, and a tone) is made by
// ffmpeg and served by nginx, which is also the window's HTTP proxy. The window searches the
// video page, the add button enters the row, and the queue runs it: download, conversion,
// move into the videos folder. The time runs from the click on the add button to the row's
// finished status. The reference is `curl -o` through the same nginx followed by the encoder
// with the row's own arguments, on the same tmpfs. Rounds alternate which side goes first;
// medians count. Prints the whole row's ratio (the reference's time over the row's, goal at
// least 1.0), the download part's, and the time of every step of the row: the start of the
// download, the download, what comes before the encoder, the encoder's run, and what comes
// after it up to the finished status (the pauses around the move and the move itself).
// Arguments: [size of the FLV in MiB, default 200] [rounds, default 5].

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "support/WindowAccess.h"

#include "platform/Paths.h"
#include "queue/EncoderCommand.h"
#include "queue/ListRow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

using namespace app;
using namespace queue;

using namespace queue::downloadlist;

namespace {

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start("ffmpeg", arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Noise keeps the picture from compressing, so the bit rate asked for is the one reached.
bool makeFlv(const QString& file, double seconds)
{
    return runFfmpeg({ "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t",
        QString::number(seconds, 'f', 2), "-vf", "noise=alls=60:allf=t", "-c:v", "flv1", "-b:v",
        "20M", "-c:a", "mp3", "-shortest", file });
}

const char* const kPageAddress = "http://www.youtube.com/watch?v=bench1";
// What the YouTube rule makes of the page: fetched through the proxy, served from /get_video.
const char* const kStreamAddress = "http://www.youtube.com/get_video?video_id=bench1&t=TOKEN";
const char* const kPage
    = "<html><head><title>Olcum</title></head><body><embed src=\"/player2.swf?video_id=bench1\">"
      "<script>var swfArgs = {hl:'en',video_id:'bench1',l:'213',t:'TOKEN',sk:'q'};</script>"
      "</body></html>";

// The encoder the window runs is a child of this process: found by its name among the
// children of the main thread; one that has ended and waits to be reaped is not running.
bool encoderRunning()
{
    const QString self = QString::number(::getpid());
    QFile list("/proc/" + self + "/task/" + self + "/children");
    if (!list.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& child : list.readAll().split(' ')) {
        if (child.trimmed().isEmpty())
            continue;
        QFile stat("/proc/" + child.trimmed() + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ..."
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (line.contains("(ffmpeg)") && close > 0 && line.mid(close + 2, 1) != "Z")
            return true;
    }
    return false;
}

// The moments of one row, in seconds from the click on the add button.
struct RowSteps {
    double firstPercent = -1; // the first chunk's percentage in the status
    double converting = -1; // the download complete: the converting text
    double encoderStart = -1; // the encoder seen running
    double encoderEnd = -1; // the encoder seen gone
    double ready = -1; // the video moved into its folder
    double finished = -1; // the finished status
};

struct RowRun {
    double rowSeconds = -1;
    double downloadSeconds = -1;
    RowSteps steps;
    QString frameSize;
    QString sound;
    QString format;
};

// Search, add, and wait for the row to finish; the finished video is checked and removed.
RowRun windowRow(frmMain2& window)
{
    RowRun run;
    support::ui(window).Combo1->setCurrentIndex(0);
    support::ui(window).txtURL->setText(QString::fromLatin1(kPageAddress));
    support::ui(window).cmdGet->click();
    if (!support::ui(window).Command1->isEnabled()) {
        std::fprintf(stderr, "search found nothing: %s\n",
            qPrintable(support::ui(window).lblStatus->text()));
        return run;
    }
    FlexGrid& grid = support::ui(window).MSFlexGrid1->grid();
    const int row = grid.Rows();
    QElapsedTimer clock;
    bool ended = false;
    RowSteps& steps = run.steps;
    const auto now = [&] { return clock.nsecsElapsed() / 1e9; };
    // The encoder's start and end are looked for every 2 ms while the row converts; the
    // look runs as a timer, which every wait of the row lets in.
    QTimer encoderLook;
    encoderLook.setInterval(2);
    QObject::connect(&encoderLook, &QTimer::timeout, [&] {
        const bool running = encoderRunning();
        if (running && steps.encoderStart < 0)
            steps.encoderStart = now();
        if (!running && steps.encoderStart >= 0 && steps.encoderEnd < 0) {
            steps.encoderEnd = now();
            encoderLook.stop();
        }
    });
    const bench::RowStatusWatch watch(grid, row, [&](const QString& text) {
        if (ended)
            return;
        if (text.startsWith('%') && steps.firstPercent < 0)
            steps.firstPercent = now();
        // The converting text is written first thing on completion of the download.
        if (text == support::fields(window).convertingText && run.downloadSeconds < 0) {
            run.downloadSeconds = steps.converting = now();
            encoderLook.start();
        }
        if (text == readyText() && steps.ready < 0) {
            steps.ready = now();
            // The end not seen yet falls between the last look and now.
            if (steps.encoderEnd < 0)
                steps.encoderEnd = steps.ready;
        }
        if (text == support::fields(window).finishedText) {
            run.rowSeconds = steps.finished = now();
            ended = true;
        }
        if (text == support::fields(window).failedText)
            ended = true;
    });
    clock.start();
    support::ui(window).Command1->click(); // the entry; the queue starts the row from a posted call
    const bool done = bench::runLoopUntil([&] { return ended; }, 30 * 60 * 1000);
    const QString video = platform::nativePath(
        grid.TextMatrix(row, ColFolder).trimmed() + grid.TextMatrix(row, ColFileName).trimmed());
    if (!done || run.rowSeconds < 0 || QFileInfo(video).size() <= 0) {
        std::fprintf(
            stderr, "the row did not finish: %s\n", qPrintable(grid.TextMatrix(row, ColStatus)));
        run.rowSeconds = -1;
        return run;
    }
    QFile::remove(video);
    run.frameSize = grid.TextMatrix(row, ColFrameSize).trimmed();
    run.sound = grid.TextMatrix(row, ColSound).trimmed();
    run.format = grid.TextMatrix(row, ColFormat).trimmed();
    return run;
}

struct ReferenceRun {
    double curlSeconds = -1;
    double ffmpegSeconds = -1;
    double totalSeconds = -1;
};

// curl through the same proxy, then the encoder with the row's arguments in a folder of its own.
ReferenceRun referenceRow(
    const QString& folder, const RowRun& row, qint64 size, const QByteArray& proxy)
{
    ReferenceRun run;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const EncoderInvocation encoder = encoderInvocation(
        encoderCommandLine(folder, "ref", row.frameSize, row.sound, row.format), folder);
    QElapsedTimer clock;
    clock.start();
    run.curlSeconds = bench::curlSeconds(kStreamAddress, folder + "/ref.flv", size, proxy);
    if (run.curlSeconds < 0)
        return {};
    const double curlDone = clock.nsecsElapsed() / 1e9;
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(folder);
    // As the window runs it: its messages go nowhere, so reading them costs the reference nothing.
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    ffmpeg.setStandardErrorFile(QProcess::nullDevice());
    ffmpeg.start(encoder.program, encoder.arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "reference encoder failed\n");
        return {};
    }
    run.totalSeconds = clock.nsecsElapsed() / 1e9;
    run.ffmpegSeconds = run.totalSeconds - curlDone;
    QDir(folder).removeRecursively();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    bench::Scratch work("bench_queue_row");
    if (!work.ready())
        return 2;
    QApplication app(argc, argv);
    const QString programFolder = work.programFolder();
    bench::WindowServices services(programFolder);

    // The FLV: a short sample gives the bytes per second, the real one is made to the size.
    const QString served = work.path() + "/www";
    QDir().mkpath(served);
    const QString flv = served + "/get_video";
    std::printf("making a %lld MiB FLV with ffmpeg...\n", mebibytes);
    std::fflush(stdout);
    if (!makeFlv(flv + ".flv", 2))
        return 1;
    const double bytesPerSecond = QFileInfo(flv + ".flv").size() / 2.0;
    if (!makeFlv(flv + ".flv", static_cast<double>(mebibytes) * 1024 * 1024 / bytesPerSecond))
        return 1;
    QFile::rename(flv + ".flv", flv);
    const qint64 size = QFileInfo(flv).size();
    {
        QFile page(served + "/watch");
        if (!page.open(QIODevice::WriteOnly) || page.write(kPage) < 0)
            return 2;
    }
    bench::Nginx nginx(served);
    if (!nginx.ready()) {
        std::fprintf(stderr, "nginx did not start\n");
        return 2;
    }
    qputenv("http_proxy", nginx.proxyVariable());

    std::vector<double> rowTimes, downloadTimes, referenceTimes, curlTimes, ffmpegTimes;
    std::vector<double> startSteps, downloadSteps, beforeEncoderSteps, encoderSteps,
        afterEncoderSteps, finishSteps;
    QString encoderLine;
    {
        bench::ShownWindow shown(services.forWindow());
        if (!shown.loaded)
            return 1;
        frmMain2& window = shown.window;
        // The reference needs the row's arguments, so the very first round starts with the
        // window; after that the order alternates.
        RowRun last;
        for (int round = 0; round < rounds; ++round) {
            ReferenceRun reference;
            const bool windowFirst = round % 2 == 0;
            if (!windowFirst)
                reference
                    = referenceRow(work.path() + "/reference", last, size, nginx.proxyVariable());
            last = windowRow(window);
            if (last.rowSeconds < 0)
                return 1;
            if (windowFirst)
                reference
                    = referenceRow(work.path() + "/reference", last, size, nginx.proxyVariable());
            if (reference.totalSeconds < 0)
                return 1;
            rowTimes.push_back(last.rowSeconds);
            downloadTimes.push_back(last.downloadSeconds);
            referenceTimes.push_back(reference.totalSeconds);
            curlTimes.push_back(reference.curlSeconds);
            ffmpegTimes.push_back(reference.ffmpegSeconds);
            const RowSteps& steps = last.steps;
            startSteps.push_back(steps.firstPercent);
            downloadSteps.push_back(steps.converting - steps.firstPercent);
            beforeEncoderSteps.push_back(steps.encoderStart - steps.converting);
            encoderSteps.push_back(steps.encoderEnd - steps.encoderStart);
            afterEncoderSteps.push_back(steps.ready - steps.encoderEnd);
            finishSteps.push_back(steps.finished - steps.ready);
            std::printf("round %d (%s first): window row %.3f s (download %.3f s), "
                        "curl + ffmpeg %.3f s (curl %.3f s, ffmpeg %.3f s)\n"
                        "  steps: to the first chunk %.3f, download %.3f, to the encoder %.3f, "
                        "encoder %.3f, encoder's end to the move's end %.3f, to finished %.3f\n",
                round + 1, windowFirst ? "window" : "reference", last.rowSeconds,
                last.downloadSeconds, reference.totalSeconds, reference.curlSeconds,
                reference.ffmpegSeconds, startSteps.back(), downloadSteps.back(),
                beforeEncoderSteps.back(), encoderSteps.back(), afterEncoderSteps.back(),
                finishSteps.back());
            std::fflush(stdout);
        }
        const EncoderInvocation encoder = encoderInvocation(
            encoderCommandLine("<folder>", "ref", last.frameSize, last.sound, last.format),
            "<folder>");
        encoderLine = encoder.program + " " + encoder.arguments.join(' ');
    }

    const double row = bench::median(rowTimes);
    const double reference = bench::median(referenceTimes);
    const double download = bench::median(downloadTimes);
    const double curl = bench::median(curlTimes);
    const double mib = static_cast<double>(size) / (1024 * 1024);
    const double ratio = reference / row;
    std::printf(
        "file: %.1f MiB FLV from nginx on 127.0.0.1 (as proxy), files on %s, median of %d\n", mib,
        qPrintable(bench::scratchRoot()), rounds);
    std::printf("encoder: %s\n", qPrintable(encoderLine));
    std::printf("window row (add to finished):  %7.3f s\n", row);
    std::printf("reference curl -o + ffmpeg:    %7.3f s  ratio reference / row %.3f (goal >= 1.0)  "
                "%s\n",
        reference, ratio, bench::verdict(ratio >= 1.0));
    std::printf("  steps of the row (medians): to the first chunk %.3f s, download %.3f s, to the "
                "encoder %.3f s, encoder %.3f s (by hand %.3f s), encoder's end to the move's end "
                "%.3f s, to finished %.3f s\n",
        bench::median(startSteps), bench::median(downloadSteps), bench::median(beforeEncoderSteps),
        bench::median(encoderSteps), bench::median(ffmpegTimes), bench::median(afterEncoderSteps),
        bench::median(finishSteps));
    std::printf("  download part: window %.3f s (%.1f MiB/s), curl %.3f s (%.1f MiB/s), "
                "curl / window %.3f\n",
        download, mib / download, curl, mib / curl, curl / download);
    return 0;
}
