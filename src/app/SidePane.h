// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/HandOverPickup.h"
#include "app/Services.h"

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QTimer;

namespace platform {
class BrowserPane;
}

namespace app {

class ClickLabel;
class DataArrivalBox;

// The parts of the window the side services work on, handed in by the window.
struct SidePaneParts {
    QTimer& Timer1; // the advertising pane's upkeep
    QTimer& Timer2; // the marker's blink and the link pick-up
    platform::BrowserPane& Webadw; // the advertising pane
    QLabel& Label10; // the ">>>" marker
    DataArrivalBox& replyBox; // takes the text of a handed-over page
    ClickLabel& Label11; // help page
    ClickLabel& Label2; // product home page
    ClickLabel& Label6; // mail to support
    ClickLabel& Label8; // videos folder
    ClickLabel& lblhttp; // tutorial video
};

// The small services around the main task: the advertising pane's upkeep (Timer1), the
// ">>>" marker's blink and the link pick-up (Timer2), and the five link labels. It is a
// child of the window and lives as long as it. The program folder holds the hand-over file
// and the advertising page's local copy; the links open through the desktop's opener.
class SidePane : public QObject {
    Q_OBJECT
public:
    // `window` owns the pane and every part.
    SidePane(const SidePaneParts& parts, const app::Services& services, QObject& window);

    HandOverPickup& pickup() { return pickup_; }

    // The list entry the pick-up runs: the window hands in its addlist; tests replace it.
    // Nothing is entered while it is empty.
    std::function<void(const QString&)> runListEntry;
    // Called when the desktop could not open a link's target, so the window can say so.
    std::function<void()> linkNotOpened;

public slots:
    void Timer1_Timer();
    void Timer2_Timer();

    void Label11_Click(); // help page
    void Label2_Click(); // product home page
    void Label6_Click(); // mail to support
    void Label8_Click(); // videos folder
    void lblhttp_Click(); // tutorial video

private:
    void open(const QString& target);
    void setReplyText(const QString& text);
    void addlist(const QString& GetWeblink);

    SidePaneParts parts_;
    const QString programFolder_;
    const bool programFolderUsable_;
    const std::function<bool(std::uint32_t* flags)> connectedState_;
    const std::function<bool(const QString& target)> openInShell_;
    HandOverPickup pickup_;
};

} // namespace app
