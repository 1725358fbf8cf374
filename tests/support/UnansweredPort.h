// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace support {

// A listener on a loopback address that never accepts and whose queue is already full: the
// kernel drops further connection requests, so a connect to it is never answered, as with a
// host that drops every packet (a broken route).
class UnansweredPort {
public:
    // On 127.0.0.1 at a port the kernel chooses.
    UnansweredPort();
    // On `address` (dotted IPv4, e.g. "127.0.0.2") at `port`: beside a server on 127.0.0.1
    // at the same port, one name can then give a dead address and a live one.
    UnansweredPort(const char* address, int port);
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    // True when the queue is full, so that connects really go unanswered.
    bool full() const { return full_; }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
    bool full_ = false;
};

// Connects of this system that wait for an answer from `address` (dotted IPv4) at `port`,
// from the kernel's table of TCP sockets (state SYN-SENT); -1 when the table cannot be read.
int unansweredConnectsTo(const char* address, int port);

} // namespace support
