// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// Seconds since local midnight, single precision, as the download control measures its
// transfer times. It falls back to 0 at midnight, so a transfer running across midnight sees
// the time go backwards; the control's rate and time-left texts rely on that behaviour.
float timeOfDay();

} // namespace platform
