#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace support {

// Entries another user could plant where the program writes: a named pipe and a symbolic
// link. Each returns false when the entry could not be made.
bool plantFifo(const QString& path);
bool plantLink(const QString& path, const QString& pointsAt);

// What is at a path itself, links not followed.
bool isFifo(const QString& path);
bool isLinkTo(const QString& path, const QString& pointsAt);

// Keeps a test that must not block on a planted pipe from hanging when it does. A writer
// that opens a pipe without a reader waits for one for ever; if the test has not called
// stop() within the bound, the guard opens the reading end (which lets such an open return)
// and reads and drops whatever comes, so the test goes on and can report fired().
class FifoGuard {
public:
    explicit FifoGuard(const QString& fifoPath, int boundMilliseconds = 10000);
    ~FifoGuard();
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    // The code under test has returned: the guard stands down.
    void stop();
    // True when the bound passed before stop(): the code under test was held up.
    bool fired() const { return fired_; }

private:
    void run(int boundMilliseconds);

    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<bool> fired_ { false };
    std::thread thread_;
};

} // namespace support
