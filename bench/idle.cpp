// SPDX-License-Identifier: GPL-3.0-or-later
// Processor time of the real window while it sits idle under Xvfb, with its two timers
// running (the advertising pane's upkeep and the hand-over pickup with its blinking marker):
// processor time of the whole process (getrusage) over wall time, after a short settling
// time. Goal: at most 0.2 %. Argument: [seconds measured, default 20].

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "support/WindowAccess.h"

#include "platform/Paths.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

using namespace app;
using namespace queue;

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    bench::Scratch work("bench_idle");
    if (!work.ready())
        return 2;
    // Nothing may leave the machine: a proxy where nothing listens.
    qputenv(
        "http_proxy", "http://127.0.0.1:" + QByteArray::number(bench::freeLoopbackPort()) + "/");
    QApplication app(argc, argv);
    bench::WindowServices services(work.programFolder());

    double cpu = 0;
    double wall = 0;
    int ticks = 0;
    {
        bench::ShownWindow shown(services.forWindow());
        if (!shown.loaded)
            return 2;
        frmMain2& window = shown.window;
        QObject::connect(support::ui(window).Timer2, &QTimer::timeout, [&] { ++ticks; });
        // The start's own work (first paints, the first timer ticks) is not idling.
        QEventLoop settle;
        QTimer::singleShot(2500, &settle, &QEventLoop::quit);
        settle.exec();
        ticks = 0;
        const double before = bench::cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QEventLoop idle;
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        wall = clock.nsecsElapsed() / 1e9;
        cpu = bench::cpuSeconds() - before;
        const bool timersRunning
            = support::ui(window).Timer1->isActive() && support::ui(window).Timer2->isActive();
        if (!timersRunning || ticks == 0) {
            std::fprintf(stderr, "the window's timers did not run\n");
            return 1;
        }
    }
    const double share = 100.0 * cpu / wall;
    std::printf("idle window with both timers running: %.2f s wall, %d pickup ticks, %.4f s "
                "processor, %.3f %% (goal <= 0.2 %%)  %s\n",
        wall, ticks, cpu, share, bench::verdict(share <= 0.2));
    return 0;
}
