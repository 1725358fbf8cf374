// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PlantedEntries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

// Makes and inspects entries directly through POSIX calls, and gives each planted pipe a thread of
// its own. That thread holds the mutex through every open and write and gives it up only in its
// timed waits, so stop() gets in during a wait and its notification cuts the wait short. Past the
// bound the same thread turns from probing for readers to draining what writers send.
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
    // readlink adds no terminator, so the returned length bounds the comparison. The stored text
    // is compared unresolved: a relative and an absolute spelling of one target differ.
    char target[4096];
    const ssize_t length
        = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    return length >= 0 && QByteArray(target, length) == QFile::encodeName(pointsAt);
}

PlantedFifo::PlantedFifo(const QString& path, QByteArray bait, std::chrono::milliseconds hold,
    std::chrono::milliseconds bound)
    : path_(path)
    , bait_(std::move(bait))
    , hold_(hold)
    , bound_(bound)
{
    // Without a pipe no thread starts, which is why the destructor asks joinable() first.
    created_ = plantFifo(path_);
    if (created_)
        watcher_ = std::thread([this] { watch(); });
}

PlantedFifo::~PlantedFifo()
{
    stop();
    if (watcher_.joinable())
        watcher_.join();
}

void PlantedFifo::stop()
{
    {
        // Set under the mutex, so the watcher cannot miss it between testing stop_ and falling
        // asleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
}

void PlantedFifo::watch()
{
    // A reader that lets go between the open and the write makes the write raise SIGPIPE;
    // blocked here, it stays with this thread and ends with it.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    const QByteArray native = QFile::encodeName(path_);
    // Fixed once: readers that turn up later do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + bound_;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (std::chrono::steady_clock::now() >= deadline) {
            heldUp_ = true;
            // drainUntilStopped() locks the same mutex, which is not recursive; keeping it here
            // would deadlock.
            lock.unlock();
            drainUntilStopped();
            return;
        }
        // A blocking open would wait for a reader with the mutex held and keep stop() out.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            readerSeen_ = true;
            [[maybe_unused]] const ssize_t written
                = ::write(fd, bait_.constData(), size_t(bait_.size()));
            stopping_.wait_for(lock, hold_, [this] { return stop_; });
            ::close(fd);
        }
        stopping_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop_; });
    }
}

void PlantedFifo::drainUntilStopped()
{
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // Until stopped, so a released writer never fills the pipe and stalls again.
    char buffer[65536];
    for (;;) {
        // Zero (no writer) and -1 (nothing to read yet) both lead to the pause, not the end, since
        // another writer may still come.
        if (::read(fd, buffer, sizeof buffer) > 0)
            continue;
        std::unique_lock<std::mutex> pause(mutex_);
        if (stopping_.wait_for(pause, std::chrono::milliseconds(20), [this] { return stop_; }))
            break;
    }
    ::close(fd);
}

} // namespace support
