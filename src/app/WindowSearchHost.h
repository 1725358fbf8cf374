// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/SearchRowControls.h"
#include "app/Services.h"
#include "app/WindowFields.h"
#include "lookup/SocketLayer.h"
#include "lookup/VideoProbe.h"

namespace lookup {
class ReplyReceiver;
}

namespace app {

class DataArrivalBox;

// The parts of the window a search works on, handed in by the window.
struct SearchParts {
    SearchRowControls row; // the address, the site, the status line and the add button
    const WindowFields& fields; // the texts of the language
    lookup::LCWinsock::SocketLayer& socketLayer; // the page fetch's sockets, hSock among them
    DataArrivalBox& replyBox; // DataArrival's text
    lookup::ReplyReceiver& replyReceiver; // DataArrival's reply handler
};

// The search's view of the main window. Made for one search and dropped after it.
class WindowSearchHost : public lookup::SearchHost {
public:
    WindowSearchHost(const SearchParts& parts, const app::Services& services);

    QString addressText() const override;
    QString siteKey() const override;

    QString enterAddressText() const override;
    QString badAddressText() const override;
    QString searchingText() const override;
    QString foundText() const override;
    QString notFoundText() const override;
    QString failureReasonText(const lookup::SearchFailureReason& reason) const override;

    void setStatus(const QString& text) override;
    void setStatusPanelVisible(bool visible) override;
    void setAddEnabled(bool enabled) override;

    lookup::LCWinsock::SocketLayer& socketLayer() override;

    QString replyText() const override;
    void clearReply() override;
    lookup::LCWinsock::NotifyTarget replyHandler() override;
    void flushReply() override;

    platform::MessageBoxes& messageBoxes() override;
    const platform::RegistrySource& proxySettings() const override;
    const lookup::LCWinsock::ConnectSettings& connectSettings() const override;

private:
    SearchParts parts_;
    const app::Services& services_;
};

} // namespace app
