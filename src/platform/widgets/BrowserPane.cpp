// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/BrowserPane.h"

#include "platform/OwnFiles.h"
#include "platform/Paths.h"
#include "platform/widgets/PagePictures.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>

BrowserPane::BrowserPane(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    // Pictures come only from loadResource below, never from a file of the name a page gives.
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new PagePictures(this));
}

void BrowserPane::Navigate(const QString& address)
{
    location_ = address;
    if (address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) {
        showPage(QString(), QUrl(), QString());
        return;
    }
    const QUrl url(address);
    QString local;
    if (url.isLocalFile())
        local = url.toLocalFile();
    else if (!address.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        && !address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        local = platform::nativePath(address);
    if (!local.isEmpty()) {
        showLocalPage(local);
        return;
    }
    showPage(QString(), QUrl(), QString());
    showWebPage(address);
}

void BrowserPane::showLocalPage(const QString& path)
{
    // Only a plain file of a page's size, judged on the opened file itself: a device
    // (/dev/zero) would fill memory, a named pipe would block the window, and a link could
    // lead anywhere.
    const platform::PlainFileRead page = platform::readPlainFile(path, kLargestLocalPage);
    if (!page.ok) {
        showPage(QString(), QUrl(), QString());
        return;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    showPage(QString::fromUtf8(page.bytes), QUrl::fromLocalFile(absolute), absolute);
}

void BrowserPane::showWebPage(const QString&) { }

void BrowserPane::showFetchedPage(const QString& address, const QString& html)
{
    showPage(html, QUrl(address), QString());
}

void BrowserPane::showPage(const QString& html, const QUrl& base, const QString& localPage)
{
    // The page's own names are looked up while it is being set, so where it came from must
    // be known first.
    localPage_ = localPage;
    document()->setBaseUrl(base);
    if (html.isEmpty())
        clear();
    else
        setHtml(html);
}

QVariant BrowserPane::loadResource(int, const QUrl& name)
{
    const QVariant refused { QByteArray() };
    // Qt decodes a data: address from the address itself; nothing is read for it.
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QVariant();
    // A page from the web (or none) gets nothing: no local file, and nothing is fetched.
    if (localPage_.isEmpty())
        return refused;
    const QUrl target = QUrl::fromLocalFile(localPage_).resolved(name);
    if (!target.isLocalFile())
        return refused;
    const platform::PlainFileRead read
        = platform::readPlainFile(target.toLocalFile(), kLargestLocalResource);
    return read.ok ? QVariant(read.bytes) : refused;
}
