// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowSearchHost.h"

#include "app/DataArrivalBox.h"
#include "app/FailureTexts.h"
#include "app/frmMain2.h"
#include "lookup/ReplyReceiver.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

WindowSearchHost::WindowSearchHost(frmMain2& window)
    : window_(window)
{
}

QString WindowSearchHost::addressText() const
{
    return window_.txtURL->text();
}

QString WindowSearchHost::siteKey() const
{
    return window_.Combo1->currentText();
}

QString WindowSearchHost::enterAddressText() const
{
    return window_.enterAddressText;
}

QString WindowSearchHost::badAddressText() const
{
    return window_.badAddressText;
}

QString WindowSearchHost::searchingText() const
{
    return window_.searchingText;
}

QString WindowSearchHost::foundText() const
{
    return window_.foundText;
}

QString WindowSearchHost::notFoundText() const
{
    return window_.notFoundText;
}

QString WindowSearchHost::failureReasonText(const lookup::SearchFailureReason& reason) const
{
    return languages::searchFailureReason(reason, window_.languageIndex);
}

void WindowSearchHost::setStatus(const QString& text)
{
    // The countdown writes its line on every pass of the wait; only a change is drawn.
    if (window_.lblStatus->text() != text)
        window_.lblStatus->setText(text);
}

void WindowSearchHost::setStatusPanelVisible(bool visible)
{
    window_.Picture2->setVisible(visible);
}

void WindowSearchHost::setAddEnabled(bool enabled)
{
    window_.Command1->setEnabled(enabled);
}

LCWinsock::SocketLayer& WindowSearchHost::socketLayer()
{
    return window_.socketLayer();
}

QString WindowSearchHost::replyText() const
{
    return window_.replyBox().text();
}

void WindowSearchHost::clearReply()
{
    window_.replyBox().setText(QString());
}

LCWinsock::NotifyTarget WindowSearchHost::replyHandler()
{
    return window_.replyReceiver().notifyTarget();
}

void WindowSearchHost::flushReply()
{
    window_.replyReceiver().flush();
}

platform::MessageBoxes& WindowSearchHost::messageBoxes()
{
    return *window_.services().messageBoxes;
}

const platform::RegistrySource& WindowSearchHost::proxySettings() const
{
    return *window_.services().proxySettings;
}

const LCWinsock::ConnectSettings& WindowSearchHost::connectSettings() const
{
    return window_.services().pageFetch;
}
