#pragma once

// What the benchmarks share: a home folder on tmpfs (so the real home is never touched and
// no contestant pays for a disk), nginx as the local origin and proxy, curl as the
// reference, and the process's memory and processor readings.

#include "support/PeakMemory.h"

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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

// nginx as a child process serving `root` on 127.0.0.1. As a proxy it answers an absolute
// request ("GET http://host/path") from the same root, so it is the whole web for the window.
class Nginx {
public:
    explicit Nginx(const QString& root)
        : folder_(scratchRoot() + "/bench_nginx_XXXXXX")
    {
        port_ = freeLoopbackPort();
        const QString conf = folder_.path() + "/nginx.conf";
        QFile file(conf);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QString f = folder_.path();
        file.write(QString("daemon off;\nmaster_process off;\nworker_processes 1;\n"
                           "error_log %1/error.log error;\npid %1/nginx.pid;\n"
                           "events { worker_connections 64; }\n"
                           "http {\n access_log off;\n sendfile on;\n tcp_nopush on;\n"
                           " default_type text/html;\n"
                           " client_body_temp_path %1/body;\n proxy_temp_path %1/proxy;\n"
                           " fastcgi_temp_path %1/fastcgi;\n uwsgi_temp_path %1/uwsgi;\n"
                           " scgi_temp_path %1/scgi;\n"
                           " server {\n  listen 127.0.0.1:%2;\n  root %3;\n }\n}\n")
                       .arg(f)
                       .arg(port_)
                       .arg(root)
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
    ~Nginx()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool ready() const { return ready_; }
    quint16 port() const { return port_; }
    QByteArray proxyVariable() const
    {
        return "http://127.0.0.1:" + QByteArray::number(port_) + "/";
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
    quint16 port_ = 0;
    bool ready_ = false;
};

// Seconds that `curl -o target address` takes (through `proxy` when given), -1 when it fails
// or writes other than `size` bytes.
inline double curlSeconds(const QString& address, const QString& target, qint64 size,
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
    clock.start();
    curl.start("curl", arguments);
    if (!curl.waitForFinished(-1) || curl.exitStatus() != QProcess::NormalExit
        || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", qPrintable(curl.errorString()));
        return -1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (size >= 0 && target != "/dev/null" && QFileInfo(target).size() != size) {
        std::fprintf(stderr, "curl wrote %lld bytes, not %lld\n", QFileInfo(target).size(), size);
        return -1;
    }
    return seconds;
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
