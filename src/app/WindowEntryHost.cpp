// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowEntryHost.h"

#include "app/DataArrivalBox.h"
#include "app/DownloadListView.h"
#include "app/frmMain2.h"
#include "platform/EventWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

WindowEntryHost::WindowEntryHost(frmMain2& window)
    : window_(window)
    , list_(window.MSFlexGrid1->grid())
{
}

QString WindowEntryHost::pageText() const
{
    return window_.replyBox().text();
}

QString WindowEntryHost::siteKey() const
{
    return window_.Combo1->currentText();
}

QString WindowEntryHost::addressText() const
{
    return window_.txtURL->text();
}

QString WindowEntryHost::format() const
{
    return window_.cmbbic->currentText();
}

QString WindowEntryHost::frameSize() const
{
    return window_.Combo2->currentText();
}

bool WindowEntryHost::soundOn() const
{
    return window_.Check1->isChecked();
}

QString WindowEntryHost::waitingText() const
{
    return window_.waitingText;
}

int WindowEntryHost::languageIndex() const
{
    return window_.languageIndex;
}

QDateTime WindowEntryHost::now() const
{
    return QDateTime::currentDateTime();
}

void WindowEntryHost::selectWebModeDefaults()
{
    window_.Combo1->setCurrentIndex(0);
    window_.cmbbic->setCurrentIndex(0);
    window_.Combo2->setCurrentIndex(2);
}

void WindowEntryHost::setAddressText(const QString& text)
{
    window_.txtURL->setText(text);
}

bool WindowEntryHost::selectSiteKey(const QString& key)
{
    // Domain names do not depend on letter case.
    const int index = window_.Combo1->findText(key, Qt::MatchFixedString);
    if (index < 0)
        return false;
    window_.Combo1->setCurrentIndex(index);
    return true;
}

void WindowEntryHost::handlePendingEvents()
{
    platform::handlePendingEvents();
}

void WindowEntryHost::setEntryStamp(const QString& stamp)
{
    window_.entryStamp = stamp;
}

void WindowEntryHost::setStatus(const QString& text)
{
    window_.lblStatus->setText(text);
}

void WindowEntryHost::showStatusPanel()
{
    window_.Picture2->show();
}

void WindowEntryHost::enableSearch()
{
    window_.cmdGet->setEnabled(true);
}

void WindowEntryHost::disableAdd()
{
    window_.Command1->setEnabled(false);
}

void WindowEntryHost::clearAddress()
{
    window_.txtURL->clear();
}

void WindowEntryHost::indir()
{
    // The queue starts from a posted call, so the entry returns at once, and so does
    // whatever ran it (a click, a pass of the loop inside another entry). A download started
    // inside a timer's slot would hold that timer until the list is empty: Qt does not fire
    // a timer again while its slot runs.
    frmMain2* window = &window_;
    QMetaObject::invokeMethod(
        window, [window] { window->indir(); }, Qt::QueuedConnection);
}

platform::MessageBoxes& WindowEntryHost::messageBoxes()
{
    return *window_.services().messageBoxes;
}
