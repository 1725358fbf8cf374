// SPDX-License-Identifier: GPL-3.0-or-later
// The processor time a download costs at the speed users' networks have: nginx sends a file
// at 10 MB/s (limit_rate) straight to the real window under Xvfb, which downloads it through
// the hand-over and its queue with the control's stored CHUNK, as a user runs it. The whole
// process's user and system time from the row's entry to the download's end is set against
// curl's own processor time for the same file from the same nginx.
// Arguments: [size in MiB, default 200] [rounds, default 5; medians count].

#include "WindowDownload.h"
#include "support/WindowAccess.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

using namespace app;
using namespace queue;

int main(int argc, char** argv)
{
    const qint64 mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const qint64 size = mebibytes * 1024 * 1024;
    constexpr qint64 kBytesPerSecond = 10 * 1000 * 1000;

    bench::Scratch work("bench_download_cpu");
    if (!work.ready())
        return 2;
    QApplication app(argc, argv);
    const QString programFolder = work.programFolder();
    bench::WindowServices services(programFolder);
    if (!bench::placeEncoderStandIn(programFolder))
        return 2;

    bench::ServedStream stream(work, "/slow/big.flv", size, kBytesPerSecond);
    if (!stream.ready())
        return 2;
    bench::Nginx& nginx = stream.nginx();
    const QString path = stream.path();
    const QString streamAddress = stream.address();
    const QString curlTarget = stream.curlTarget();

    std::vector<double> curlCpu, windowCpu, curlTimes, windowTimes, curlSwitches, windowSwitches,
        curlSystem, windowSystem;
    int chunk = 0;
    {
        bench::ShownWindow shown(services.forWindow());
        if (!shown.loaded)
            return 2;
        frmMain2& window = shown.window;
        chunk = support::ui(window).DownLoad1->CHUNK();
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const qint64 mark = nginx.logMark();
                if ((round + turn) % 2 == 0) {
                    const bench::CurlRun run = bench::runCurl(streamAddress, curlTarget, size);
                    QFile::remove(curlTarget);
                    if (!run.ok())
                        return 1;
                    curlCpu.push_back(run.cpuSeconds);
                    curlSwitches.push_back(static_cast<double>(run.contextSwitches));
                    curlSystem.push_back(run.systemSeconds);
                    curlTimes.push_back(nginx.requestSeconds(path, size, mark));
                } else {
                    const bench::WindowRun run
                        = bench::windowRun(window, streamAddress, size, chunk);
                    if (!run.ok())
                        return 1;
                    windowCpu.push_back(run.cpuSeconds);
                    windowSwitches.push_back(static_cast<double>(run.contextSwitches));
                    windowSystem.push_back(run.systemSeconds);
                    windowTimes.push_back(nginx.requestSeconds(path, size, mark));
                }
            }
            std::printf("round %d: curl %.3f s processor (%.2f s transfer), window %.3f s "
                        "processor (%.2f s transfer)\n",
                round + 1, curlCpu.back(), curlTimes.back(), windowCpu.back(), windowTimes.back());
            std::fflush(stdout);
        }
    }

    const double curl = bench::median(curlCpu);
    const double mine = bench::median(windowCpu);
    const double ratio = mine / curl;
    std::printf("file: %lld MiB at %.0f MB/s from nginx on 127.0.0.1, %s, CHUNK %d, median of %d\n",
        mebibytes, kBytesPerSecond / 1e6, work.displayName(), chunk, rounds);
    std::printf("curl's processor time:        %7.3f s (transfer %.2f s)\n", curl,
        bench::median(curlTimes));
    std::printf("window's processor time:      %7.3f s (transfer %.2f s, whole process)\n", mine,
        bench::median(windowTimes));
    std::printf("context switches (medians): curl %.0f, window %.0f (whole process); system time "
                "curl %.3f s, window %.3f s\n",
        bench::median(curlSwitches), bench::median(windowSwitches), bench::median(curlSystem),
        bench::median(windowSystem));
    std::printf("ratio %.3f (goal <= 1.2)  %s\n", ratio, bench::verdict(ratio <= 1.2));
    return 0;
}
