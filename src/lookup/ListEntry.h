// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lookup/SiteRules.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace platform {
class MessageBoxes;
}

namespace queue {
class DownloadList;
}

namespace lookup {

// The list entry: from the page text in the reply box to one new row of the download list.

// What the entry reads from the window and does to it. The window implements it over its
// controls; tests hand in a fake.
class ListEntryHost {
public:
    virtual ~ListEntryHost() = default;

    // The whole page text of the reply box.
    virtual QString pageText() const = 0;
    virtual QString siteKey() const = 0; // the site box's current key
    // The sites of the site box, each with its rule for the stream address.
    virtual const std::vector<SiteRule>& siteRules() const = 0;
    virtual QString addressText() const = 0; // the address box
    virtual QString format() const = 0; // ".mpeg", ".avi", ".wmv" or ".swf"
    virtual QString frameSize() const = 0; // "160x120" ... "800x600"
    virtual bool soundOn() const = 0;
    virtual QString waitingText() const = 0; // of the current language
    virtual int languageIndex() const = 0; // 0 Turkish ... 4 English
    virtual QDateTime now() const = 0;

    // Web mode: the site box shows YouTube, the format box ".mpeg", the size box "320x240".
    virtual void selectWebModeDefaults() = 0;
    virtual void setAddressText(const QString& text) = 0;
    // Selects the key in the site box; false when the key is none of its entries.
    virtual bool selectSiteKey(const QString& key) = 0;

    virtual queue::DownloadList& downloadList() = 0;
    // One pass over the window's pending events, without sleeping: the appended row is
    // painted, and a click, a tick or a posted call already waiting runs here.
    virtual void handlePendingEvents() = 0;
    virtual void setEntryStamp(const QString& stamp) = 0;

    virtual void setStatus(const QString& text) = 0; // the status line
    virtual void showStatusPanel() = 0; // Picture2
    virtual void enableSearch() = 0; // cmdGet
    virtual void disableAdd() = 0; // Command1
    virtual void clearAddress() = 0; // txtURL
    virtual void indir() = 0; // starts the queue

    // Where the entry's message box is shown.
    virtual platform::MessageBoxes& messageBoxes() = 0;
};

enum class EntryResult {
    Added,
    EmptyName, // the title gives no usable file name: a message box says so
    TitleMissing, // no "<title>" or no "</title>" after it
    PageAddressMissing, // web mode: no "<PURL>" ... "</PURL>"
    UnknownSite, // web mode: no "<VISERVER>" tag, or a key none of the four
    StreamMissing, // the site rule's markers are not in the page
};

// The videos folder in the program's Windows form, with its closing backslash.
QString videosFolderWithSeparator();

// Runs the entry. An empty `GetWeblink` is an ordinary call from the add button; any other
// text is web mode, for a page handed over by another program. Every outcome but Added and
// EmptyName is written to the status line in the current language.
EntryResult addlist(ListEntryHost& host, const QString& GetWeblink);

// The status text for an entry that added no row, in language `index` (0 to 4).
QString entryProblemText(EntryResult result, int languageIndex);

} // namespace lookup
