// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/LanguageSwitch.h"
#include "lookup/SiteRules.h"

#include <vector>

namespace app {

// The facts the window is built from: the rows its language switch applies and the sites
// of its site list. Each is one table; a row more is a caption more, or a site more.
struct WindowTables {
    std::vector<SwitchedText> texts;
    std::vector<lookup::SiteRule> sites;

    // The program's own: its text table's switch rows and lookup::siteRules().
    static const WindowTables& program();
};

} // namespace app
