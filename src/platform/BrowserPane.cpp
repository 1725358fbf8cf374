/*
 * Turns an address into what the pane shows: an empty page for about:blank, a local file read as
 * UTF-8 HTML, or whatever showWebPage makes of the rest. Text that is neither a file URL nor http
 * or https goes through nativePath as a path. Navigate stores the address before choosing, so
 * LocationURL reports it even when the page could not be shown.
 */
#include "platform/BrowserPane.h"

#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

BrowserPane::BrowserPane(QWidget* parent)
    : QTextBrowser(parent)
{
    // A clicked link only emits anchorClicked; following it here would change the page without
    // updating location_.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
}

void BrowserPane::Navigate(const QString& address)
{
    location_ = address;
    if (address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) {
        clear();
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
    showWebPage(address);
}

void BrowserPane::showLocalPage(const QString& path)
{
    // Only a plain file of a page's size: a device (/dev/zero) would fill memory and a named
    // pipe would block the window.
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > kLargestLocalPage || !file.open(QIODevice::ReadOnly)) {
        clear();
        return;
    }
    setHtml(QString::fromUtf8(file.read(kLargestLocalPage)));
}

void BrowserPane::showWebPage(const QString&)
{
    clear();
}
