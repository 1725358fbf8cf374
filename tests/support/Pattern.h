// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/HttpTestServer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace support {

// A stretch of the body BodySource::pattern serves, from byte `offset`, to compare a
// received file or chunk with.
inline QByteArray pattern(std::uint64_t offset, std::size_t count)
{
    return QByteArray::fromStdString(patternBytes(offset, count));
}

} // namespace support
