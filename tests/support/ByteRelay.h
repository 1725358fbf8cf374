// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Moves bytes both ways between two non-blocking connections until one of them ends, for
// the test servers' tunnels and TLS fronts. Each end reads and writes either the socket
// itself or a TLS session over it.

#include <functional>

namespace support {

struct RelayEnd {
    int fd = -1;
    // Bytes, 0 at the end, -1 with errno EAGAIN when nothing is there yet (any other errno
    // ends the relay).
    std::function<long(char* buffer, long size)> read;
    std::function<long(const char* data, long size)> write;
    // Bytes that arrived and wait above the socket (a TLS session's buffer).
    std::function<bool()> buffered = [] { return false; };
};

// The ends of a plain socket.
RelayEnd plainEnd(int fd);

enum class RelayStop {
    FirstEnded, // `first` ended (or failed)
    SecondEnded,
    Stopped, // `wakeFd` became readable: the server stops
};

// Relays until an end closes or fails, or `wakeFd` becomes readable.
RelayStop relay(RelayEnd& first, RelayEnd& second, int wakeFd);

// Waits until `fd` can be read (or written), or `wakeFd` becomes readable; false for the
// latter.
bool waitFor(int fd, bool forWrite, int wakeFd, int timeoutMs = -1);

} // namespace support
