// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/Shell.h"

#include "platform/Paths.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {

// Tells addresses from paths by a fixed list of prefixes, ignoring case: HTTPS: counts as an
// address, while C:\x or an unlisted scheme goes through nativePath and opens as a local file URL.
bool isAddress(const QString& target)
{
    static const char* const schemes[] = { "http:", "https:", "mailto:", "ftp:", "file:" };
    for (const char* scheme : schemes)
        if (target.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

bool ShellOpen(const QString& target)
{
    const QUrl url = isAddress(target) ? QUrl(target) : QUrl::fromLocalFile(nativePath(target));
    return QDesktopServices::openUrl(url);
}

} // namespace platform
