// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace download {

// The two header values of a response the download control reads numbers from. The server
// writes them, so any text may come.

// "Content-Length" as a whole number: blanks around it allowed, a sign allowed, nothing
// else; nothing for a number outside 64 bits.
std::optional<qint64> contentLength(const QString& value);

// The first byte of a "Content-Range" value, "bytes <first>-<last>/<size>" (the unit in any
// letter case, blanks around <first> allowed); nothing when the value does not begin so.
std::optional<qint64> contentRangeFirst(const QString& value);

} // namespace download
