// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/VideoProbe.h"

#include "lookup/PageFetchRoute.h"
#include "lookup/TypedAddress.h"
#include "platform/MessageBoxes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace lookup {

#endif

namespace {

// Counts down in whole seconds until the fetch ends (the reply handler drops the socket to
// 0 when the server closes, a failed connection left it at -1) or `end` passes. The end is
// a deadline fixed when the first request went out, so a handler that runs inside the wait
// (a second search, a hand-over, a message box) may use it up but never lengthen it, and a
// redirect's hops share it. It sleeps in the event loop, handling what arrives, until the
// next second is due or it is woken: by the reply's end (see replyTarget) or by a newer
// search. So the countdown changes on time and no processor is held.
void waitForReply(
    SearchHost& host, const platform::Deadline& end, const LCWinsock::SocketLayer::FetchHold& hold)
{
    constexpr qint64 kSecond = 1000;
    const LCWinsock::SocketLayer& layer = host.socketLayer();
    for (;;) {
        hold.wakeUp().rearm();
        if (hold.replaced() || layer.hSock <= 0 || end.passed())
            return;
        const qint64 left = end.remaining();
        const qint64 secondsLeft = (left + kSecond - 1) / kSecond;
        host.setStatus(
            host.searchingText() + QStringLiteral("... ") + QString::number(secondsLeft));
        // Until the count drops by one.
        const platform::Deadline nextSecond
            = platform::Deadline::in(left - (secondsLeft - 1) * kSecond, end.clock());
        platform::EventWait(nextSecond, hold.wakeUp()).run();
    }
}

// The reply handler of the window, followed by the search's wake-up once the handler has
// ended the fetch (the server closed, or the reply reached its limit).
LCWinsock::NotifyTarget replyTarget(SearchHost& host, const LCWinsock::SocketLayer::FetchHold& hold)
{
    const LCWinsock::SocketLayer& layer = host.socketLayer();
    return [handler = host.replyHandler(), wakeUp = hold.wakeUp(), &layer] {
        handler();
        if (layer.hSock <= 0)
            wakeUp();
    };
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
    int seconds, const LCWinsock::SocketLayer::FetchHold& hold)
{
    const auto replaced = [&hold] { return hold.replaced(); };
    std::optional<platform::Deadline> end;
    LCWinsock::SocketLayer& layer = host.socketLayer();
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
        const int socket
            = layer.SendHttpRequest(current, QStringLiteral("GET"), replyTarget(host, hold),
                route.proxy, QString(), route.login, route.secureProxy, settings);
        // Replaced while connecting: the newer search gave this connect up already.
        if (replaced())
            return { true, std::nullopt };
        layer.hSock = socket;
        if (socket == -1)
            return { false, connectFailureReason(layer.lastConnectError()) };
        if (!end)
            end = platform::Deadline::in(std::max(0, seconds) * qint64(1000), clock);
        waitForReply(host, *end, hold);
        if (replaced())
            return { true, std::nullopt };
        // The time ran out with the connection open: what came is the answer.
        if (layer.hSock > 0)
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

namespace {

// Every marker holds a '?' or a '2' at a place of its own: "?izle=" and "swf?file=" and
// "player2.swf?" their '?' at 0, 3 and 11, "videoplayer2.swf" its '2' at 11. So one pass
// over the reply that stops at those two letters finds every marker, where a search per
// marker would read a page of megabytes four times over.
bool markerAround(QStringView text, qsizetype at)
{
    const auto holds = [text](qsizetype start, QLatin1StringView marker) {
        return start >= 0 && start + marker.size() <= text.size()
            && text.sliced(start, marker.size()) == marker;
    };
    if (text[at] == u'?')
        return holds(at, QLatin1StringView("?izle="))
            || holds(at - 3, QLatin1StringView("swf?file="))
            || holds(at - 11, QLatin1StringView("player2.swf?"));
    return holds(at - 11, QLatin1StringView("videoplayer2.swf"));
}

} // namespace

bool hasPlayerMarker(const QString& reply)
{
    const QStringView text(reply);
    const char16_t* const p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight letters at a time: a bit pair in the mask for each '?' or '2' among them.
    const __m128i question = _mm_set1_epi16('?');
    const __m128i two = _mm_set1_epi16('2');
    for (; i + 8 <= n; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(eight, question), _mm_cmpeq_epi16(eight, two))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (markerAround(text, i + bit / 2))
                return true;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i < n; ++i) {
        if ((p[i] == u'?' || p[i] == u'2') && markerAround(text, i))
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

    // A click that stops at the address checks above starts no fetch and leaves a running
    // search alone. From here on this search holds the fetch: the one before it ends, and
    // the search it belonged to, waiting in the event loop under this one, finds itself
    // replaced when it runs again and judges nothing.
    LCWinsock::SocketLayer& layer = host.socketLayer();
    const LCWinsock::SocketLayer::FetchHold hold = layer.takeOverFetch();
    const auto replaced = [&hold] { return hold.replaced(); };
    host.clearReply();
    host.setStatus(connectingText());
    platform::handlePendingEvents(); // so the connecting text is painted
    if (replaced())
        return SearchOutcome::Replaced;

    const PageFetch fetched = fetchPage(host, address, clock, seconds, hold);
    if (fetched.replaced)
        return SearchOutcome::Replaced;

    host.setStatus(host.foundText());
    if (layer.hSock > 0)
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
    if (layer.hSock > 0)
        layer.closesocket(layer.hSock);
    return found ? SearchOutcome::Found : SearchOutcome::NotFound;
}

} // namespace lookup
