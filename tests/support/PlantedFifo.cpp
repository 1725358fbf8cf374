#include "support/PlantedFifo.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

PlantedFifo::PlantedFifo(const QString& path, QByteArray bait, std::chrono::milliseconds hold)
    : path_(path)
    , bait_(std::move(bait))
    , hold_(hold)
{
    created_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
    if (created_)
        watcher_ = std::thread([this] { watch(); });
}

PlantedFifo::~PlantedFifo()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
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
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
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

} // namespace support
