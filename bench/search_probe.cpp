// SPDX-License-Identifier: GPL-3.0-or-later
// The search behind the search button, on the real window under Xvfb:
//  1. the time to collect a 10 MB page served by nginx, as a ratio to `curl -o` fetching the
//     same page to a file on tmpfs: the first search of a fresh program (each in a process of
//     its own, goal at most 1.2) and later searches in one window (goal at most 1.1); medians
//     of a few rounds, the order of the contestants turning each round;
//  2. the processor time used while the search waits the full ten seconds on a server that
//     accepts the connection and never answers, as a share of the wall time.
// Argument: [rounds, default 5].

#include "BenchSupport.h"

#include "app/DataArrivalBox.h"
#include "app/WindowSearchHost.h"
#include "app/frmMain2.h"
#include "lookup/LCWinsock.h"
#include "lookup/VideoProbe.h"
#include "platform/Paths.h"
#include "support/WindowAccess.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace app;

namespace {

constexpr qint64 kPageBytes = 10 * 1024 * 1024;

// An ASCII page whose only player marker is in its last line, so the search must have
// collected all of it.
bool writePage(const QString& path)
{
    const std::string line = "<p>Kedim bah\xc3\xa7"
                             "ede top oynuyor, video a\xc3\xa7\xc4\xb1klamas\xc4\xb1.</p>\n";
    const std::string tail = "<embed src=\"/player2.swf?video_id=42\">\n";
    std::string page;
    page.reserve(kPageBytes);
    while (page.size() + line.size() + tail.size() <= static_cast<std::size_t>(kPageBytes))
        page += line;
    page.append(kPageBytes - tail.size() - page.size(), ' ');
    page += tail;
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(page.data(), static_cast<qint64>(page.size())) == kPageBytes;
}

// A loopback port that accepts connections (the kernel's backlog does) and never answers.
class SilentPort {
public:
    SilentPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = bench::loopback(0);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(fd_, 8) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

// The time of one search by the window's search host, -1 when it finds nothing.
double timedSearch(frmMain2& window, const QString& url)
{
    support::ui(window).txtURL->setText(url);
    QElapsedTimer timer;
    timer.start();
    WindowSearchHost host = support::WindowAccess::searchHost(window);
    const bool found = lookup::cmdGet_Click(host) == lookup::SearchOutcome::Found;
    const double seconds = timer.nsecsElapsed() / 1e9;
    return found ? seconds : -1;
}

// This program started again with "--one-search URL": a fresh window's first search, its
// time printed alone on standard output.
double firstSearchOfFreshProgram(const QString& url)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { "--one-search", url });
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--one-search") {
        // The parent's home, display and program folder are inherited.
        QApplication app(argc, argv);
        bench::WindowServices services(qEnvironmentVariable("HOME") + "/program");
        frmMain2 window(services.forWindow());
        support::ui(window).Combo1->setCurrentIndex(0);
        window.show();
        // A user clicks the button of a window already on the screen: the search starts once
        // the window is mapped and has painted, as the first click at the earliest does.
        bench::runLoopUntil(
            [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000);
        bench::runLoopUntil([] { return false; }, 300);
        const double seconds = timedSearch(window, QString::fromLocal8Bit(argv[2]));
        std::printf("%.6f\n", seconds);
        if (support::socketLayer(window).hSock > 0)
            lookup::LCWinsock::closesocket(support::socketLayer(window).hSock);
        lookup::LCWinsock::CloseWinsock();
        return seconds < 0 ? 1 : 0;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::Scratch work("bench_search");
    if (!work.ready())
        return 2;
    QApplication app(argc, argv);
    bench::WindowServices services(work.programFolder());

    const QString served = work.path() + "/www";
    QDir().mkpath(served);
    if (!writePage(served + "/watch"))
        return 2;
    bench::Nginx nginx(served);
    if (!nginx.ready()) {
        std::fprintf(stderr, "nginx did not start\n");
        return 2;
    }
    const QString url
        = QString("http://127.0.0.1:%1/watch?v=42&site=youtube.com").arg(nginx.port());
    const QString curlTarget = work.path() + "/curl.html";

    const auto curlRun = [&](std::vector<double>& times) {
        times.push_back(bench::curlSeconds(url, curlTarget, kPageBytes));
        QFile::remove(curlTarget);
        return times.back() >= 0;
    };

    // The first search of a fresh program: the reply box's room is still to be made.
    std::vector<double> firstTimes, firstCurlTimes;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0 && !curlRun(firstCurlTimes))
            return 1;
        firstTimes.push_back(firstSearchOfFreshProgram(url));
        if (firstTimes.back() < 0) {
            std::fprintf(stderr, "a fresh program's search failed\n");
            return 1;
        }
        if (round % 2 == 1 && !curlRun(firstCurlTimes))
            return 1;
    }

    std::vector<double> collectTimes, showTimes, curlTimes;
    bool found = true;
    frmMain2 window(services.forWindow());
    support::ui(window).Combo1->setCurrentIndex(0);
    window.show();
    // One search to make the window's room; the rounds are the later searches.
    found = timedSearch(window, url) >= 0;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0 && !curlRun(curlTimes))
            return 1;
        // The button's click is the search followed by showing the reply in the (covered)
        // text box; the two are timed apart, as the window's click runs them.
        const double seconds = timedSearch(window, url);
        found = found && seconds >= 0;
        collectTimes.push_back(seconds);
        QElapsedTimer timer;
        timer.start();
        support::replyBox(window).showInBox();
        showTimes.push_back(timer.nsecsElapsed() / 1e9);
        if (round % 2 == 1 && !curlRun(curlTimes))
            return 1;
        std::printf(
            "round %d: first search %.3f s (curl %.3f s), later search %.3f s (curl %.3f s)\n",
            round + 1, firstTimes[round], firstCurlTimes[round], collectTimes.back(),
            curlTimes.back());
        std::fflush(stdout);
    }
    const double first = bench::median(firstTimes);
    const double firstReference = bench::median(firstCurlTimes);
    const double firstRatio = first / firstReference;
    const double collect = bench::median(collectTimes);
    const double show = bench::median(showTimes);
    const double reference = bench::median(curlTimes);
    const double ratio = collect / reference;
    std::printf("10 MiB page from nginx on 127.0.0.1, %s, median of %d rounds%s\n",
        work.displayName(), rounds, found ? "" : "  [the marker at the page's end was not found!]");
    std::printf("first search of a fresh program: %7.3f s, curl -o %7.3f s, ratio %.3f "
                "(goal <= 1.2)  %s\n",
        first, firstReference, firstRatio, bench::verdict(firstRatio <= 1.2));
    std::printf("later searches in one window:    %7.3f s, curl -o %7.3f s, ratio %.3f "
                "(goal <= 1.1)  %s\n",
        collect, reference, ratio, bench::verdict(found && ratio <= 1.1));
    std::printf("  showing it in the text box adds %.3f s; the whole click's ratio %.3f\n", show,
        (collect + show) / reference);

    SilentPort silent;
    support::ui(window).txtURL->setText(
        QString("http://127.0.0.1:%1/watch?v=42&site=youtube.com").arg(silent.port()));
    const double cpuBefore = bench::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    support::ui(window).cmdGet->click();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpu = bench::cpuSeconds() - cpuBefore;
    std::printf("the search's wait on a silent server: %.2f s wall, %.3f s processor, %.2f %%\n",
        wallSeconds, cpu, 100.0 * cpu / wallSeconds);

    if (support::socketLayer(window).hSock > 0)
        lookup::LCWinsock::closesocket(support::socketLayer(window).hSock);
    lookup::LCWinsock::CloseWinsock();
    return 0;
}
