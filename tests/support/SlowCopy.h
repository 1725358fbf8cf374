// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the tests of the move into place: a copier that holds the copy at each piece.

#include "queue/MoveIntoPlace.h"

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace support {

// A copy onto another file system as slow as the test wants it: 64 KiB a piece, and piece n
// only once the test has opened the gate n - 1 times (the first goes at once). A gate that is
// never opened lets each piece go at a bound, so a broken test fails instead of hanging. The
// copier shares the gate, so a copy's thread left to end on its own never outlives it.
class SlowCopy : public std::enable_shared_from_this<SlowCopy> {
public:
    static std::shared_ptr<SlowCopy> make() { return std::make_shared<SlowCopy>(); }

    // Called on the copy's thread as each piece is asked for, with its number (from 1).
    std::function<void(int piece)> onPiece;

    queue::MoveIntoPlace::CopyPiece copier()
    {
        std::shared_ptr<SlowCopy> gate = shared_from_this();
        return [gate](QFile& from, QFile& to) { return gate->piece(from, to); };
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++opened_;
        changed_.notify_all();
    }
    // Every piece from now on goes at once.
    void openForGood()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        opened_ = 1 << 30;
        changed_.notify_all();
    }
    // Piece n fails instead of copying (counted from 1).
    void failAtPiece(int n)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failAt_ = n;
    }
    int asked() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }
    std::thread::id thread() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return thread_;
    }

private:
    qint64 piece(QFile& from, QFile& to)
    {
        bool fail = false;
        int number = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            number = ++asked_;
        }
        if (onPiece)
            onPiece(number);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait_for(
                lock, std::chrono::seconds(10), [&] { return opened_ >= number - 1; });
            thread_ = std::this_thread::get_id();
            fail = failAt_ > 0 && number >= failAt_;
        }
        if (fail)
            return -1;
        const QByteArray block = from.read(64 * 1024);
        if (block.isEmpty())
            return 0;
        return to.write(block) == block.size() ? block.size() : -1;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int asked_ = 0;
    int opened_ = 0;
    int failAt_ = 0;
    std::thread::id thread_;
};

} // namespace support
