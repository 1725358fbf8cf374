// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/VideoProbe.h"

#include "lookup/PageFetchRoute.h"
#include "lookup/TypedAddress.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

namespace lookup {

namespace {

// Counts the searches that started a fetch. A search is current until the next one starts.
std::uint64_t latestSearch = 0;

// A new search ends the fetch of the one before (a click that stops at the address checks
// starts no fetch and leaves a running search alone): a lookup or connect it still waits for is
// given up, its socket is closed (its notifications end with it) and the handler drops
// what it held back of it. The search it belonged to is waiting in the event loop under this
// one; it finds itself replaced when it runs again and judges nothing.
void endPreviousFetch(SearchHost& host)
{
    LCWinsock::CancelConnects();
    if (host.hSock() > 0)
        LCWinsock::closesocket(host.hSock());
    host.setHSock(0);
}

// Counts down in whole seconds until the fetch ends (the reply handler drops the socket to
// 0 when the server closes, a failed connection left it at -1) or `end` passes. The end is
// a deadline fixed when the first request went out, so a handler that runs inside the wait
// (a second search, a hand-over, a message box) may use it up but never lengthen it, and a
// redirect's hops share it. Between two looks it sleeps in the event loop until a
// notification, a timer, a click or the next second arrives, so the countdown changes on
// time and no processor is held.
void waitForReply(
    SearchHost& host, const platform::Deadline& end, const std::function<bool()>& replaced)
{
    constexpr qint64 kSecond = 1000;
    const auto fetchOver = [&] { return replaced() || host.hSock() <= 0; };
    while (!fetchOver() && !end.passed()) {
        const qint64 left = end.remaining();
        const qint64 secondsLeft = (left + kSecond - 1) / kSecond;
        host.setStatus(
            host.searchingText() + QStringLiteral("... ") + QString::number(secondsLeft));
        // Until the count drops by one.
        const platform::Deadline nextSecond
            = platform::Deadline::in(left - (secondsLeft - 1) * kSecond, end.clock());
        platform::EventWait(nextSecond, fetchOver).turn(platform::EventWait::kNoTurn).run();
    }
}

struct PageFetch {
    bool replaced = false;
    // Set when a connect failed: the fetch has no page, and this is why.
    std::optional<SearchFailureReason> connectFailure;
};

// Fetches the page, hop by hop while the server redirects, into the reply box, which holds
// the last hop's reply. The ten seconds start when the first request has gone out and cover
// every later hop, its connect included.
PageFetch fetchPage(SearchHost& host, const QString& address, platform::WaitClock& clock,
    int seconds, const std::function<bool()>& replaced)
{
    std::optional<platform::Deadline> end;
    QString current = address;
    for (int redirects = 0;; ++redirects) {
        const PageFetchRoute route
            = pageFetchRoute(current, host.proxySettings(), host.messageBoxes());
        LCWinsock::ConnectSettings settings = host.connectSettings();
        if (end) {
            if (end->passed())
                return { false, SearchFailureReason { SearchFailure::NoAnswer } };
            settings.timeoutMs = static_cast<int>(
                std::min<qint64>(settings.timeoutMs, std::max<qint64>(1, end->remaining())));
        }
        const int socket = LCWinsock::SendHttpRequest(current, QStringLiteral("GET"),
            host.replyHandler(), route.proxy, QString(), route.login, route.secureProxy, settings);
        // Replaced while connecting: the newer search gave this connect up already.
        if (replaced())
            return { true, std::nullopt };
        host.setHSock(socket);
        if (socket == -1)
            return { false, connectFailureReason(LCWinsock::lastConnectError()) };
        if (!end)
            end = platform::Deadline::in(std::max(0, seconds) * qint64(1000), clock);
        waitForReply(host, *end, replaced);
        if (replaced())
            return { true, std::nullopt };
        // The time ran out with the connection open: what came is the answer.
        if (host.hSock() > 0)
            return {};
        const std::optional<QString> next = redirectOf(host.replyText(), current);
        if (!next || redirects == kMostPageRedirects)
            return {};
        host.clearReply();
        current = *next;
    }
}

} // namespace

QString notFoundStatus(const QString& notFoundText, const QString& reason)
{
    return reason.isEmpty() ? notFoundText : notFoundText + QStringLiteral(": ") + reason;
}

QString connectingText()
{
    return QStringLiteral("Ba\u011flant\u0131 kurulmaya \u00e7al\u0131\u015f\u0131yor....");
}

bool isEmptyReply(const QString& reply)
{
    for (const QChar c : reply) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

bool hasPlayerMarker(const QString& reply)
{
    static const QLatin1String markers[] = {
        QLatin1String("?izle="),
        QLatin1String("videoplayer2.swf"),
        QLatin1String("swf?file="),
        QLatin1String("player2.swf?"),
    };
    for (const QLatin1String& marker : markers) {
        if (reply.contains(marker, Qt::CaseSensitive))
            return true;
    }
    return false;
}

SearchOutcome cmdGet_Click(SearchHost& host, platform::WaitClock& clock, int seconds)
{
    host.setStatusPanelVisible(true);
    host.setAddEnabled(false);

    const QString address = cleanedAddress(host.addressText());
    if (address.isEmpty()) {
        platform::MsgBox(
            host.messageBoxes(), host.enterAddressText(), platform::BoxIcon::Information);
        return SearchOutcome::EmptyAddress;
    }
    // The placeholder text fails here too, and so does a control character, which would go
    // into the request as it stands.
    if (holdsControlCharacter(address)
        || !address.toLower().contains(host.siteKey(), Qt::CaseSensitive)) {
        platform::MsgBox(
            host.messageBoxes(), host.badAddressText(), platform::BoxIcon::Information);
        return SearchOutcome::WrongSite;
    }

    const std::uint64_t search = ++latestSearch;
    const auto replaced = [search] { return latestSearch != search; };
    endPreviousFetch(host);
    host.clearReply();
    host.setStatus(connectingText());
    platform::handlePendingEvents(); // so the connecting text is painted
    if (replaced())
        return SearchOutcome::Replaced;

    const PageFetch fetched = fetchPage(host, address, clock, seconds, replaced);
    if (fetched.replaced)
        return SearchOutcome::Replaced;

    host.setStatus(host.foundText());
    if (host.hSock() > 0)
        host.flushReply();
    const QString reply = host.replyText();
    const bool found = !isEmptyReply(reply) && hasPlayerMarker(reply);
    if (found) {
        host.setAddEnabled(true);
        host.setStatusPanelVisible(false);
    } else {
        const SearchFailureReason reason
            = fetched.connectFailure.value_or(replyFailureReason(reply));
        host.setStatus(notFoundStatus(host.notFoundText(), host.failureReasonText(reason)));
    }

    // The time ran out with the connection still open: what comes later is not read.
    // hSock keeps the number until the next search or the close; the socket module leaves
    // a number alone that is no longer one of its open sockets.
    if (host.hSock() > 0)
        LCWinsock::closesocket(host.hSock());
    return found ? SearchOutcome::Found : SearchOutcome::NotFound;
}

} // namespace lookup
