// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace support {

// "127.0.0.1:PORT" for a loopback port that nothing listens on: a connection there is
// refused at once.
QByteArray closedLoopbackAddress();

} // namespace support
