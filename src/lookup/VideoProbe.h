// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/LCWinsock.h"
#include "lookup/PageReply.h"
#include "lookup/SocketLayer.h"
#include "platform/EventWait.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {
class MessageBoxes;
class RegistrySource;
} // namespace platform

namespace lookup {

// The search behind the search button: checks the typed address against the chosen site,
// fetches the page, waits at most ten seconds with a countdown in the status line, and
// looks in the reply for the player of a supported video site. A redirect is followed (at
// most kMostPageRedirects, to http and https addresses only) within the same ten seconds,
// and the reply box then holds the last page only. A failed search says why after the
// not-found text. A search started while another waits (a second press of the button) ends
// the other's fetch, and the other then changes nothing more.

// What the search reads from the window and does to it. The window implements it over its
// controls and fields; tests hand in a fake. Texts are read when they are used, so a
// language switched during the wait shows at once.
class SearchHost {
public:
    virtual ~SearchHost() = default;

    virtual QString addressText() const = 0; // txtURL, as typed; the search cleans it
    virtual QString siteKey() const = 0; // the site box's current key

    virtual QString enterAddressText() const = 0;
    virtual QString badAddressText() const = 0;
    virtual QString searchingText() const = 0;
    virtual QString foundText() const = 0;
    virtual QString notFoundText() const = 0;
    // Why a search failed, in the language of the interface; empty for no reason.
    virtual QString failureReasonText(const SearchFailureReason& reason) const = 0;

    virtual void setStatus(const QString& text) = 0; // lblStatus
    virtual void setStatusPanelVisible(bool visible) = 0; // Picture2
    virtual void setAddEnabled(bool enabled) = 0; // Command1

    // The window's socket layer: the page fetch's sockets, the socket of the running fetch
    // (hSock) and the search that holds it.
    virtual LCWinsock::SocketLayer& socketLayer() = 0;

    // The reply box (DataArrival) and its handler.
    virtual QString replyText() const = 0;
    virtual void clearReply() = 0;
    virtual LCWinsock::NotifyTarget replyHandler() = 0;
    // Hands over what the handler holds back of a character cut off by the time limit.
    virtual void flushReply() = 0;

    // Where the address checks' message boxes are shown, and a fault of the proxy setting's
    // reading.
    virtual platform::MessageBoxes& messageBoxes() = 0;
    // Where the proxy for the page fetch is read from: the current user's Internet settings.
    virtual const platform::RegistrySource& proxySettings() const = 0;
    // How the page fetch reaches the server: its name lookups and the connect's time-out.
    virtual const LCWinsock::ConnectSettings& connectSettings() const = 0;
};

constexpr int kSearchSeconds = 10;

// The connecting text, the same in every language.
QString connectingText();

// The status line of a failed search: the not-found text and, when there is one, the reason.
QString notFoundStatus(const QString& notFoundText, const QString& reason);

// True when the reply carries one of the four player markers, anywhere (headers included)
// and in exactly this letter case.
bool hasPlayerMarker(const QString& reply);

// True when the reply, with leading and trailing blanks removed, is empty. Only blanks
// count: a reply holding a line end or a tab is not empty.
bool isEmptyReply(const QString& reply);

enum class SearchOutcome {
    EmptyAddress, // a message box asked for an address
    WrongSite, // a message box said the address is not of the chosen site
    NotFound,
    Found,
    // A newer search started while this one waited (a second click on the search button):
    // it ended this one's fetch, and this one changed nothing after that.
    Replaced,
};

// The click of the search button. The wait for the reply counts its seconds on `clock`
// from the moment it starts (tests hand in a clock of their own, so the ten seconds pass
// without being waited for); handlers that run inside the wait cannot lengthen it.
SearchOutcome cmdGet_Click(SearchHost& host,
    platform::WaitClock& clock = platform::WaitClock::system(), int seconds = kSearchSeconds);

} // namespace lookup
