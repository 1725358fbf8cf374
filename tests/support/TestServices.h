#pragma once

// For the widget test programs only: the services of a test window.

#include "app/Services.h"
#include "support/ProgramFolder.h"

namespace support {

// What a test window gets from outside unless its test hands in something else: the test
// program's own program folder.
inline app::Services testServices()
{
    app::Services services;
    services.programFolder = programFolder();
    return services;
}

} // namespace support
