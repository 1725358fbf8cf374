// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace platform {

// Fixed-size byte queue: the received body waits here until the owner reads it. Its memory is
// taken once, when it is made, and never grows.
//
// The owner reads in one of two ways: it copies bytes out (readInto), or it takes them where
// they lie (takeInPlace) and later hands the bytes it took to their destination in one or two
// spans (releaseTaken), which frees their room. Taken bytes are no longer readable but still
// held: they come first in the ring, before the readable ones, so copying out is only for an
// owner that has nothing taken.
class ByteRing {
public:
    explicit ByteRing(std::size_t capacity)
        : data_(std::max<std::size_t>(capacity, 1))
    {
    }

    // Readable bytes: held and not taken.
    std::size_t size() const { return size_; }
    std::size_t space() const { return data_.size() - taken_ - size_; }
    std::size_t capacity() const { return data_.size(); }
    bool empty() const { return size_ == 0; }
    std::size_t taken() const { return taken_; }

    // Stores all count bytes; the caller makes sure they fit (count <= space()).
    void write(const char* source, std::size_t count)
    {
        const std::size_t tail = wrapped(head_ + taken_ + size_);
        const std::size_t first = std::min(count, data_.size() - tail);
        std::memcpy(data_.data() + tail, source, first);
        if (count > first)
            std::memcpy(data_.data(), source + first, count - first);
        size_ += count;
    }

    // Moves up to count bytes to the end of target. Growing target reuses its capacity, so a
    // reader that passes the same array each time costs no allocation. Nothing may be taken.
    void readInto(QByteArray& target, std::size_t count)
    {
        Q_ASSERT(taken_ == 0);
        count = std::min(count, size_);
        const qsizetype at = target.size();
        target.resize(at + static_cast<qsizetype>(count));
        char* out = target.data() + at;
        const std::size_t first = std::min(count, data_.size() - head_);
        std::memcpy(out, data_.data() + head_, first);
        if (count > first)
            std::memcpy(out + first, data_.data(), count - first);
        head_ = wrapped(head_ + count);
        size_ -= count;
        restartWhenEmpty();
    }

    // Takes up to count readable bytes where they lie; returns how many.
    std::size_t takeInPlace(std::size_t count)
    {
        count = std::min(count, size_);
        taken_ += count;
        size_ -= count;
        return count;
    }
    // Gives the last count bytes taken back: they are readable again, first in line.
    void untake(std::size_t count)
    {
        count = std::min(count, taken_);
        taken_ -= count;
        size_ += count;
    }

    // Hands every taken byte, in order, to sink(const char* data, std::size_t count) (once, or
    // twice where they run over the ring's end) and frees their room. The bytes go whatever
    // the sink answers; false when it refused a span (the rest is then not handed over).
    template <typename Sink> bool releaseTaken(Sink&& sink)
    {
        if (taken_ == 0)
            return true;
        const std::size_t first = std::min(taken_, data_.size() - head_);
        bool accepted = sink(data_.data() + head_, first);
        if (accepted && taken_ > first)
            accepted = sink(data_.data(), taken_ - first);
        head_ = wrapped(head_ + taken_);
        taken_ = 0;
        restartWhenEmpty();
        return accepted;
    }

private:
    // A position at most one lap ahead, brought back into the ring: a subtraction where a
    // division would cost more than copying a small chunk.
    std::size_t wrapped(std::size_t position) const
    {
        return position >= data_.size() ? position - data_.size() : position;
    }
    // An empty ring starts again at its beginning, so the next bytes lie in one piece.
    void restartWhenEmpty()
    {
        if (taken_ == 0 && size_ == 0)
            head_ = 0;
    }

    std::vector<char> data_;
    std::size_t head_ = 0; // the first held byte: taken ones first, then readable ones
    std::size_t taken_ = 0;
    std::size_t size_ = 0;
};

} // namespace platform
