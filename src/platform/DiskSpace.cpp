// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DiskSpace.h"

#include <QFile>

#include <algorithm>
#include <sys/statvfs.h>

namespace platform {

namespace {

constexpr qint64 kLeastMarginBytes = 64LL * 1024 * 1024;
constexpr qint64 kMarginShareDivisor = 100; // 1 %

} // namespace

std::optional<DiskSpace> diskSpaceOf(const QString& nativeFolder)
{
    struct statvfs info { };
    if (::statvfs(QFile::encodeName(nativeFolder).constData(), &info) != 0)
        return std::nullopt;
    // The block counts are in units of f_frsize; f_bsize stands in where a file system reports
    // that as zero.
    const auto block = static_cast<qint64>(info.f_frsize ? info.f_frsize : info.f_bsize);
    DiskSpace space;
    // f_bavail, not f_bfree: the blocks kept for root are no room for this user.
    space.available = static_cast<qint64>(info.f_bavail) * block;
    space.total = static_cast<qint64>(info.f_blocks) * block;
    return space;
}

qint64 diskMargin(qint64 totalBytes)
{
    // The larger of 64 MiB and 1 % of the disk: a 2 GiB disk keeps 64 MiB, a 500 GiB one keeps 5
    // GiB.
    return std::max(kLeastMarginBytes, std::max<qint64>(totalBytes, 0) / kMarginShareDivisor);
}

std::optional<qint64> writableBytes(const std::optional<DiskSpace>& space)
{
    // An unknown size stays unknown, distinct from 0, which means the free space is within the
    // margin.
    if (!space)
        return std::nullopt;
    return std::max<qint64>(space->available - diskMargin(space->total), 0);
}

} // namespace platform
