// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowEntryHost.h"

#include "app/DataArrivalBox.h"
#include "platform/EventWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

namespace app {

// Passes a list entry's reads and writes straight to the window's controls and shared fields, so
// each getter returns what is there at that moment. The parts are held largely by reference and
// must outlive this host; list_ wraps the window's own grid.
WindowEntryHost::WindowEntryHost(const EntryParts& parts)
    : parts_(parts)
    , list_(parts.list)
{
}

QString WindowEntryHost::pageText() const
{
    return parts_.replyBox.text();
}

QString WindowEntryHost::siteKey() const
{
    return parts_.row.siteKey();
}

const std::vector<lookup::SiteRule>& WindowEntryHost::siteRules() const
{
    return parts_.sites;
}

QString WindowEntryHost::addressText() const
{
    return parts_.row.addressText();
}

QString WindowEntryHost::format() const
{
    return parts_.cmbbic.currentText();
}

QString WindowEntryHost::frameSize() const
{
    return parts_.Combo2.currentText();
}

bool WindowEntryHost::soundOn() const
{
    return parts_.Check1.isChecked();
}

QString WindowEntryHost::waitingText() const
{
    return parts_.fields.waitingText;
}

int WindowEntryHost::languageIndex() const
{
    return parts_.fields.languageIndex;
}

QDateTime WindowEntryHost::now() const
{
    return QDateTime::currentDateTime();
}

void WindowEntryHost::selectWebModeDefaults()
{
    parts_.row.Combo1.setCurrentIndex(0);
    parts_.cmbbic.setCurrentIndex(0);
    // Index 2 is the third frame size; with fewer items the box would be left without a current
    // one.
    parts_.Combo2.setCurrentIndex(2);
}

void WindowEntryHost::setAddressText(const QString& text)
{
    parts_.row.txtURL.setText(text);
}

// The whole text must match: "SITE.COM" finds "site.com", "site" does not. Without a match the
// selection stays as it was.
bool WindowEntryHost::selectSiteKey(const QString& key)
{
    // Domain names do not depend on letter case.
    const int index = parts_.row.Combo1.findText(key, Qt::MatchFixedString);
    if (index < 0)
        return false;
    parts_.row.Combo1.setCurrentIndex(index);
    return true;
}

void WindowEntryHost::handlePendingEvents()
{
    // Other slots can run in here, so control values read before the call may be out of date after
    // it.
    platform::handlePendingEvents();
}

void WindowEntryHost::setEntryStamp(const QString& stamp)
{
    // Stored in the window's shared fields, so the stamp outlives this host until another entry
    // overwrites it.
    parts_.fields.entryStamp = stamp;
}

void WindowEntryHost::setStatus(const QString& text)
{
    parts_.row.setStatus(text);
}

void WindowEntryHost::showStatusPanel()
{
    parts_.row.Picture2.show();
}

void WindowEntryHost::enableSearch()
{
    parts_.row.cmdGet.setEnabled(true);
}

void WindowEntryHost::disableAdd()
{
    // WindowQueueHost::takeDown reads this state: once disabled, removing a queue message no
    // longer hides the status panel.
    parts_.row.Command1.setEnabled(false);
}

void WindowEntryHost::clearAddress()
{
    parts_.row.txtURL.clear();
}

void WindowEntryHost::indir()
{
    // Called unchecked: an empty startQueue would throw std::bad_function_call.
    parts_.startQueue();
}

platform::MessageBoxes& WindowEntryHost::messageBoxes()
{
    return parts_.messageBoxes;
}

} // namespace app
