// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowTables.h"

namespace app {

// Builds the two tables on the first call; later calls share them.
const WindowTables& WindowTables::program()
{
    static const WindowTables tables { languageSwitchRows(), lookup::siteRules() };
    return tables;
}

} // namespace app
