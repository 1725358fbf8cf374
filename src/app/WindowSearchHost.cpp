// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowSearchHost.h"

#include "app/DataArrivalBox.h"
#include "app/FailureTexts.h"
#include "lookup/ReplyReceiver.h"

#include <QFrame>
#include <QPushButton>

namespace app {

// Passes a search's requests on to the window's controls, texts, sockets and services, so the
// search works through the SearchHost interface alone. The window builds one in its cmdGet_Click
// and hands it to lookup::cmdGet_Click. The parts are copied, but they hold references, as
// services_ does, so what they refer to must outlive the search.
WindowSearchHost::WindowSearchHost(const SearchParts& parts, const app::Services& services)
    : parts_(parts)
    , services_(services)
{
}

QString WindowSearchHost::addressText() const
{
    return parts_.row.addressText();
}

QString WindowSearchHost::siteKey() const
{
    return parts_.row.siteKey();
}

QString WindowSearchHost::enterAddressText() const
{
    // Read from the fields at each call, so a change to them during a search shows in the next
    // text asked for.
    return parts_.fields.enterAddressText;
}

QString WindowSearchHost::badAddressText() const
{
    return parts_.fields.badAddressText;
}

QString WindowSearchHost::searchingText() const
{
    return parts_.fields.searchingText;
}

QString WindowSearchHost::foundText() const
{
    return parts_.fields.foundText;
}

QString WindowSearchHost::notFoundText() const
{
    return parts_.fields.notFoundText;
}

QString WindowSearchHost::failureReasonText(const lookup::SearchFailureReason& reason) const
{
    return languages::searchFailureReason(reason, parts_.fields.languageIndex);
}

void WindowSearchHost::setStatus(const QString& text)
{
    parts_.row.setStatus(text);
}

void WindowSearchHost::setStatusPanelVisible(bool visible)
{
    // The panel lies over the option row: showing it covers those controls, hiding it uncovers
    // them.
    parts_.row.Picture2.setVisible(visible);
}

void WindowSearchHost::setAddEnabled(bool enabled)
{
    // A change of the address text disables the button again, so a found video must be added
    // before that.
    parts_.row.Command1.setEnabled(enabled);
}

lookup::LCWinsock::SocketLayer& WindowSearchHost::socketLayer()
{
    return parts_.socketLayer;
}

QString WindowSearchHost::replyText() const
{
    return parts_.replyBox.text();
}

void WindowSearchHost::clearReply()
{
    parts_.replyBox.setText(QString());
}

lookup::LCWinsock::NotifyTarget WindowSearchHost::replyHandler()
{
    return parts_.replyReceiver.notifyTarget();
}

void WindowSearchHost::flushReply()
{
    parts_.replyReceiver.flush();
}

platform::MessageBoxes& WindowSearchHost::messageBoxes()
{
    // Dereferenced without a test, so the pointer must be set before a search asks for it.
    return *services_.messageBoxes;
}

const platform::RegistrySource& WindowSearchHost::proxySettings() const
{
    return *services_.proxySettings;
}

const lookup::LCWinsock::ConnectSettings& WindowSearchHost::connectSettings() const
{
    return services_.pageFetch;
}

} // namespace app
