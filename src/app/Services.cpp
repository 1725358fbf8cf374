// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Services.h"

#include "platform/Network.h"
#include "platform/OwnFiles.h"
#include "platform/PageRenderer.h"
#include "platform/Paths.h"
#include "platform/RegistryView.h"
#include "platform/ShowInFolder.h"
#include "platform/TimeOfDay.h"
#include "platform/widgets/SessionFileManager.h"
#include "platform/widgets/Shell.h"

#include <QCoreApplication>

namespace app {

// Fills one table with the desktop's real functions and objects, so that its users reach the
// system through the table. Some entries are plain functions, some are values worked out here
// once, and others are pointers to objects the table does not own. The message boxes belong to the
// caller and must outlive the returned table and its copies.
Services desktopServices(platform::MessageBoxes& boxes)
{
    Services services;
    services.programFolder = platform::programFolder();
    services.programFolderUsable = platform::isUsableProgramFolder(services.programFolder);
    services.messageBoxes = &boxes;
    services.timeOfDay = platform::timeOfDay;
    services.connectedState = platform::InternetGetConnectedState;
    services.diskSpace = platform::diskSpaceOf;
    services.openInShell = platform::ShellOpen;
    services.showInFolder = [](const QString& nativeFile, std::function<void(bool)> done) {
        // Reached over the session bus only once the user first asks for it.
        static platform::SessionFileManager fileManager(
            platform::SessionFileManager::sessionConnection());
        platform::showInFolder(&fileManager, platform::ShellOpen, nativeFile, std::move(done));
    };
    services.openFile = platform::openPlainFileForReading;
    // Static because the table keeps only its address, which must stay valid after this function
    // returns.
    static const platform::EnvironmentRegistry environment;
    services.proxySettings = &environment;
    services.pageFetch = lookup::LCWinsock::ConnectSettings::system();
    // The application's folder is known only once the application object exists, so create that
    // before calling this.
    services.pageRenderer = platform::pageRendererBeside(QCoreApplication::applicationDirPath());
    return services;
}

} // namespace app
