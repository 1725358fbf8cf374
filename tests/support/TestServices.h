#pragma once

// For the widget test programs only: the services of a test window.

#include "app/Services.h"
#include "platform/Network.h"
#include "platform/TimeOfDay.h"
#include "support/ProgramFolder.h"

namespace support {

// What a test window gets from outside unless its test hands in something else: the test
// program's own program folder, and the machine's clock and connection state.
inline app::Services testServices()
{
    app::Services services;
    services.programFolder = programFolder();
    services.timeOfDay = platform::timeOfDay;
    services.connectedState = platform::InternetGetConnectedState;
    return services;
}

} // namespace support
