#include "app/Services.h"

#include "platform/Paths.h"

namespace app {

Services desktopServices()
{
    Services services;
    services.programFolder = platform::programFolder();
    return services;
}

} // namespace app
