// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/UnansweredPort.h"

#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace support {

// Keeps a loopback port silent by filling its listener's queue with one connection of its own that
// is never accepted. Both sockets stay open for the object's lifetime, since closing either would
// undo this. A separate function counts the system's connects still waiting on such a port.
UnansweredPort::UnansweredPort()
    : UnansweredPort("127.0.0.1", 0)
{
}

UnansweredPort::UnansweredPort(const char* address, int port)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof where;
    // With a backlog of 0, Linux still queues one connection. A failure here leaves port_ at 0 and
    // full_ false.
    if (inet_pton(AF_INET, address, &where.sin_addr) != 1
        || ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0
        || ::listen(listener_, 0) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length) != 0)
        return;
    port_ = ntohs(where.sin_port);
    // The one connection the queue takes.
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::connect(filler_, reinterpret_cast<sockaddr*>(&where), sizeof where);
    pollfd wait { filler_, POLLOUT, 0 };
    int error = -1;
    socklen_t size = sizeof error;
    // A non-blocking connect turns writable on failure too, so SO_ERROR decides; `error` starts at
    // -1 so that only a real answer can make it 0.
    full_ = ::poll(&wait, 1, 2000) == 1
        && ::getsockopt(filler_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

UnansweredPort::~UnansweredPort()
{
    if (filler_ >= 0)
        ::close(filler_);
    if (listener_ >= 0)
        ::close(listener_);
}

int unansweredConnectsTo(const char* address, int port)
{
    in_addr wanted {};
    if (inet_pton(AF_INET, address, &wanted) != 1)
        return -1;
    // The table writes an address as the hex of its 32 bits in host order, then the port.
    const QByteArray remote = QByteArray::number(wanted.s_addr, 16).toUpper().rightJustified(8, '0')
        + ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    constexpr const char* kSynSent = "02";
    int count = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 2 is the remote address and field 3 the state. The size check skips the empty
        // piece after the last newline.
        if (fields.size() > 3 && fields[2] == remote && fields[3] == kSynSent)
            ++count;
    }
    return count;
}

} // namespace support
