// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SidePane.h"

#include "app/AdPaneUpkeep.h"
#include "app/ClickLabel.h"
#include "app/DataArrivalBox.h"
#include "app/SideLinks.h"
#include "platform/widgets/BrowserPane.h"

#include <QLabel>
#include <QTimer>

namespace app {

SidePane::SidePane(const SidePaneParts& parts, const app::Services& services, QObject& window)
    : QObject(&window)
    , parts_(parts)
    , programFolder_(services.programFolder)
    , programFolderUsable_(services.programFolderUsable)
    , connectedState_(services.connectedState)
    , openInShell_(services.openInShell)
    , pickup_(
          SideLinks::handOverFile(programFolder_), *services.messageBoxes, services.openFile,
          [this](const QString& text) { setReplyText(text); },
          [this](const QString& GetWeblink) { addlist(GetWeblink); })
{
    setObjectName(QStringLiteral("SidePane"));
    connect(&parts.Timer1, &QTimer::timeout, this, &SidePane::Timer1_Timer);
    connect(&parts.Timer2, &QTimer::timeout, this, &SidePane::Timer2_Timer);
    connect(&parts.Label11, &ClickLabel::Click, this, &SidePane::Label11_Click);
    connect(&parts.Label2, &ClickLabel::Click, this, &SidePane::Label2_Click);
    connect(&parts.Label6, &ClickLabel::Click, this, &SidePane::Label6_Click);
    connect(&parts.Label8, &ClickLabel::Click, this, &SidePane::Label8_Click);
    connect(&parts.lblhttp, &ClickLabel::Click, this, &SidePane::lblhttp_Click);
    parts.Label6.setText(SideLinks::supportMailAddress());
    // A web page the pane cannot lay out leaves it on the local copy, if there is one. In a
    // folder that is not the user's own, what lies there is not read: the pane stays blank.
    if (programFolderUsable_)
        parts.Webadw.setStandInPage(SideLinks::localAdPage(programFolder_));
}

void SidePane::Timer1_Timer()
{
    AdPaneUpkeep(
        parts_.Webadw, connectedState_(nullptr), programFolderUsable_ ? programFolder_ : QString());
}

void SidePane::Timer2_Timer()
{
    // The marker lies under the status panel, so the blink shows only while the panel is
    // hidden, which a successful search does.
    parts_.Label10.setVisible(parts_.Label10.isHidden());
    // Another user may write in a folder that is not ours: what lies there is not read.
    if (programFolderUsable_)
        pickup_.Run();
}

void SidePane::Label11_Click()
{
    open(SideLinks::helpPage());
}

void SidePane::Label2_Click()
{
    open(SideLinks::productHomePage());
}

void SidePane::Label6_Click()
{
    open(SideLinks::supportMail());
}

void SidePane::Label8_Click()
{
    open(SideLinks::videosFolder());
}

void SidePane::lblhttp_Click()
{
    open(SideLinks::tutorialVideo());
}

void SidePane::open(const QString& target)
{
    // A click that opens nothing must not look like a click that was missed.
    if (!openInShell_(target) && linkNotOpened)
        linkNotOpened();
}

void SidePane::setReplyText(const QString& text)
{
    parts_.replyBox.setText(text);
}

void SidePane::addlist(const QString& GetWeblink)
{
    if (runListEntry)
        runListEntry(GetWeblink);
}

} // namespace app
