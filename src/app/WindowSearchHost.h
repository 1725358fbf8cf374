// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/VideoProbe.h"

class frmMain2;

// The search's view of the main window: the address box, the site list, the status panel
// and its line, the add button, the socket layer (hSock) and the reply box with its handler. Made
// for one search and dropped after it.
class WindowSearchHost : public lookup::SearchHost {
public:
    explicit WindowSearchHost(frmMain2& window);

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

    LCWinsock::SocketLayer& socketLayer() override;

    QString replyText() const override;
    void clearReply() override;
    LCWinsock::NotifyTarget replyHandler() override;
    void flushReply() override;

    platform::MessageBoxes& messageBoxes() override;
    const platform::RegistrySource& proxySettings() const override;
    const LCWinsock::ConnectSettings& connectSettings() const override;

private:
    frmMain2& window_;
};
