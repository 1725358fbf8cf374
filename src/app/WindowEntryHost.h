// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/ListEntry.h"
#include "queue/DownloadList.h"

class frmMain2;

// The list entry's view of the main window: what it reads from the controls and what it
// does to them. Made for one entry and dropped after it.
class WindowEntryHost : public lookup::ListEntryHost {
public:
    explicit WindowEntryHost(frmMain2& window);

    QString pageText() const override;
    QString siteKey() const override;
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

    DownloadList& downloadList() override { return list_; }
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
    frmMain2& window_;
    DownloadList list_;
};
