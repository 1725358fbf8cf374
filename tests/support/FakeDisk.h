// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DiskSpace.h"

#include <QString>

#include <memory>

namespace support {

// A disk of a size the test chooses, handed to what reads the free space instead of the
// machine's: it says what it has free, and counts how often it was asked and about which
// folder. A shared state, so the reading can be copied into a service and still be steered.
struct FakeDisk {
    qint64 available = 0;
    qint64 total = 0;
    int reads = 0;
    QString lastFolder;

    static std::shared_ptr<FakeDisk> of(qint64 available, qint64 total)
    {
        auto disk = std::make_shared<FakeDisk>();
        disk->available = available;
        disk->total = total;
        return disk;
    }

    static platform::DiskSpaceReading readingOf(std::shared_ptr<FakeDisk> disk)
    {
        return [disk](const QString& folder) -> std::optional<platform::DiskSpace> {
            ++disk->reads;
            disk->lastFolder = folder;
            return platform::DiskSpace { disk->available, disk->total };
        };
    }
};

} // namespace support
