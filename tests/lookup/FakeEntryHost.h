// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/ListEntry.h"
#include "lookup/SiteRules.h"
#include "platform/MessageBoxes.h"
#include "queue/DownloadList.h"
#include "queue/FlexGrid.h"
#include "queue/makeflx.h"

#include <QStringList>
#include <functional>

// The window as the list entry sees it: plain fields for the controls and a real list table.
struct FakeEntryHost : lookup::ListEntryHost {
    // The grid and the list built from it exist before this body runs, because members are made in
    // the order they are declared. Keep grid above list.
    FakeEntryHost()
    {
        setUpDownloadListTable(grid);
        makeflx(grid);
    }

    QString page;
    QString site = QStringLiteral("youtube.com");
    // A vector of its own, so a test can change the rules for one host without touching those of
    // another.
    std::vector<lookup::SiteRule> sites = lookup::siteRules(); // of the site box
    QString address = QStringLiteral("http://www.youtube.com/watch?v=abc");
    QString formatText = QStringLiteral(".avi");
    QString size = QStringLiteral("640x480");
    bool sound = true;
    QString waiting = QStringLiteral("bekliyor");
    int language = 0;
    // A fixed time keeps what is made from now() the same on each run.
    QDateTime clock = QDateTime(QDate(2024, 1, 31), QTime(14, 30, 5));

    queue::FlexGrid grid;
    queue::DownloadList list { grid };
    // Run by handlePendingEvents, so a test can change the host in the middle of the entry's work,
    // as a user's click would.
    std::function<void()> duringPass;

    // What the entry did.
    QString stamp;
    QString status;
    bool statusPanelShown = false;
    bool searchEnabled = false;
    bool addDisabled = false;
    bool addressCleared = false;
    bool webDefaultsSelected = false;
    // Counters, not flags, so a test can tell one call from two.
    int passes = 0;
    int queueStarts = 0;

    // These getters read the fields at the moment of the call, so a change made in duringPass is
    // seen by the next one.
    QString pageText() const override { return page; }
    QString siteKey() const override { return site; }
    const std::vector<lookup::SiteRule>& siteRules() const override { return sites; }
    QString addressText() const override { return address; }
    QString format() const override { return formatText; }
    QString frameSize() const override { return size; }
    bool soundOn() const override { return sound; }
    QString waitingText() const override { return waiting; }
    int languageIndex() const override { return language; }
    QDateTime now() const override { return clock; }

    void selectWebModeDefaults() override
    {
        // The format and size differ from the starting .avi and 640x480, so a test can see from
        // them that the defaults were applied.
        webDefaultsSelected = true;
        site = QStringLiteral("youtube.com");
        formatText = QStringLiteral(".mpeg");
        size = QStringLiteral("320x240");
    }
    void setAddressText(const QString& text) override { address = text; }
    bool selectSiteKey(const QString& key) override
    {
        // The first rule that matches without regard to case wins, and site takes the rule's own
        // spelling. With no match site stays as it was.
        for (const lookup::SiteRule& rule : sites)
            if (key.compare(QLatin1String(rule.key), Qt::CaseInsensitive) == 0) {
                site = QLatin1String(rule.key);
                return true;
            }
        return false;
    }

    queue::DownloadList& downloadList() override { return list; }
    void handlePendingEvents() override
    {
        // Counted before the callback, which therefore sees 1 during the first pass.
        ++passes;
        if (duringPass)
            duringPass();
    }
    void setEntryStamp(const QString& s) override { stamp = s; }
    void setStatus(const QString& text) override { status = text; }
    void showStatusPanel() override { statusPanelShown = true; }
    void enableSearch() override { searchEnabled = true; }
    void disableAdd() override { addDisabled = true; }
    void clearAddress() override
    {
        // The flag tells this call from setAddressText with an empty text, which leaves the same
        // address.
        addressCleared = true;
        address.clear();
    }
    void indir() override { ++queueStarts; }

    // The boxes the entry raised, in order.
    platform::HeldMessageBoxes raised;
    platform::MessageBoxes& messageBoxes() override { return raised; }
};
