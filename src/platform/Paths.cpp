// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"

#include "platform/OwnFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A folder to work in: absolute, a folder (not a link to one), the user's own and writable.
bool isOwnWritableFolder(const QString& folder)
{
    if (!QDir::isAbsolutePath(folder))
        return false;
    const QFileInfo info(folder);
    return info.isDir() && !info.isSymLink() && info.isWritable() && isUsersOwn(folder);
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

// The home folder as an absolute path: a HOME that is empty or relative would make every
// path move with the working folder (the conversion changes it to the program folder), and
// an unset one would put the videos at the root, so the account's entry is asked instead.
QString absoluteHome()
{
    const QString home = QDir::homePath();
    if (QDir::isAbsolutePath(home) && home != QDir::rootPath())
        return home;
    const struct passwd* account = ::getpwuid(::geteuid());
    if (account && account->pw_dir && account->pw_dir[0] == '/')
        return QDir::cleanPath(QFile::decodeName(account->pw_dir));
    return home;
}

// Made when missing (makeFolderWhenMissing). A folder that already exists keeps its mode;
// when it is not the user's own, that is said once on standard error: the window says it
// too, and nothing is downloaded, converted or handed over through it.
void prepareUserDataFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (makeFolderWhenMissing(folder))
        return;
    static QString warned;
    if (warned == folder || isUsableProgramFolder(folder))
        return;
    warned = folder;
    std::fprintf(stderr,
        "tarnic: %s is not the user's own (another user owns it or others may write in it); "
        "it is not used: set XDG_DATA_HOME to a folder of your own\n",
        native.constData());
}

} // namespace

bool makeFolderWhenMissing(const QString& folder)
{
    // A dangling link counts as present: making a folder there would follow it.
    const QFileInfo info(folder);
    if (info.exists() || info.isSymLink())
        return false;
    QDir().mkpath(info.path());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return true;
}

QString userDataFolder()
{
    // Not QStandardPaths::AppDataLocation: its name depends on the organisation name, which
    // is the settings store's "dedividizorariri".
    QString base = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (!QDir::isAbsolutePath(base))
        base = absoluteHome() + QStringLiteral("/.local/share");
    const QString folder = QDir::cleanPath(base + QStringLiteral("/tarnic"));
    prepareUserDataFolder(folder);
    return folder;
}

QString nativePath(const QString& windowsPath)
{
    QString path = windowsPath;
    const bool hasDrive = path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128
        && path.at(1) == QLatin1Char(':');
    if (hasDrive) {
        QString rest = path.mid(2);
        while (rest.startsWith(QLatin1Char('\\')) || rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        path = absoluteHome();
        if (!rest.isEmpty())
            path += QLatin1Char('/') + rest;
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool isUsableProgramFolder(const QString& folder)
{
    // Judged where it leads: a link there is the user's own doing (only the user may write
    // in ~/.local/share), for example to keep the videos on another disk.
    const QFileInfo info(folder);
    return QDir::isAbsolutePath(folder) && info.isDir() && isUsersOwn(info.canonicalFilePath());
}

QString homeFolder()
{
    return absoluteHome();
}

QString programFolder()
{
    return programFolderFor(QCoreApplication::applicationDirPath());
}

QString programFolderFor(const QString& executableFolder)
{
    if (isOwnWritableFolder(executableFolder) && !isInstalledLayout(executableFolder))
        return QDir::cleanPath(executableFolder);
    return userDataFolder();
}

} // namespace platform
