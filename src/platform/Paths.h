// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// The program keeps Windows-form paths ("c:\Videolarım\Kedim.avi") in its texts and list
// cells. This maps one to a native path: a leading drive ("c:\", any letter, any case) is
// the user's home folder (homeFolder) and every backslash becomes a slash. Native paths pass
// unchanged.
QString nativePath(const QString& windowsPath);

// The user's home folder, always an absolute path: HOME when it is one (and not "/"), else
// the home folder of the user's account entry.
QString homeFolder();

// The folder of the executable when it is the user's own (owned by the user, writable by
// nobody else), the user may write in it and it is not an installed copy (one with
// share/applications/com.example.tarnic.desktop beside its bin folder), else the user's data
// folder. A folder that others may write in is never used: a program, link or pipe planted
// there would be run or opened as the user. Always an absolute native path without a
// trailing separator.
QString programFolder();

// $XDG_DATA_HOME/tarnic, or ~/.local/share/tarnic when that variable is empty or not an
// absolute path (the XDG rules say to ignore it then). Created with mode 0700 when missing.
// An existing one that is not the user's own is said once on standard error; the caller
// refuses it (isUsableProgramFolder).
QString userDataFolder();

// Whether downloads, conversions and hand-overs may use the folder: an absolute path of a
// folder that is the user's own (owned by the user, writable by nobody else), judged where a
// link to it leads. Another user could hand videos over through any other, plant a link
// where the encoder writes, or hold the lock.
bool isUsableProgramFolder(const QString& folder);

// Makes `folder` (an absolute native path) for the user alone when nothing is at that path:
// mode 0700, its parents as QDir::mkpath makes them. Anything already there (a dangling link
// too) is left as it is. True when nothing was there.
bool makeFolderWhenMissing(const QString& folder);

// The choice behind programFolder(), for a given executable folder.
QString programFolderFor(const QString& executableFolder);

// The fixed videos folder in the program's Windows form.
inline QString videosFolder()
{
    return QStringLiteral("c:\\Videolar\u0131m");
}

} // namespace platform
