#include "platform/widgets/Shell.h"

#include "platform/Paths.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {

std::function<bool(const QString&)>& opener()
{
    static std::function<bool(const QString&)> f;
    return f;
}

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
    if (opener())
        return opener()(target);
    const QUrl url = isAddress(target) ? QUrl(target) : QUrl::fromLocalFile(nativePath(target));
    return QDesktopServices::openUrl(url);
}

void setShellOpenerForTesting(std::function<bool(const QString&)> f)
{
    opener() = std::move(f);
}

} // namespace platform
