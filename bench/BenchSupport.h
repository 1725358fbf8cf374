// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks share: a home folder on tmpfs (so the real home is never touched and
// no contestant pays for a disk), a real X display (Xvfb) for the window as users run it,
// nginx as the local origin (and, where a page address must reach it, proxy) whose own log
// times every transfer, curl as the reference, and the process's memory and processor
// readings.

#include "app/Services.h"
#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "support/PeakMemory.h"
#include "support/RecordingMessageBoxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The folder everything lives in: /dev/shm when there is one.
inline QString scratchRoot()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                              : QDir::tempPath();
}

// HOME and the XDG folders inside `folder`; call before the application object exists.
inline void useHome(const QString& folder)
{
    QDir().mkpath(folder + "/run");
    QFile::setPermissions(
        folder + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(folder));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + "/.local/share"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder + "/run"));
    for (const char* name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
             "ALL_PROXY", "no_proxy", "NO_PROXY" })
        qunsetenv(name);
}

inline sockaddr_in loopback(quint16 port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A loopback port nobody listens on at the moment of asking.
inline quint16 freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

inline bool accepts(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    const bool connected
        = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Ends a child the benchmark started: politely first, then for good.
inline void stopChild(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

// A real X server for the window: Xvfb on a display it picks itself, so the window is
// drawn, composed and sent to a display as on a desktop. BENCH_QPA=offscreen runs the window
// offscreen instead (for comparison only). Make it before the application object.
class XDisplay {
public:
    XDisplay()
    {
        if (qgetenv("BENCH_QPA") == "offscreen") {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            ready_ = true;
            return;
        }
        // -displayfd 1: Xvfb writes the display it chose to its standard output once it
        // accepts clients, which is also the moment the window may connect.
        process_.start("Xvfb",
            { "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset" });
        if (!process_.waitForStarted(5000))
            return;
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < 10000
            && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(100);
            number += process_.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return;
        qputenv("DISPLAY", ":" + number.trimmed());
        qputenv("QT_QPA_PLATFORM", "xcb");
        ready_ = true;
    }
    ~XDisplay() { stopChild(process_); }
    bool ready() const { return ready_; }
    const char* name() const
    {
        return qgetenv("QT_QPA_PLATFORM") == "xcb" ? "real window under Xvfb" : "offscreen window";
    }

private:
    QProcess process_;
    bool ready_ = false;
};

// Where a benchmark runs, made before the application object: a scratch folder on tmpfs
// that holds the home folder (so the real home is never touched) and a real X display.
class Scratch {
public:
    explicit Scratch(const QString& name)
        : work_(scratchRoot() + "/" + name + "_XXXXXX")
    {
        if (!work_.isValid()) {
            std::fprintf(stderr, "no scratch folder\n");
            return;
        }
        useHome(work_.path() + "/home");
        display_ = std::make_unique<XDisplay>();
        if (!display_->ready())
            std::fprintf(stderr, "Xvfb did not start\n");
    }
    bool ready() const { return work_.isValid() && display_ && display_->ready(); }
    QString path() const { return work_.path(); }
    QString programFolder() const { return work_.path() + "/home/program"; }
    const char* displayName() const { return display_->name(); }

private:
    QTemporaryDir work_;
    std::unique_ptr<XDisplay> display_;
};

// What the window gets from outside once the application object exists: its program folder
// and message boxes that are recorded instead of shown. Make it before the window, so it
// outlives it, and hand the window forWindow().
class WindowServices {
public:
    explicit WindowServices(const QString& programFolder)
    {
        QDir().mkpath(programFolder);
        services_ = app::desktopServices(boxes_);
        services_.programFolder = programFolder;
    }

    const app::Services& forWindow() const { return services_; }

private:
    app::Services services_;
    support::RecordingMessageBoxes boxes_;
};

// nginx as a child process serving `root` on 127.0.0.1. As a proxy it answers an absolute
// request ("GET http://host/path") from the same root, so it is the whole web for a window
// whose page addresses name other hosts. Its access log records each request's own time
// ($request_time: from the first byte of the request to the last byte of the answer sent),
// which times every contestant's transfer the same way. Files under /slow/ are sent at
// `slowBytesPerSecond` (limit_rate), the speed of a user's network.
class Nginx {
public:
    explicit Nginx(const QString& root, qint64 slowBytesPerSecond = 10 * 1000 * 1000)
        : folder_(scratchRoot() + "/bench_nginx_XXXXXX")
    {
        port_ = freeLoopbackPort();
        const QString conf = folder_.path() + "/nginx.conf";
        QFile file(conf);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QString f = folder_.path();
        file.write(
            QString("daemon off;\nmaster_process off;\nworker_processes 1;\n"
                    "error_log %1/error.log error;\npid %1/nginx.pid;\n"
                    "events { worker_connections 64; }\n"
                    "http {\n"
                    " log_format timed '$request_uri $status $body_bytes_sent $request_time';\n"
                    " access_log %1/access.log timed;\n"
                    " sendfile on;\n tcp_nopush on;\n"
                    " default_type text/html;\n"
                    " client_body_temp_path %1/body;\n proxy_temp_path %1/proxy;\n"
                    " fastcgi_temp_path %1/fastcgi;\n uwsgi_temp_path %1/uwsgi;\n"
                    " scgi_temp_path %1/scgi;\n"
                    " server {\n  listen 127.0.0.1:%2;\n  root %3;\n"
                    "  location /slow/ { limit_rate %4; }\n }\n}\n")
                .arg(f)
                .arg(port_)
                .arg(root)
                .arg(slowBytesPerSecond)
                .toUtf8());
        file.close();
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start("nginx", { "-p", f, "-c", conf, "-e", f + "/error.log" });
        if (!process_.waitForStarted(5000))
            return;
        // Ready once it accepts a connection.
        for (int i = 0; i < 200 && !ready_; ++i) {
            ready_ = accepts(port_);
            if (!ready_)
                QThread::msleep(20);
        }
    }
    ~Nginx() { stopChild(process_); }
    bool ready() const { return ready_; }
    quint16 port() const { return port_; }
    QString origin() const { return QString("http://127.0.0.1:%1").arg(port_); }
    QByteArray proxyVariable() const
    {
        return "http://127.0.0.1:" + QByteArray::number(port_) + "/";
    }

    // Where the access log ends now: a request made after this is logged beyond it.
    qint64 logMark() const { return QFileInfo(folder_.path() + "/access.log").size(); }

    // The time nginx logged for the first request of `path` after `mark` that sent `bytes`
    // with status 200, waiting up to five seconds for its line (nginx writes it once the last
    // byte is sent, which the client may see first); -1 when none comes.
    double requestSeconds(const QString& path, qint64 bytes, qint64 mark) const
    {
        const QByteArray wanted = path.toUtf8() + " 200 " + QByteArray::number(bytes) + " ";
        for (int i = 0; i < 500; ++i) {
            QFile log(folder_.path() + "/access.log");
            if (log.open(QIODevice::ReadOnly) && log.seek(mark)) {
                for (const QByteArray& line : log.readAll().split('\n')) {
                    if (line.startsWith(wanted) && line.size() > wanted.size())
                        return line.mid(wanted.size()).toDouble();
                }
            }
            QThread::msleep(10);
        }
        return -1;
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
    quint16 port_ = 0;
    bool ready_ = false;
};

inline double childrenCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The system part of the processor time, of this process or of its finished children.
inline double systemSeconds(int who = RUSAGE_SELF)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Voluntary and involuntary context switches, of this process (all its threads) or of its
// finished children.
inline long contextSwitches(int who = RUSAGE_SELF)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

struct CurlRun {
    double seconds = -1; // wall time seen from here, start to exit
    double cpuSeconds = -1; // user and system time of curl itself
    long contextSwitches = -1; // curl's own
    double systemSeconds = -1; // the system part of cpuSeconds
    bool ok() const { return seconds >= 0; }
};

// `curl -o target address` (through `proxy` when given, else straight), checked to write
// `size` bytes unless size < 0 or the target is /dev/null.
inline CurlRun runCurl(const QString& address, const QString& target, qint64 size,
    const QByteArray& proxy = QByteArray())
{
    QFile::remove(target);
    QStringList arguments { "-s", "-o", target };
    if (!proxy.isEmpty())
        arguments << "-x" << QString::fromLatin1(proxy);
    else
        arguments << "--noproxy"
                  << "*";
    arguments << address;
    QProcess curl;
    QElapsedTimer clock;
    // Only finished children count in RUSAGE_CHILDREN, and nginx and Xvfb run on: the
    // difference across this run is curl's own.
    const double cpuBefore = childrenCpuSeconds();
    const long switchesBefore = contextSwitches(RUSAGE_CHILDREN);
    const double systemBefore = systemSeconds(RUSAGE_CHILDREN);
    clock.start();
    curl.start("curl", arguments);
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit
        || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", qPrintable(curl.errorString()));
        return {};
    }
    CurlRun run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    run.contextSwitches = contextSwitches(RUSAGE_CHILDREN) - switchesBefore;
    run.systemSeconds = systemSeconds(RUSAGE_CHILDREN) - systemBefore;
    if (size >= 0 && target != "/dev/null" && QFileInfo(target).size() != size) {
        std::fprintf(stderr, "curl wrote %lld bytes, not %lld\n", QFileInfo(target).size(), size);
        return {};
    }
    return run;
}

// Seconds that `curl -o target address` takes, -1 when it fails.
inline double curlSeconds(const QString& address, const QString& target, qint64 size,
    const QByteArray& proxy = QByteArray())
{
    return runCurl(address, target, size, proxy).seconds;
}

using support::resetPeakMemory;
using support::statusKiB;

inline double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs the event loop until `done` holds (checked after every event batch and every 5 ms) or
// `limitMs` passes; true when it holds.
inline bool runLoopUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline const char* verdict(bool reached)
{
    return reached ? "goal reached" : "NOT reached";
}

} // namespace bench
