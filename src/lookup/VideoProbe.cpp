#include "lookup/VideoProbe.h"

#include "lookup/PageFetchRoute.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/MessagePump.h"

namespace lookup {

namespace {

const SearchClock*& testClock()
{
    static const SearchClock* clock = nullptr;
    return clock;
}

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
// 0 when the server closes, a failed connection left it at -1) or the time is over. Between
// two looks it sleeps in the event loop until a notification, a timer, a click or the next
// second arrives, so the countdown changes on time and no processor is held.
void waitForReply(
    SearchHost& host, const SearchClock& clock, int seconds, const std::function<bool()>& replaced)
{
    const std::uint32_t start = clock.now();
    for (;;) {
        if (replaced())
            return;
        // Differences of the 32-bit clock stay right when it wraps.
        const std::uint32_t elapsed = clock.now() - start;
        const std::int64_t remaining = seconds - static_cast<std::int64_t>(elapsed / 1000);
        if (remaining <= 0 || host.hSock() <= 0)
            return;
        host.setStatus(host.searchingText() + QStringLiteral("... ") + QString::number(remaining));
        clock.waitForMessages(static_cast<int>(1000 - elapsed % 1000));
    }
}

} // namespace

SearchClock SearchClock::platformClock()
{
    return SearchClock { platform::timeGetTime, platform::waitForMessages };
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

SearchOutcome cmdGet_Click(SearchHost& host)
{
    if (const SearchClock* clock = testClock())
        return cmdGet_Click(host, *clock);
    return cmdGet_Click(host, SearchClock::platformClock());
}

SearchOutcome cmdGet_Click(SearchHost& host, const SearchClock& clock, int seconds)
{
    host.setStatusPanelVisible(true);
    host.setAddEnabled(false);

    const QString address = host.addressText();
    if (address.isEmpty()) {
        platform::MsgBox(
            host.messageBoxes(), host.enterAddressText(), platform::BoxIcon::Information);
        return SearchOutcome::EmptyAddress;
    }
    // The placeholder text fails here too.
    if (!address.toLower().contains(host.siteKey(), Qt::CaseSensitive)) {
        platform::MsgBox(
            host.messageBoxes(), host.badAddressText(), platform::BoxIcon::Information);
        return SearchOutcome::WrongSite;
    }

    const std::uint64_t search = ++latestSearch;
    const auto replaced = [search] { return latestSearch != search; };
    endPreviousFetch(host);
    host.clearReply();
    host.setStatus(connectingText());
    platform::processPendingMessagesOnce(); // so the connecting text is painted
    if (replaced())
        return SearchOutcome::Replaced;

    const PageFetchRoute route = pageFetchRoute(address, host.proxySettings(), host.messageBoxes());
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

void setSearchClockForTesting(const SearchClock* clock)
{
    testClock() = clock;
}

} // namespace lookup
