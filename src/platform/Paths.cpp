#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

bool isWritableFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

// An installed copy (a package, `cmake --install`) has its desktop entry beside its bin
// folder. It never works in its own folder, even when that is writable (root, or a prefix
// in the home folder): temporary videos do not belong in /usr/bin, and add-ons that hand
// pages over look for an installed Tarnic in the user's data folder.
bool isInstalledLayout(const QString& executableFolder)
{
    return QFileInfo::exists(
        executableFolder + QStringLiteral("/../share/applications/com.example.tarnic.desktop"));
}

QString userDataFolder()
{
    // Not QStandardPaths::AppDataLocation: its name depends on the organisation name, which
    // is the settings store's "dedividizorariri".
    QString folder = QDir::homePath() + QStringLiteral("/.local/share/tarnic");
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        folder = QString::fromLocal8Bit(xdg) + QStringLiteral("/tarnic");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QString nativePath(const QString& windowsPath)
{
    QString path = windowsPath;
    const bool hasDrive = path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128
        && path.at(1) == QLatin1Char(':');
    if (hasDrive) {
        QString rest = path.mid(2);
        while (rest.startsWith(QLatin1Char('\\')) || rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        path = QDir::homePath();
        if (!rest.isEmpty())
            path += QLatin1Char('/') + rest;
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString programFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return programFolderFor(QCoreApplication::applicationDirPath());
}

QString programFolderFor(const QString& executableFolder)
{
    if (isWritableFolder(executableFolder) && !isInstalledLayout(executableFolder))
        return executableFolder;
    return userDataFolder();
}

void setProgramFolderForTesting(const QString& folder)
{
    programFolderOverride() = folder;
}

} // namespace platform
