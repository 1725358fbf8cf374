// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace support {

// Entries another user could plant where the program writes: a bare named pipe (nobody
// watches it: for a test that holds its other end itself) and a symbolic link. Each returns
// false when the entry could not be made.
bool plantFifo(const QString& path);
bool plantLink(const QString& path, const QString& pointsAt);

// What is at a path itself, links not followed.
bool isFifo(const QString& path);
bool isLinkTo(const QString& path, const QString& pointsAt);

// A named pipe planted where the program must neither read nor write, with a watcher that
// notices a reader and keeps a held-up program from hanging the test:
// - Opening a pipe for writing without blocking succeeds only while somebody holds it open
//   for reading, so the watcher tries that in short turns. When it gets through it writes
//   `bait` and keeps the pipe open for `hold` before closing it: a reader that waits for the
//   pipe's end is held up that long and then gets the bait.
// - A writer that opens the pipe the blocking way waits for a reader, and nothing outside
//   shows that it does. If the test has not called stop() within `bound`, the watcher opens
//   the reading end itself (which lets such an open return), reads and drops whatever comes,
//   and heldUp() turns true.
// A program that opens the pipe the blocking way therefore neither hangs the test for ever
// nor goes unnoticed.
class PlantedFifo {
public:
    explicit PlantedFifo(const QString& path, QByteArray bait = "bait from the pipe",
        std::chrono::milliseconds hold = std::chrono::milliseconds(1500),
        std::chrono::milliseconds bound = std::chrono::seconds(10));
    ~PlantedFifo();
    PlantedFifo(const PlantedFifo&) = delete;
    PlantedFifo& operator=(const PlantedFifo&) = delete;

    bool created() const { return created_; }
    const QString& path() const { return path_; }
    const QByteArray& bait() const { return bait_; }
    // Whether anybody has had the pipe open for reading since it was planted.
    bool readerSeen() const { return readerSeen_; }
    // The code under test has returned: the watcher stands down.
    void stop();
    // True when the bound passed before stop(): the code under test was held up.
    bool heldUp() const { return heldUp_; }

private:
    void watch();
    void drainUntilStopped();

    const QString path_;
    const QByteArray bait_;
    const std::chrono::milliseconds hold_;
    const std::chrono::milliseconds bound_;
    bool created_ = false;
    std::atomic<bool> readerSeen_ { false };
    std::atomic<bool> heldUp_ { false };
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::thread watcher_;
};

} // namespace support
