// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/EventWait.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <sys/socket.h>

namespace lookup {

// Name lookup for the page fetch. A lookup never holds the GUI thread: the resolver answers
// through a callback, from any thread and at any time (or never), and the fetch waits for
// the answer in the event loop, with a bound.
namespace LCWinsock {

// One address of a host, IPv4 or IPv6, with port 0.
struct HostAddress {
    sockaddr_storage storage {};
    socklen_t length = 0;

    int family() const { return storage.ss_family; }
};
using HostAddresses = std::vector<HostAddress>;

// Takes the addresses found, in the order they should be tried; none when the name is
// unknown. It may be called on any thread, also long after the fetch gave up waiting;
// calls after the first are ignored.
using ResolveDone = std::function<void(HostAddresses)>;
// Starts the lookup of `name` and returns; the answer goes to `done`.
using NameResolver = std::function<void(const QString& name, ResolveDone done)>;
// A lookup that holds the thread it runs on until it has the answer.
using BlockingLookup = std::function<HostAddresses(const QString& name)>;

// getaddrinfo for IPv4 and IPv6 addresses, in the order the system prefers.
HostAddresses systemLookup(const QString& name);

// Runs each lookup on a thread of its own and hands the answer to `done` from there.
NameResolver threadedResolver(BlockingLookup lookup);

// The machine's resolver: threadedResolver(systemLookup).
NameResolver systemResolver();

// A dotted IPv4 address (as inet_aton reads it, "127.1" included) or an IPv6 address, the
// latter also in brackets. Such addresses never go to the resolver.
std::optional<HostAddress> literalAddress(const QString& host);

// The order in which a connect tries the addresses of a name (RFC 8305, 4): the family of
// the resolver's first address first, then the two families in turn, each family's
// addresses in the resolver's order. A broken family then costs one attempt at a time.
HostAddresses connectOrder(const HostAddresses& addresses);

// The addresses of `host`: a literal one at once, else the answer of `resolver`, waited for
// in the event loop until it comes, `deadline` passes or the lookup is abandoned: whoever
// makes `abandon` hold calls `wakeUp` too (the answer calls it itself). Nothing when the
// name is unknown, empty or holds a NUL, when the lookup was abandoned, or when the wait
// ended without an answer.
HostAddresses lookUpHost(const QString& host, const NameResolver& resolver,
    const platform::Deadline& deadline, const std::function<bool()>& abandon,
    const platform::WakeUp& wakeUp);

} // namespace LCWinsock

} // namespace lookup
