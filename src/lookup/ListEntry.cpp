// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/ListEntry.h"

#include "lookup/FileName.h"
#include "lookup/SiteRules.h"
#include "lookup/TextCut.h"
#include "lookup/TypedAddress.h"
#include "platform/MessageBoxes.h"
#include "platform/Paths.h"
#include "queue/DownloadList.h"
#include "queue/ListRow.h"

#include <QFileInfo>

namespace lookup {

namespace {

// Stream addresses never hold tabs or line breaks (browsers drop them from what is typed
// or pasted); here they would also break the description into more lines.
QString cleanAddress(QString address)
{
    address.remove(QLatin1Char('\t'));
    address.remove(QLatin1Char('\r'));
    address.remove(QLatin1Char('\n'));
    return address;
}

// Taken when anything bears the name (a link that leads nowhere too: the move would not
// replace it), or when a row still in the list will put its video there.
bool nameTaken(const queue::DownloadList& list, const QString& windowsPath)
{
    const QString native = platform::nativePath(windowsPath);
    const QFileInfo info(native);
    return info.exists() || info.isSymLink() || list.holdsTarget(native);
}

// The file name as the conversion reads it back from the row: its cells are taken with the
// white space at both ends removed, so a title's leading blank never reaches the disk.
QString fileNameOf(const QString& baseName, const QString& format)
{
    return (baseName + format).trimmed();
}

// The name the row's video gets: the base name and the format, or, when that is taken, with
// "-" and the time of adding after the base name, then "-2", "-3", ... after that.
QString freeFileName(const queue::DownloadList& list, const QString& folder,
    const QString& baseName, const QString& format, const QDateTime& now)
{
    const QString plain = fileNameOf(baseName, format);
    if (!nameTaken(list, folder + plain))
        return plain;
    const QString stamped = baseName + QLatin1Char('-') + now.toString(QStringLiteral("hhmmss"));
    QString name = fileNameOf(stamped, format);
    for (int number = 2; nameTaken(list, folder + name); ++number)
        name = fileNameOf(stamped + QLatin1Char('-') + QString::number(number), format);
    return name;
}

EntryResult fail(ListEntryHost& host, EntryResult result)
{
    host.setStatus(entryProblemText(result, host.languageIndex()));
    host.showStatusPanel();
    host.enableSearch();
    return result;
}

// Web mode: the hand-over page carries the page address and the site key in two tags.
EntryResult takeHandOverTags(ListEntryHost& host, const QString& page)
{
    host.selectWebModeDefaults();
    const std::optional<QString> address
        = cut(page, QStringLiteral("<PURL>"), QStringLiteral("</PURL>"));
    if (!address)
        return EntryResult::PageAddressMissing;
    host.setAddressText(cleanedAddress(*address));
    const std::optional<QString> key
        = cut(page, QStringLiteral("<VISERVER>"), QStringLiteral("</VISERVER>"));
    if (!key || !host.selectSiteKey(key->trimmed()))
        return EntryResult::UnknownSite;
    return EntryResult::Added;
}

} // namespace

QString videosFolderWithSeparator()
{
    return platform::videosFolder() + QLatin1Char('\\');
}

EntryResult addlist(ListEntryHost& host, const QString& GetWeblink)
{
    const bool webMode = !GetWeblink.isEmpty();
    const QString page = host.pageText();
    const QDateTime now = host.now();

    const std::optional<QString> title = pageTitle(page);
    if (!title)
        return fail(host, EntryResult::TitleMissing);
    QString baseName = baseNameFromTitle(*title);

    if (webMode) {
        const EntryResult tags = takeHandOverTags(host, page);
        if (tags != EntryResult::Added)
            return fail(host, tags);
    }

    // Tested before the time suffix, which would otherwise make any name look usable.
    if (isEmptyBaseName(baseName)) {
        platform::MsgBox(host.messageBoxes(), QStringLiteral("Dosya ismi bo\u015f olamaz."),
            platform::BoxIcon::Information);
        host.enableSearch();
        return EntryResult::EmptyName;
    }

    queue::DownloadList& list = host.downloadList();
    const QString folder = videosFolderWithSeparator();
    const QString format = host.format();
    const QString targetPath = folder + freeFileName(list, folder, baseName, format, now);

    const SiteRule* rule = findSiteRule(host.siteRules(), host.siteKey());
    if (!rule)
        return fail(host, EntryResult::UnknownSite);
    const std::optional<QString> stream
        = rule->streamAddress(page, webMode ? PageSource::HandOver : PageSource::Reply);
    if (!stream)
        return fail(host, EntryResult::StreamMissing);

    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    host.setEntryStamp(stamp);

    queue::downloadlist::ListRow row;
    QString pathCopy = targetPath;
    row.fileName = filenamexx(pathCopy, QStringLiteral("dosya"));
    pathCopy = targetPath;
    row.folder = filenamexx(pathCopy, QStringLiteral("s"));
    // The address the search fetched, not the box's text as pasted.
    row.pageAddress = cleanedAddress(host.addressText());
    row.streamAddress = cleanAddress(*stream);
    row.format = format;
    row.stamp = stamp;
    row.index = QString::number(list.Rows());
    row.frameSize = host.frameSize();
    row.sound = host.soundOn() ? QStringLiteral("1") : QStringLiteral("0");

    const int added = list.AddItem(queue::downloadlist::rowText(row));
    host.handlePendingEvents();
    list.markWaiting(added, host.waitingText());

    host.clearAddress();
    host.disableAdd();
    host.showStatusPanel();
    host.indir();
    return EntryResult::Added;
}

} // namespace lookup
