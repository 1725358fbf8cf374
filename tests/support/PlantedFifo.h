#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace support {

// A named pipe planted where the program must not read, with a watcher that notices every
// reader. Opening a pipe for writing without blocking succeeds only while somebody holds it
// open for reading, so the watcher tries that in short turns. When it gets through it
// writes `bait` and keeps the pipe open for `hold` before closing it: a reader that waits
// for the pipe's end is held up that long and then gets the bait. A program that opens the
// pipe the blocking way therefore neither hangs the test for ever nor goes unnoticed.
class PlantedFifo {
public:
    explicit PlantedFifo(const QString& path, QByteArray bait = "bait from the pipe",
        std::chrono::milliseconds hold = std::chrono::milliseconds(1500));
    ~PlantedFifo();
    PlantedFifo(const PlantedFifo&) = delete;
    PlantedFifo& operator=(const PlantedFifo&) = delete;

    bool created() const { return created_; }
    const QString& path() const { return path_; }
    const QByteArray& bait() const { return bait_; }
    // Whether anybody has had the pipe open for reading since it was planted.
    bool readerSeen() const { return readerSeen_; }

private:
    void watch();

    const QString path_;
    const QByteArray bait_;
    const std::chrono::milliseconds hold_;
    bool created_ = false;
    std::atomic<bool> readerSeen_ { false };
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::thread watcher_;
};

} // namespace support
