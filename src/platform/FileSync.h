// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QFileDevice;

namespace platform {

// Has the system write what it still holds of an open file to the disk (fsync), so that a
// rename that follows never leaves a name on an empty or half-written file after a power
// cut. Call flush() first. False when the disk reported an error.
bool syncToDisk(QFileDevice& file);

} // namespace platform
