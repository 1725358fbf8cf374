// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QObject>

namespace support {

// A call posted to this thread's event loop that posts itself again `chain` times (-1: for
// ever), so each pass of the loop runs it once: its runs count the passes a wait made. Calls
// still queued when the counter goes are dropped with its context.
class PassCounter {
public:
    explicit PassCounter(int chain)
        : chain_(chain)
    {
        post();
    }
    PassCounter(const PassCounter&) = delete;
    PassCounter& operator=(const PassCounter&) = delete;

    int runs() const { return runs_; }

private:
    void post()
    {
        QMetaObject::invokeMethod(
            &context_, [this] { run(); }, Qt::QueuedConnection);
    }
    void run()
    {
        ++runs_;
        if (chain_ < 0 || runs_ <= chain_)
            post();
    }

    QObject context_;
    int chain_;
    int runs_ = 0;
};

} // namespace support
