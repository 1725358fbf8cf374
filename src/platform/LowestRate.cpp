// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LowestRate.h"

#include <algorithm>

namespace platform {

LowestRate::LowestRate(long long windowMs, long long leastBytes, int slices)
    : windowMs_(std::max(windowMs, 1LL))
    , leastBytes_(leastBytes)
    , marks_(static_cast<std::size_t>(std::max(slices, 1)), 0)
{
}

long long LowestRate::sliceMs() const
{
    return std::max(windowMs_ / static_cast<long long>(marks_.size()), 1LL);
}

void LowestRate::restart(long long total)
{
    // With four slices, the fourth fellShort call after this still finds the starting count in
    // marks_[3], so the first verdict covers a whole window.
    std::fill(marks_.begin(), marks_.end(), total);
    next_ = 0;
    slicesSeen_ = 0;
}

bool LowestRate::fellShort(long long total)
{
    // Read before the overwrite: this slot holds the count from one window ago, and the new count
    // replaces it.
    const long long windowStart = marks_[next_];
    marks_[next_] = total;
    next_ = (next_ + 1) % marks_.size();
    if (++slicesSeen_ < marks_.size())
        return false;
    return total - windowStart < leastBytes_;
}

} // namespace platform
