// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/LCWinsock.h"

#include <QString>

#include <optional>

namespace lookup {

// What the search reads of a page reply besides its player, and why a search failed. The
// reply is the whole text the server sent (status line, header lines, body), as decoded;
// nothing in it is trusted.

// Redirects the page fetch follows for one search; one more is the answer.
constexpr int kMostPageRedirects = 10;

// The status code of the reply's status line ("HTTP/1.0 404 Not Found" gives 404); 0 when
// the reply does not begin with one.
int replyStatus(const QString& reply);

// Where a redirect (301, 302, 303, 307 or 308 with a Location) sends the fetch: the Location
// resolved against `address` (an address without a scheme is an http one) as the stream
// transfer resolves it; nothing for another reply, or when it leads anywhere but to an http
// or https address.
std::optional<QString> redirectOf(const QString& reply, const QString& address);

enum class SearchFailure {
    Unknown, // no reason to give (an address the client cannot split)
    NoPlayer, // the page came, but without a supported player
    ServerRefused, // the server (or the proxy's tunnel) answered with an error (status)
    ConnectionRefused, // the server refused the connection
    NameNotFound, // the server's name is not known
    NoAnswer, // nothing came in time
    CertificateRefused, // the certificate did not pass the check
    SecureConnectionFailed, // TLS could not be spoken with the server
};

struct SearchFailureReason {
    SearchFailure kind = SearchFailure::Unknown;
    int status = 0; // ServerRefused
};

// Why a fetch whose connect failed has no page.
SearchFailureReason connectFailureReason(const LCWinsock::ConnectError& error);

// Why a reply that holds no player fails: nothing but blanks is no answer, an answer from
// 300 on (an error, a redirect not followed) a refusal with its status, anything else a page
// without a player.
SearchFailureReason replyFailureReason(const QString& reply);

} // namespace lookup
