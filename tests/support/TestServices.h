// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the widget test programs only: the services of a test window.

#include "app/Services.h"
#include "platform/Network.h"
#include "platform/OwnFiles.h"
#include "platform/RegistryView.h"
#include "platform/TimeOfDay.h"
#include "support/PageRenderer.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessageBoxes.h"

namespace support {

// What a test window gets from outside unless its test hands in something else: the test
// program's own program folder, its recorder of message boxes, the machine's clock,
// connection state, disks and files, the proxy settings of the environment, a page fetch whose
// name lookups find no name (a test never reaches DNS; its servers are addresses), and a
// desktop that opens nothing (a test never starts a browser), and this build's page renderer.
inline app::Services testServices()
{
    app::Services services;
    services.programFolder = programFolder();
    services.messageBoxes = &RecordingMessageBoxes::current();
    services.timeOfDay = platform::timeOfDay;
    services.connectedState = platform::InternetGetConnectedState;
    services.diskSpace = platform::diskSpaceOf;
    services.openInShell = [](const QString&) { return false; };
    services.showInFolder = [](const QString&, std::function<void(bool)> done) { done(false); };
    services.openFile = platform::openPlainFileForReading;
    static const platform::EnvironmentRegistry environment;
    services.proxySettings = &environment;
    services.pageFetch.resolver = [](const QString&, lookup::LCWinsock::ResolveDone done) {
        done(lookup::LCWinsock::HostAddresses());
    };
    services.pageRenderer = pageRenderer();
    return services;
}

} // namespace support
