// SPDX-License-Identifier: GPL-3.0-or-later
// What the real window costs the machine, under Xvfb, as a user starts it: nginx is the
// whole web (the window's proxy) and serves the advertising page, so the pane's first upkeep
// shows it as it does online.
//  1. start-up: from just before the application object to the end of the window's first
//     paint, each round in a fresh process (median of the rounds);
//  2. the window's resident size at its first paint, once the advertising page is shown
//     (10 s after the start) and after 60 rows were entered and finished (each a small
//     stream from nginx, converted by a stand-in encoder that writes a token video);
//  3. the processor share of the idle window over 20 s, the page shown;
//  4. the page renderer beside the window: its own peak resident size and its time for the
//     advertising page, run on the very request the pane sends (the kernel's count of the
//     renderer's own memory; the children's getrusage figure would count the window's pages
//     that the child shares between fork and exec).
// Arguments: [rounds for the start-up, default 5]. Internally: --once prints one start-up.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "WindowDownload.h"
#include "support/WindowAccess.h"

#include "app/DataArrivalBox.h"
#include "app/SideLinks.h"
#include "platform/PagePicture.h"
#include "platform/PageRenderer.h"
#include "platform/widgets/BrowserPane.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

using namespace app;
using namespace platform;
using namespace queue;

namespace {

// An advertising page of a usual kind: a banner table with a few links and some styling.
QByteArray adPage()
{
    QByteArray cells;
    for (int i = 1; i <= 6; ++i)
        cells += "<td bgcolor=\"#eef3ff\"><a href=\"http://www.tarnic.example.com/tarnic/teklif"
            + QByteArray::number(i) + ".htm\"><b>Teklif " + QByteArray::number(i)
            + "</b></a><br><font size=\"1\">Videolar&#305;n&#305;z&#305; kaydedin, "
              "d&ouml;n&uuml;&#351;t&uuml;r&uuml;n.</font></td>";
    return "<html><head><title>Tarnic</title><style>body{margin:0;font-family:Arial}"
           "a{color:#0033aa}</style></head><body bgcolor=\"#ffffff\">"
           "<table width=\"100%\" cellspacing=\"2\" cellpadding=\"3\"><tr>"
        + cells
        + "</tr></table><p align=\"center\"><a href=\"http://www.tarnic.example.com/tarnic\">"
          "Tarnic</a> &middot; <a href=\"mailto:destek@tarnic.example.com\">destek</a></p>"
          "</body></html>";
}

struct RendererRun {
    long peakKiB = -1;
    double milliseconds = -1;
};

// The renderer on the request the pane sends for the advertising page, as the pane runs it.
RendererRun runRenderer(const QString& renderer, const BrowserPane& pane)
{
    platform::PageRequest request;
    request.width = pane.width();
    request.height = pane.height();
    request.scrollBarWidth = 15;
    request.font = pane.font().toString();
    request.baseAddress = app::SideLinks::remoteAdPage();
    request.html = adPage();
    QProcess process;
    process.setProcessEnvironment(platform::pageRendererEnvironment());
    QElapsedTimer clock;
    clock.start();
    process.start(renderer, { "--peak-memory" });
    process.write(platform::encodePageRequest(request));
    process.closeWriteChannel();
    RendererRun run;
    if (!process.waitForFinished(30000) || process.exitCode() != 0
        || !platform::decodePagePicture(process.readAllStandardOutput()))
        return run;
    run.milliseconds = clock.nsecsElapsed() / 1e6;
    const QByteArray peak = process.readAllStandardError().simplified();
    run.peakKiB = peak.startsWith("VmHWM:") ? peak.split(' ').value(1).toLong() : -1;
    return run;
}

double mib(long kib)
{
    return kib / 1024.0;
}

// Milliseconds from `clock`'s start to the end of the window's first paint.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, const QElapsedTimer& clock)
        : clock_(clock)
    {
        window.installEventFilter(this);
    }
    qint64 milliseconds = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The paint runs once the filter returns; the call queued here runs after it.
        if (event->type() == QEvent::Paint && milliseconds < 0 && !queued_) {
            queued_ = true;
            QTimer::singleShot(0, this, [this] { milliseconds = clock_.elapsed(); });
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
    bool queued_ = false;
};

struct Served {
    explicit Served(const bench::Scratch& work)
        : root(work.path() + "/www")
        , pageWritten(QDir().mkpath(root + "/tarnic") && writeFile(root + "/tarnic/adpage.htm"))
        , streamWritten(bench::writeServedFile(root + "/stream.flv", 64 * 1024))
        , nginx(root)
    {
        if (ready())
            qputenv("http_proxy", nginx.proxyVariable());
    }
    bool writeFile(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(adPage()) > 0;
    }
    bool ready() const { return pageWritten && streamWritten && nginx.ready(); }

    const QString root;
    const bool pageWritten;
    const bool streamWritten;
    bench::Nginx nginx;
};

int startUpOnce(int argc, char** argv)
{
    bench::Scratch work("bench_footprint_start");
    if (!work.ready())
        return 2;
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    bench::WindowServices services(work.programFolder());
    bench::ShownWindow shown(services.forWindow());
    if (!shown.loaded)
        return 2;
    FirstPaint paint(shown.window, clock);
    if (!bench::runLoopUntil([&] { return paint.milliseconds >= 0; }, 30000))
        return 1;
    std::printf("%lld\n", paint.milliseconds);
    return 0;
}

double medianStartUp(const char* self, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QProcess once;
        once.start(QString::fromLocal8Bit(self), { "--once" });
        if (!once.waitForFinished(60000) || once.exitCode() != 0) {
            std::fprintf(stderr, "a start-up round failed (%d, %s): %s\n", once.exitCode(),
                qPrintable(once.errorString()), once.readAllStandardError().right(400).constData());
            return -1;
        }
        times.push_back(once.readAllStandardOutput().trimmed().toDouble());
    }
    return bench::median(times);
}

// Enters `count` rows through the list entry of a handed-over page and waits until every
// one has ended; false when one fails or time runs out.
bool enterRows(frmMain2& window, const QString& streamAddress, int count)
{
    FlexGrid& grid = support::ui(window).MSFlexGrid1->grid();
    const int first = grid.Rows();
    for (int i = 0; i < count; ++i) {
        support::replyBox(window).setText(
            QString::fromUtf8(bench::handOverPage(QString("Olcum%1").arg(i), streamAddress)));
        window.addlist(QStringLiteral("web"));
    }
    const auto ended = [&] {
        for (int row = first; row < grid.Rows(); ++row)
            if (grid.TextMatrix(row, queue::downloadlist::ColStatus)
                != support::fields(window).finishedText)
                return false;
        return grid.Rows() - first == count;
    };
    if (!bench::runLoopUntil(ended, 10 * 60 * 1000)) {
        std::fprintf(stderr, "rows did not finish: %d rows, last status \"%s\"\n",
            grid.Rows() - first, qPrintable(grid.TextMatrix(grid.Rows() - 1, 1)));
        return false;
    }
    return true;
}

struct WindowFigures {
    long atFirstPaint = 0;
    long withPage = 0;
    bool pageShown = false;
    long after60 = 0;
    double idleShare = -1;
    RendererRun renderer;
};

// The window's figures, in this process; false when the run could not be made.
bool measureWindow(int argc, char** argv, WindowFigures& figures)
{
    bench::Scratch work("bench_footprint");
    if (!work.ready())
        return false;
    Served served(work);
    if (!served.ready()) {
        std::fprintf(stderr, "nginx or its files are not ready\n");
        return false;
    }
    QApplication app(argc, argv);
    bench::WindowServices services(work.programFolder());
    if (!bench::placeEncoderStandIn(work.programFolder()))
        return false;
    bench::ShownWindow shown(services.forWindow());
    if (!shown.loaded)
        return false;
    frmMain2& window = shown.window;
    QElapsedTimer clock;
    clock.start();
    FirstPaint paint(window, clock);
    if (!bench::runLoopUntil([&] { return paint.milliseconds >= 0; }, 30000))
        return false;
    figures.atFirstPaint = bench::statusKiB("VmRSS");

    // The first upkeep comes 8 s after the start and sends the pane to the page.
    figures.pageShown = bench::runLoopUntil(
        [&] {
            return support::ui(window).Webadw->LocationURL() == app::SideLinks::remoteAdPage()
                && clock.elapsed() > 10000;
        },
        30000);
    figures.withPage = bench::statusKiB("VmRSS");
    figures.renderer = runRenderer(services.forWindow().pageRenderer, *support::ui(window).Webadw);

    const double cpuBefore = bench::cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QEventLoop idleLoop;
    QTimer::singleShot(20000, &idleLoop, &QEventLoop::quit);
    idleLoop.exec();
    figures.idleShare = 100.0 * (bench::cpuSeconds() - cpuBefore) / (idle.nsecsElapsed() / 1e9);

    if (!enterRows(window, served.nginx.origin() + "/stream.flv", 60))
        return false;
    bench::runLoopUntil([] { return false; }, 2000);
    figures.after60 = bench::statusKiB("VmRSS");
    std::printf("%s\n", work.displayName());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--once")
        return startUpOnce(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The window changes the working folder.
    const QByteArray self
        = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath());
    WindowFigures figures;
    if (!measureWindow(argc, argv, figures))
        return 1;
    // After the window's run: these rounds are children too.
    const double startUp = medianStartUp(self.constData(), rounds);

    std::printf("start-up to the first paint (median of %d): %.0f ms\n", rounds, startUp);
    std::printf(
        "window resident at its first paint:         %.1f MiB\n", mib(figures.atFirstPaint));
    std::printf("window resident with the page shown (10 s): %.1f MiB%s\n", mib(figures.withPage),
        figures.pageShown ? "" : "  (the pane never reached the page)");
    // Figures that must not move: those of the machine these benchmarks were last set on.
    constexpr double kRowsGoalMiB = 43.5;
    constexpr double kIdleGoalPercent = 0.2;
    std::printf("window resident after 60 rows:              %.1f MiB (goal <= %.1f, must not "
                "move)  %s\n",
        mib(figures.after60), kRowsGoalMiB, bench::verdict(mib(figures.after60) <= kRowsGoalMiB));
    std::printf("idle processor share over 20 s:             %.3f %% (goal <= %.1f %%)  %s\n",
        figures.idleShare, kIdleGoalPercent, bench::verdict(figures.idleShare <= kIdleGoalPercent));
    std::printf("page renderer beside it, once per page:     %.1f MiB peak, %.0f ms\n",
        mib(figures.renderer.peakKiB), figures.renderer.milliseconds);
    return 0;
}
