#include "support/PlantedEntries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

bool plantFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0666) == 0;
}

bool plantLink(const QString& path, const QString& pointsAt)
{
    return ::symlink(QFile::encodeName(pointsAt).constData(), QFile::encodeName(path).constData())
        == 0;
}

bool isFifo(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool isLinkTo(const QString& path, const QString& pointsAt)
{
    char target[4096];
    const ssize_t length
        = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    return length >= 0 && QByteArray(target, length) == QFile::encodeName(pointsAt);
}

FifoGuard::FifoGuard(const QString& fifoPath, int boundMilliseconds)
    : path_(QFile::encodeName(fifoPath))
    , thread_([this, boundMilliseconds] { run(boundMilliseconds); })
{
}

FifoGuard::~FifoGuard()
{
    stop();
    thread_.join();
}

void FifoGuard::stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
}

void FifoGuard::run(int boundMilliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(
            lock, std::chrono::milliseconds(boundMilliseconds), [this] { return stopping_; }))
        return;
    fired_ = true;
    lock.unlock();
    const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // Drain until stopped, so a released writer never fills the pipe and stalls again.
    char buffer[65536];
    for (;;) {
        if (::read(fd, buffer, sizeof buffer) > 0)
            continue;
        std::unique_lock<std::mutex> pause(mutex_);
        if (wake_.wait_for(pause, std::chrono::milliseconds(20), [this] { return stopping_; }))
            break;
    }
    ::close(fd);
}

} // namespace support
