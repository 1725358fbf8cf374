// Measures the search behind the search button, on the real window offscreen:
//  1. the time to collect a 10 MB page that a local server sends in 8 KiB pieces, as a
//     ratio to curl fetching the same page (goal: at most 2.0);
//  2. the processor time used during the ten-second wait on a server that never answers,
//     as a share of the wall time (goal: at most 5 %).

#include "app/DataArrivalBox.h"
#include "app/WindowSearchHost.h"
#include "app/frmMain2.h"
#include "lookup/VideoProbe.h"
#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "support/HttpTestServer.h"
#include "support/RecordingMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using support::BodySource;
using support::HttpTestServer;
using support::Reply;

namespace {

constexpr std::uint64_t kPageBytes = 10 * 1024 * 1024;
constexpr std::size_t kPiece = 8 * 1024;
constexpr int kRuns = 3;

// An ASCII page whose only player marker is in its last line, so the search must have
// collected all of it.
BodySource page()
{
    static const std::string line = "<p>Kedim bah\xc3\xa7" "ede top oynuyor, video a\xc3\xa7\xc4\xb1klamas\xc4\xb1.</p>\n";
    static const std::string tail = "<embed src=\"/player2.swf?video_id=42\">\n";
    BodySource source;
    source.size = kPageBytes;
    source.fill = [](std::uint64_t offset, char* buffer, std::size_t count) {
        const std::uint64_t tailStart = kPageBytes - tail.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t at = offset + i;
            buffer[i] = at >= tailStart ? tail[at - tailStart] : line[at % line.size()];
        }
    };
    return source;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double curlSeconds(const QString& url)
{
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {"-s", "-o", "/dev/null", url});
    if (!curl.waitForFinished(60000) || curl.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    QApplication app(argc, argv);
    platform::setProgramFolderForTesting(home.path());
    support::RecordingMessageBoxes boxes;
    platform::setMessageBoxes(&boxes);

    HttpTestServer server([](const support::Request&) {
        Reply reply;
        reply.send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                   + std::to_string(kPageBytes) + "\r\n\r\n");
        reply.throttle(kPiece, std::chrono::milliseconds(0));
        reply.stream(page(), 0, kPageBytes);
        return reply;
    });
    const QString url = QString::fromStdString(server.url("/watch?v=42&site=youtube.com"));

    frmMain2 window;
    window.Combo1->setCurrentIndex(0);
    window.show();

    // The button's click is the search followed by showing the reply in the (covered) text
    // box; the two are timed apart, as the window's click runs them.
    std::vector<double> collectTimes;
    std::vector<double> showTimes;
    std::vector<double> curlTimes;
    bool found = true;
    for (int run = 0; run < kRuns; ++run) {
        curlTimes.push_back(curlSeconds(url));
        window.txtURL->setText(url);
        QElapsedTimer timer;
        timer.start();
        WindowSearchHost host(window);
        found = lookup::cmdGet_Click(host) == lookup::SearchOutcome::Found && found;
        collectTimes.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        window.replyBox().showInBox();
        showTimes.push_back(timer.nsecsElapsed() / 1e9);
    }
    const double collect = median(collectTimes);
    const double show = median(showTimes);
    const double reference = median(curlTimes);
    std::printf("10 MB page in 8 KiB pieces (median of %d): curl %.3f s; search collects it in "
                "%.3f s, ratio %.2f (goal <= 2.0); showing it in the text box adds %.3f s, "
                "whole click ratio %.2f%s\n",
                kRuns, reference, collect, collect / reference, show,
                (collect + show) / reference,
                found ? "" : "  [the marker at the page's end was not found!]");

    server.setHandler([](const support::Request&) { return Reply::never(); });
    window.txtURL->setText(url);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    window.cmdGet->click();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("ten-second wait on a silent server: %.2f s wall, %.3f s processor, %.2f %% "
                "(goal <= 5 %%)\n",
                wallSeconds, cpu, 100.0 * cpu / wallSeconds);

    platform::setMessageBoxes(nullptr);
    return 0;
}
