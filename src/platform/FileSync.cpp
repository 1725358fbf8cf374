// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSync.h"

#include <QFileDevice>

#include <unistd.h>

namespace platform {

bool syncToDisk(QFileDevice& file)
{
    // handle() gives -1 for a file that is not open, which counts as failure.
    const int fd = file.handle();
    return fd >= 0 && ::fsync(fd) == 0;
}

} // namespace platform
