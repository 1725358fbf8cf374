// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ByteRelay.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace support {

namespace {

// Passes bytes between two non-blocking connections on the calling thread. relay empties one end
// into the other with pump, then does the same the other way, and sleeps in poll just when neither
// end has anything left to read. pump relies on writeAll, which waits for a slow receiver, so a
// read block is delivered before the next is read. The wake descriptor is watched in each wait and
// is not read, so it stays readable for other threads.
bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

bool writeAll(RelayEnd& to, const char* data, long size, int wakeFd)
{
    while (size > 0) {
        const long n = to.write(data, size);
        if (n > 0) {
            data += n;
            size -= n;
            continue;
        }
        if (n < 0 && wouldBlock()) {
            // A TLS write may wait for a read as well: either wakes the loop.
            pollfd fds[2] = { { to.fd, POLLIN | POLLOUT, 0 }, { wakeFd, POLLIN, 0 } };
            // The 100 ms limit makes the write be tried again even if neither event is reported.
            if (poll(fds, 2, 100) < 0 && errno != EINTR)
                return false;
            if (fds[1].revents)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

enum class Pumped { Idle, Ended };

// Moves what can be read now from `from` to `to`.
Pumped pump(RelayEnd& from, RelayEnd& to, int wakeFd)
{
    char buffer[16384];
    for (;;) {
        const long n = from.read(buffer, sizeof buffer);
        if (n > 0) {
            // Ended also covers a receiver that failed or a wake during the write, not just the
            // end of `from`.
            if (!writeAll(to, buffer, n, wakeFd))
                return Pumped::Ended;
            continue;
        }
        if (n < 0 && wouldBlock())
            return Pumped::Idle;
        return Pumped::Ended;
    }
}

} // namespace

// The callbacks hold the bare descriptor and do not close it, so the caller must keep it open for
// as long as the end is used.
RelayEnd plainEnd(int fd)
{
    RelayEnd end;
    end.fd = fd;
    end.read = [fd](char* buffer, long size) {
        return static_cast<long>(recv(fd, buffer, static_cast<std::size_t>(size), 0));
    };
    end.write = [fd](const char* data, long size) {
        return static_cast<long>(send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL));
    };
    return end;
}

bool waitFor(int fd, bool forWrite, int wakeFd, int timeoutMs)
{
    pollfd fds[2]
        = { { fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0 }, { wakeFd, POLLIN, 0 } };
    if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
        return false;
    // A timeout also gives true, so a true result does not prove that `fd` is ready.
    return fds[1].revents == 0;
}

RelayStop relay(RelayEnd& first, RelayEnd& second, int wakeFd)
{
    for (;;) {
        if (pump(first, second, wakeFd) == Pumped::Ended)
            return RelayStop::FirstEnded;
        if (pump(second, first, wakeFd) == Pumped::Ended)
            return RelayStop::SecondEnded;
        // Bytes held above the socket do not make its descriptor readable, so poll could sleep
        // while they wait.
        if (first.buffered() || second.buffered())
            continue;
        pollfd fds[3]
            = { { first.fd, POLLIN, 0 }, { second.fd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        if (poll(fds, 3, -1) < 0 && errno != EINTR)
            return RelayStop::Stopped;
        if (fds[2].revents)
            return RelayStop::Stopped;
    }
}

} // namespace support
