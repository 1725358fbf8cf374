// SPDX-License-Identifier: GPL-3.0-or-later
// A stream download through the real window under Xvfb, against curl: nginx serves one large
// file itself, straight, with no proxy in either path. The window gets the page through the
// hand-over file and downloads the stream through its queue exactly as for a user, with the
// control's CHUNK at 1024 and at 65536; `curl -o` fetches the same file from the same nginx.
// Both transfers are timed by nginx's own log ($request_time), so neither side's start-up or
// event handling before the request counts. Peak memory growth is the rise of VmHWM over the
// resident size at the row's entry.
// Arguments: [size in MiB, default 1024] [rounds, default 5; medians count, the order of the
// contestants turns each round].

#include "WindowDownload.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

using namespace app;
using namespace queue;

int main(int argc, char** argv)
{
    const qint64 mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1024;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const qint64 size = mebibytes * 1024 * 1024;

    bench::Scratch work("bench_download");
    if (!work.ready())
        return 2;
    QApplication app(argc, argv);
    const QString programFolder = work.programFolder();
    bench::WindowServices services(programFolder);
    if (!bench::placeEncoderStandIn(programFolder))
        return 2;

    bench::ServedStream stream(work, "/vid/big.flv", size);
    if (!stream.ready())
        return 2;
    bench::Nginx& nginx = stream.nginx();
    const QString path = stream.path();
    const QString streamAddress = stream.address();
    const QString curlTarget = stream.curlTarget();

    std::vector<double> curlTimes;
    std::vector<double> smallTimes;
    std::vector<double> bigTimes;
    // Processor seconds and context switches of each contestant's transfer.
    std::vector<double> curlCpu, smallCpu, bigCpu, curlSwitches, smallSwitches, bigSwitches;
    long peakGrowth = 0;
    {
        bench::ShownWindow shown(services.forWindow());
        if (!shown.loaded)
            return 2;
        frmMain2& window = shown.window;
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 3; ++turn) {
                const int contestant = (round + turn) % 3;
                const qint64 mark = nginx.logMark();
                if (contestant == 0) {
                    const bench::CurlRun run = bench::runCurl(streamAddress, curlTarget, size);
                    if (!run.ok())
                        return 1;
                    curlCpu.push_back(run.cpuSeconds);
                    curlSwitches.push_back(static_cast<double>(run.contextSwitches));
                    QFile::remove(curlTarget);
                    curlTimes.push_back(nginx.requestSeconds(path, size, mark));
                    continue;
                }
                const int chunk = contestant == 1 ? 1024 : 65536;
                const bench::WindowRun run = bench::windowRun(window, streamAddress, size, chunk);
                if (!run.ok())
                    return 1;
                (chunk == 1024 ? smallTimes : bigTimes)
                    .push_back(nginx.requestSeconds(path, size, mark));
                (chunk == 1024 ? smallCpu : bigCpu).push_back(run.cpuSeconds);
                (chunk == 1024 ? smallSwitches : bigSwitches)
                    .push_back(static_cast<double>(run.contextSwitches));
                peakGrowth = std::max(peakGrowth, run.peakGrowthKiB);
            }
            if (curlTimes.back() < 0 || smallTimes.back() < 0 || bigTimes.back() < 0) {
                std::fprintf(stderr, "nginx logged no time for a transfer\n");
                return 1;
            }
            std::printf("round %d (nginx $request_time): curl %.3f s, window CHUNK 1024 %.3f s, "
                        "CHUNK 65536 %.3f s\n",
                round + 1, curlTimes.back(), smallTimes.back(), bigTimes.back());
            std::fflush(stdout);
        }
    }

    const double curl = bench::median(curlTimes);
    const double small = bench::median(smallTimes);
    const double big = bench::median(bigTimes);
    const double mib = static_cast<double>(size) / (1024 * 1024);
    const double smallRatio = curl / small;
    const double bigRatio = curl / big;
    const double peakMiB = peakGrowth / 1024.0;
    std::printf("file: %lld MiB straight from nginx on 127.0.0.1, files on %s, %s, median of %d, "
                "times from nginx's log\n",
        mebibytes, qPrintable(bench::scratchRoot()), work.displayName(), rounds);
    std::printf("reference curl -o:            %7.3f s  %8.1f MiB/s  (%.3f s per GiB)\n", curl,
        mib / curl, curl * 1024 / mib);
    std::printf(
        "window CHUNK 1024:            %7.3f s  %8.1f MiB/s  ratio %.3f (goal >= 1.0)  %s\n", small,
        mib / small, smallRatio, bench::verdict(smallRatio >= 1.0));
    std::printf(
        "window CHUNK 65536:           %7.3f s  %8.1f MiB/s  ratio %.3f (goal >= 1.3)  %s\n", big,
        mib / big, bigRatio, bench::verdict(bigRatio >= 1.3));
    const auto perMiB
        = [mib](const std::vector<double>& values) { return bench::median(values) / mib; };
    std::printf("per MiB (medians): processor ms: curl %.3f, CHUNK 1024 %.3f, CHUNK 65536 %.3f; "
                "context switches: curl %.2f, CHUNK 1024 %.2f, CHUNK 65536 %.2f\n",
        perMiB(curlCpu) * 1000, perMiB(smallCpu) * 1000, perMiB(bigCpu) * 1000,
        perMiB(curlSwitches), perMiB(smallSwitches), perMiB(bigSwitches));
    std::printf("peak memory growth during the download: %.2f MiB (goal <= 2, must not move)  %s\n",
        peakMiB, bench::verdict(peakMiB <= 2));
    return 0;
}
