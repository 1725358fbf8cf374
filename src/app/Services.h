// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WindowTables.h"
#include "lookup/LCWinsock.h"
#include "platform/DiskSpace.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {
class MessageBoxes;
class RegistrySource;
} // namespace platform

namespace app {

// What the window and its helpers take from outside the program. The program's main builds
// the desktop's (desktopServices); tests build their own, with fakes where they need them.
// The window keeps a copy and hands each helper the parts it uses, so every constructor
// says what its class depends on.
struct Services {
    // Where downloads and conversions are made, the hand-over file is looked for and the
    // advertising page's local copy lies: an absolute native path without a trailing
    // separator.
    QString programFolder;
    // False when that folder is not the user's own (a data folder another user owns or may
    // write in): nothing is downloaded, converted or handed over through it, and the window
    // says so.
    bool programFolderUsable = true;
    // Where every box of the window and its helpers is shown; never null.
    platform::MessageBoxes* messageBoxes = nullptr;
    // Seconds since local midnight, as the download control measures its transfers.
    std::function<float()> timeOfDay;
    // Whether the machine is online, with the kinds of connection in *flags when that is not
    // null (platform::InternetGetConnectedState).
    std::function<bool(std::uint32_t* flags)> connectedState;
    // The free space of the disk a folder lies on, which downloads and conversions leave
    // their margin of (platform::diskSpaceOf).
    platform::DiskSpaceReading diskSpace;
    // Opens a web or mail address, or a file or folder (a Windows-form path too), on the
    // desktop; false when it could not (platform::ShellOpen).
    std::function<bool(const QString& target)> openInShell;
    // Shows a file (a native path) selected in its folder by the desktop's file manager, or
    // opens its folder where the file manager cannot; `done` gets whether either worked,
    // possibly after a while (platform::showInFolder).
    std::function<void(const QString& nativeFile, std::function<void(bool shown)> done)>
        showInFolder;
    // Opens a file for reading, by its native path: a descriptor, or -1 (see Module1).
    std::function<int(const QString& nativePath)> openFile;
    // The current user's Internet settings, where the search reads its proxy; never null.
    const platform::RegistrySource* proxySettings = nullptr;
    // How the search's page fetch reaches a server: its name lookups and connect time-out.
    lookup::LCWinsock::ConnectSettings pageFetch;
    // The texts and sites the window is built from: the program's own (WindowTables::program)
    // unless a test hands in others; never null.
    const WindowTables* tables = &WindowTables::program();
    // The page renderer the advertising pane lays its pages out with; empty: none, and the
    // pane shows nothing.
    QString pageRenderer;
};

// The services of the desktop the program runs on, with its boxes shown in `boxes`.
Services desktopServices(platform::MessageBoxes& boxes);

} // namespace app
