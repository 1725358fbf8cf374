// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// What the file system holding a folder has: the bytes this user may still write there, and
// its whole size.
struct DiskSpace {
    qint64 available = 0;
    qint64 total = 0;
};

// Reads the free space of the file system that holds a folder (a native path); nothing when
// it cannot be told. Handed to whatever writes large files, so a test can claim a small disk.
using DiskSpaceReading = std::function<std::optional<DiskSpace>(const QString& nativeFolder)>;

// The machine's own reading (statvfs).
std::optional<DiskSpace> diskSpaceOf(const QString& nativeFolder);

// What a download or a conversion leaves free on a file system of `totalBytes`: the larger of
// 64 MiB and 1 % of it. The rest of the machine (the user's own files, the system's logs)
// must go on working while a server or an encoder writes.
qint64 diskMargin(qint64 totalBytes);

// The bytes that may still be written into the folder's file system: the free space less the
// margin, 0 when the space is already under it. Nothing when the reading could not be made.
std::optional<qint64> writableBytes(const std::optional<DiskSpace>& space);

} // namespace platform
