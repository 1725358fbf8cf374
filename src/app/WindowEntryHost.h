// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/SearchRowControls.h"
#include "app/WindowFields.h"
#include "lookup/ListEntry.h"
#include "queue/DownloadList.h"

#include <functional>

class QCheckBox;

namespace queue {
class FlexGrid;
}

namespace app {

class DataArrivalBox;

// The parts of the window a list entry works on, handed in by the window.
struct EntryParts {
    SearchRowControls row; // the address, the site, the status line and the two buttons
    QComboBox& cmbbic; // output format
    QComboBox& Combo2; // frame size
    QCheckBox& Check1; // sound
    queue::FlexGrid& list; // the download list
    WindowFields& fields; // the waiting text, the language, entryStamp
    DataArrivalBox& replyBox; // the page text
    const std::vector<lookup::SiteRule>& sites; // the sites of the site list
    platform::MessageBoxes& messageBoxes;
    // Starts the queue. The window posts it, so the entry returns at once, and so does
    // whatever ran it (a click, a pass of the loop inside another entry): a download
    // started inside a timer's slot would hold that timer until the list is empty, since Qt
    // does not fire a timer again while its slot runs.
    std::function<void()> startQueue;
};

// The list entry's view of the main window: what it reads from the controls and what it
// does to them. Made for one entry and dropped after it.
class WindowEntryHost : public lookup::ListEntryHost {
public:
    explicit WindowEntryHost(const EntryParts& parts);

    QString pageText() const override;
    QString siteKey() const override;
    const std::vector<lookup::SiteRule>& siteRules() const override;
    QString addressText() const override;
    QString format() const override;
    QString frameSize() const override;
    bool soundOn() const override;
    QString waitingText() const override;
    int languageIndex() const override;
    QDateTime now() const override;

    void selectWebModeDefaults() override;
    void setAddressText(const QString& text) override;
    bool selectSiteKey(const QString& key) override;

    queue::DownloadList& downloadList() override { return list_; }
    void handlePendingEvents() override;
    void setEntryStamp(const QString& stamp) override;

    void setStatus(const QString& text) override;
    void showStatusPanel() override;
    void enableSearch() override;
    void disableAdd() override;
    void clearAddress() override;
    void indir() override;

    platform::MessageBoxes& messageBoxes() override;

private:
    EntryParts parts_;
    queue::DownloadList list_;
};

} // namespace app
