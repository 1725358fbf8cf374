#include "platform/BrowserPane.h"

#include "platform/Paths.h"

#include <QFile>
#include <QUrl>

BrowserPane::BrowserPane(QWidget* parent)
    : QTextBrowser(parent)
{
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
        QFile file(local);
        if (file.open(QIODevice::ReadOnly))
            setHtml(QString::fromUtf8(file.readAll()));
        else
            clear();
        return;
    }
    showWebPage(address);
}

void BrowserPane::showWebPage(const QString&)
{
    clear();
}
