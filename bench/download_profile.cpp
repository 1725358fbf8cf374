// SPDX-License-Identifier: GPL-3.0-or-later
// A single contestant of bench_download, for a profiler to look at: the real window under
// Xvfb downloads one file from nginx with the control's CHUNK at the size given, after a
// pause in which a tool can attach to this process (its number is printed first). With
// CHUNK 0 the window is not made: nginx serves the file for the pause's length, its
// address printed, so the same tool can run curl against it.
// Arguments: [size in MiB, default 256] [CHUNK, default 1024; 0: serve only]
// [pause in seconds, default 5] [bytes per second nginx sends, default 0: as fast as it can].

#include "WindowDownload.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

using namespace app;
using namespace queue;

namespace {

void runLoopFor(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 256;
    const int chunk = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1024;
    const int pause = argc > 3 ? std::max(0, std::atoi(argv[3])) : 5;
    const qint64 rate = argc > 4 ? std::max(0LL, std::atoll(argv[4])) : 0;
    const qint64 size = mebibytes * 1024 * 1024;

    bench::Scratch work("bench_download_profile");
    if (!work.ready())
        return 2;
    QApplication app(argc, argv);
    const QString programFolder = work.programFolder();
    bench::WindowServices services(programFolder);
    if (!bench::placeEncoderStandIn(programFolder))
        return 2;
    bench::ServedStream stream(
        work, rate > 0 ? "/slow/big.flv" : "/vid/big.flv", size, std::max<qint64>(rate, 1));
    if (!stream.ready())
        return 2;
    if (chunk == 0) {
        std::printf("serving %s for %d s\n", qPrintable(stream.address()), pause);
        std::fflush(stdout);
        runLoopFor(pause);
        return 0;
    }
    bench::ShownWindow shown(services.forWindow());
    if (!shown.loaded)
        return 2;
    std::printf("process %d: the window downloads %lld MiB with CHUNK %d in %d s\n",
        static_cast<int>(::getpid()), mebibytes, chunk, pause);
    std::fflush(stdout);
    runLoopFor(pause);
    const qint64 mark = stream.nginx().logMark();
    const bench::WindowRun run = bench::windowRun(shown.window, stream.address(), size, chunk);
    if (!run.ok())
        return 1;
    std::printf("done: nginx %.3f s, processor %.3f s (user %.3f s, system %.3f s), %ld context "
                "switches\n",
        stream.nginx().requestSeconds(stream.path(), size, mark), run.cpuSeconds,
        run.cpuSeconds - run.systemSeconds, run.systemSeconds, run.contextSwitches);
    std::fflush(stdout);
    // Time for the tool to read the counters before the window goes.
    runLoopFor(std::min(pause, 2));
    return 0;
}
