// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/VideoProbe.h"

#include "lookup/PageFetchRoute.h"
#include "lookup/TypedAddress.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cstdint>
#include <functional>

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
// 0 when the server closes, a failed connection left it at -1) or the time is over. The time
// is a deadline fixed when the wait starts, so a handler that runs inside it (a second
// search, a hand-over, a message box) may use it up but never lengthen it. Between two
// looks it sleeps in the event loop until a notification, a timer, a click or the next
// second arrives, so the countdown changes on time and no processor is held.
void waitForReply(SearchHost& host, platform::WaitClock& clock, int seconds,
    const std::function<bool()>& replaced)
{
    constexpr qint64 kSecond = 1000;
    const platform::Deadline end = platform::Deadline::in(std::max(0, seconds) * kSecond, clock);
    const auto fetchOver = [&] { return replaced() || host.hSock() <= 0; };
    while (!fetchOver() && !end.passed()) {
        const qint64 left = end.remaining();
        const qint64 secondsLeft = (left + kSecond - 1) / kSecond;
        host.setStatus(
            host.searchingText() + QStringLiteral("... ") + QString::number(secondsLeft));
        // Until the count drops by one.
        const platform::Deadline nextSecond
            = platform::Deadline::in(left - (secondsLeft - 1) * kSecond, clock);
        platform::EventWait(nextSecond, fetchOver).turn(platform::EventWait::kNoTurn).run();
    }
}

} // namespace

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

    const PageFetchRoute route = pageFetchRoute(address, host.proxySettings(), host.messageBoxes());
    if (route.secureProxy) {
        host.setStatus(secureProxyRefusedText(host.languageIndex()));
        return SearchOutcome::ProxyRefused;
    }
    const int socket = LCWinsock::SendHttpRequest(address, QStringLiteral("GET"),
        host.replyHandler(), route.proxy, QString(), route.login, host.connectSettings());
    // Replaced while connecting: the newer search gave this connect up already.
    if (replaced())
        return SearchOutcome::Replaced;
    host.setHSock(socket);
    waitForReply(host, clock, seconds, replaced);
    if (replaced())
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
        host.setStatus(host.notFoundText());
    }

    // The time ran out with the connection still open: what comes later is not read.
    // hSock keeps the number until the next search or the close; the socket module leaves
    // a number alone that is no longer one of its open sockets.
    if (host.hSock() > 0)
        LCWinsock::closesocket(host.hSock());
    return found ? SearchOutcome::Found : SearchOutcome::NotFound;
}

} // namespace lookup
