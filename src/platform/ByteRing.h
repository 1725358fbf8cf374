// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace platform {

// Fixed-size byte queue: the received body waits here until the owner reads it. Its memory is
// taken once, when it is made, and never grows.
class ByteRing {
public:
    explicit ByteRing(std::size_t capacity)
        : data_(std::max<std::size_t>(capacity, 1))
    {
    }

    std::size_t size() const { return size_; }
    std::size_t space() const { return data_.size() - size_; }
    std::size_t capacity() const { return data_.size(); }
    bool empty() const { return size_ == 0; }

    // Stores all count bytes; the caller makes sure they fit (count <= space()).
    void write(const char* source, std::size_t count)
    {
        const std::size_t tail = wrapped(head_ + size_);
        const std::size_t first = std::min(count, data_.size() - tail);
        std::memcpy(data_.data() + tail, source, first);
        if (count > first)
            std::memcpy(data_.data(), source + first, count - first);
        size_ += count;
    }

    // Moves up to count bytes to the end of target. Growing target reuses its capacity, so a
    // reader that passes the same array each time costs no allocation.
    void readInto(QByteArray& target, std::size_t count)
    {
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
    }

private:
    // A position at most one lap ahead, brought back into the ring: a subtraction where a
    // division would cost more than copying a small chunk.
    std::size_t wrapped(std::size_t position) const
    {
        return position >= data_.size() ? position - data_.size() : position;
    }

    std::vector<char> data_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

} // namespace platform
