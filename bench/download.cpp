// Download control against curl: serves one large file from the local test server, fetches
// it with `curl -o` and with the download control (CHUNK 1024 and 65536, every event
// connected to a handler that only counts), and prints the throughput ratios and the
// control's peak memory growth over idle. Arguments: [size in MiB, default 1024] [runs per
// contestant, default 1; the best run counts].

#include "download/DownLoad.h"
#include "support/HttpTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A body made by copying one 64 KiB block over and over, so the server costs next to nothing
// and both contestants meet the same sender.
support::BodySource repeatedBlock(std::uint64_t size)
{
    auto block = std::make_shared<std::string>(support::patternBytes(0, 65536));
    support::BodySource source;
    source.size = size;
    source.fill = [block](std::uint64_t offset, char* buffer, std::size_t count) {
        while (count > 0) {
            const std::size_t at = static_cast<std::size_t>(offset % block->size());
            const std::size_t piece = std::min(count, block->size() - at);
            std::copy_n(block->data() + at, piece, buffer);
            buffer += piece;
            offset += piece;
            count -= piece;
        }
    };
    return source;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Starts a new peak: afterwards VmHWM counts from the present resident size.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double curlSeconds(const QString& url, const QString& target, qint64 size)
{
    QFile::remove(target);
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start("curl", {"-s", "-o", target, url});
    if (!curl.waitForFinished(-1) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", qPrintable(curl.errorString()));
        return -1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (QFileInfo(target).size() != size)
        std::fprintf(stderr, "curl wrote %lld bytes\n", QFileInfo(target).size());
    QFile::remove(target);
    return seconds;
}

struct ControlRun {
    double seconds = -1;
    long peakGrowthKiB = 0;
    long events = 0;
};

ControlRun controlRun(const QString& url, const QString& target, qint64 size, int chunk)
{
    QFile::remove(target);
    ControlRun run;
    DownLoad control;
    control.setURL(url);
    control.setSaveLocation(target);
    control.setCHUNK(chunk);
    bool complete = false;
    long errors = 0;
    QObject::connect(&control, &DownLoadControl::DLComplete, [&] { complete = true; });
    QObject::connect(&control, &DownLoadControl::DLError, [&](const QString&) { ++errors; });
    QObject::connect(&control, &DownLoadControl::DLECode, [&](int) { ++run.events; });
    QObject::connect(&control, &DownLoadControl::RecievedBytes, [&](qint64) { ++run.events; });
    QObject::connect(&control, &DownLoadControl::Percent, [&](int) { ++run.events; });
    QObject::connect(&control, &DownLoadControl::StatusChange, [&](const QString&) { ++run.events; });
    QObject::connect(&control, &DownLoadControl::Rate, [&](const QString&) { ++run.events; });
    QObject::connect(&control, &DownLoadControl::TimeLeft, [&](const QString&) { ++run.events; });
    QObject::connect(&control, &DownLoadControl::ConnectionState, [&](const QString&) { ++run.events; });

    const long idle = statusKiB("VmRSS");
    resetPeakMemory();
    QElapsedTimer clock;
    clock.start();
    control.GetFileInformation();
    control.DownLoad();
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.peakGrowthKiB = statusKiB("VmHWM") - idle;
    if (!complete || errors > 0 || QFileInfo(target).size() != size) {
        std::fprintf(stderr, "control run with CHUNK %d failed (%lld bytes)\n", chunk,
                     QFileInfo(target).size());
        run.seconds = -1;
    }
    QFile::remove(target);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1024;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const qint64 size = mebibytes * 1024 * 1024;

    support::HttpTestServer server([size](const support::Request& request) {
        return support::Reply::ranged(request, repeatedBlock(static_cast<std::uint64_t>(size)));
    });
    QTemporaryDir dir(QDir::currentPath() + "/bench_download_XXXXXX");
    if (!dir.isValid())
        return 2;
    const QString url = QString::fromStdString(server.url("/big.flv"));
    const QString target = dir.path() + "/big.flv";

    double curlBest = -1;
    ControlRun small;
    ControlRun big;
    long peakGrowth = 0;
    for (int i = 0; i < runs; ++i) {
        // Each run starts with a different contestant, and each contestant starts with the
        // previous one's file flushed to disk, so no one pays for another's write-back.
        double c = -1;
        ControlRun s;
        ControlRun b;
        for (int turn = 0; turn < 3; ++turn) {
            ::sync();
            switch ((i + turn) % 3) {
            case 0:
                c = curlSeconds(url, target, size);
                break;
            case 1:
                s = controlRun(url, target, size, 1024);
                break;
            default:
                b = controlRun(url, target, size, 65536);
                break;
            }
        }
        if (c < 0 || s.seconds < 0 || b.seconds < 0)
            return 1;
        curlBest = curlBest < 0 ? c : std::min(curlBest, c);
        if (small.seconds < 0 || s.seconds < small.seconds)
            small = s;
        if (big.seconds < 0 || b.seconds < big.seconds)
            big = b;
        peakGrowth = std::max({peakGrowth, s.peakGrowthKiB, b.peakGrowthKiB});
    }

    const double mib = static_cast<double>(size) / (1024 * 1024);
    std::printf("file: %lld MiB from 127.0.0.1, best of %d run(s)\n", mebibytes, runs);
    std::printf("curl -o:              %7.3f s  %8.1f MiB/s\n", curlBest, mib / curlBest);
    std::printf("control CHUNK 1024:   %7.3f s  %8.1f MiB/s  ratio %.2f (goal >= 0.5), %ld events\n",
                small.seconds, mib / small.seconds, curlBest / small.seconds, small.events);
    std::printf("control CHUNK 65536:  %7.3f s  %8.1f MiB/s  ratio %.2f (goal >= 0.9), %ld events\n",
                big.seconds, mib / big.seconds, curlBest / big.seconds, big.events);
    std::printf("control peak memory growth over idle: %.1f MiB (goal <= 16)\n", peakGrowth / 1024.0);
    return 0;
}
