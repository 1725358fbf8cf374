// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace support {

// The accept loop of a test server's own thread: hands each connection on `listenFd`
// (non-blocking, closed on exec) to `accepted`, until `stopping` is set or `wakeFd` becomes
// readable, which is how the server's stop reaches a thread blocked in poll.
template <typename OnConnection>
void acceptUntilWoken(
    int listenFd, int wakeFd, const std::atomic<bool>& stopping, OnConnection&& accepted)
{
    while (!stopping) {
        pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            accepted(fd);
    }
}

} // namespace support
