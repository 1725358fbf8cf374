// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace platform {

// The least a stream must bring over a sliding window, as curl's --speed-limit and
// --speed-time ask for an average: told the stream's running byte count at the end of each
// equal slice of the window, it says when the last whole window brought fewer than
// `leastBytes`. A stream that falls silent for less than a window, or sends in bursts, is
// judged by what the whole window held; one that only trickles falls short however steady
// it is. Nothing is looked at per byte or per chunk: only once a slice.
class LowestRate {
public:
    LowestRate(long long windowMs, long long leastBytes, int slices = 4);

    long long windowMs() const { return windowMs_; }
    long long leastBytes() const { return leastBytes_; }
    // How long one slice lasts; at least 1 ms.
    long long sliceMs() const;

    // A new start: the window counts from `total` on, and nothing is judged until a whole
    // window has passed.
    void restart(long long total);
    // One more slice has passed and the count is now `total`: true when the window that ends
    // here brought fewer than leastBytes.
    bool fellShort(long long total);

private:
    long long windowMs_;
    long long leastBytes_;
    std::vector<long long> marks_; // the count at the start of each slice of the window
    std::size_t next_ = 0; // the oldest mark, the start of the window that ends now
    std::size_t slicesSeen_ = 0;
};

} // namespace platform
